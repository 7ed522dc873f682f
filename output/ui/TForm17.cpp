/*
 * The export dialog: it gathers a file format, a page range, a folder and base name and the
 * format's options, then Button1Click packs them into a TExportRun for RunExport. On the first
 * show FormShow builds the format buttons (AVI only with two or more pages) and fills folder and
 * name from the document. Every control change runs through RadioGroup1Click, the range handlers
 * or EnableOutput, and Output stays disabled while ValueCheck finds a bad number. exporting_ holds
 * the dialog open and blocks a second export while files are written; after any export run the
 * dialog is accepted.
 */
#include "output/ui/TForm17.h"

#include "output/ui/CompressorDialog.h"
#include "platform/FileNames.h"
#include "platform/NumberText.h"
#include "platform/UiServices.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/ScopedDialog.h"
#include "plots/KorvaHost.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva {

namespace {

// The validator admits only ASCII digits, so negative numbers cannot be typed; an emptied box is
// still allowed and then fails TryStrToInt in ValueCheck.
QLineEdit* DigitsEdit(const QString& text, int width)
{
    auto* edit = new QLineEdit(text);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setFixedWidth(width);
    return edit;
}

// Used by Options, where an empty or unparsable box gives 0.
int IntOr(const QLineEdit* edit, int fallback)
{
    int value = 0;
    return TryStrToInt(edit->text(), value) ? value : fallback;
}

} // namespace

TForm17::TForm17(QWidget* owner, TKorvaHost& host)
    : QDialog(owner)
    , host_(host)
{
    setWindowTitle(QStringLiteral("Export"));
    ApplyDialogLook(this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // ChooseCompressor is a replaceable member; by default it shows the compressor dialog over
    // this one, and the export calls it through TUiExportUser.
    ChooseCompressor = [this] { return ChooseAviCompressor(this); };

    GroupBox1 = new QGroupBox(QStringLiteral("File name"));
    SpeedButton1 = new QToolButton;
    SpeedButton1->setText(QStringLiteral("Folder :"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setToolTip(QStringLiteral("Select destination folder"));
    Label7 = new QLabel;
    Label7->setMinimumWidth(340);
    // The ignored horizontal policy keeps a long folder path from widening the dialog; ShowFolder
    // elides the text to fit.
    Label7->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Label6 = new QLabel(QStringLiteral("File :"));
    Edit1 = new QLineEdit;
    Label1 = new QLabel;
    Label1->setMinimumWidth(50);
    auto* box1 = new QGridLayout(GroupBox1);
    box1->addWidget(SpeedButton1, 0, 0);
    box1->addWidget(Label7, 0, 1, 1, 2);
    box1->addWidget(Label6, 1, 0, Qt::AlignRight);
    box1->addWidget(Edit1, 1, 1);
    box1->addWidget(Label1, 1, 2);
    box1->setColumnStretch(1, 1);

    RadioGroup1 = new QGroupBox(QStringLiteral("File format"));
    // The format group's layout starts empty; FormShow adds the buttons, because whether AVI is
    // offered depends on the page count at show time.
    new QHBoxLayout(RadioGroup1);
    formats_ = new QButtonGroup(this);

    GroupBox2 = new QGroupBox(QStringLiteral("Range"));
    RadioButton1 = new QRadioButton(QStringLiteral("Current page"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("All pages"));
    RadioButton3 = new QRadioButton(QStringLiteral("From"));
    // From, to and step of the "From" range, as one-based page numbers.
    Edit2 = DigitsEdit(QStringLiteral("1"), 40);
    Edit3 = DigitsEdit(QStringLiteral("1"), 40);
    Edit4 = DigitsEdit(QStringLiteral("1"), 40);
    auto* fromRow = new QHBoxLayout;
    fromRow->addWidget(RadioButton3);
    fromRow->addWidget(Edit2);
    fromRow->addWidget(new QLabel(QStringLiteral("to")));
    fromRow->addWidget(Edit3);
    fromRow->addWidget(new QLabel(QStringLiteral("step")));
    fromRow->addWidget(Edit4);
    fromRow->addStretch(1);
    auto* box2 = new QVBoxLayout(GroupBox2);
    box2->addWidget(RadioButton1);
    box2->addWidget(RadioButton2);
    box2->addLayout(fromRow);
    box2->addStretch(1);

    GroupBox3 = new QGroupBox(QStringLiteral("Option"));
    LabeledEdit1 = DigitsEdit(QStringLiteral("96"), 50);
    Label4 = new QLabel(QStringLiteral("Quality"));
    TrackBar1 = new QSlider(Qt::Horizontal);
    TrackBar1->setRange(0, 100);
    TrackBar1->setPageStep(10);
    TrackBar1->setTickInterval(10);
    TrackBar1->setTickPosition(QSlider::TicksAbove);
    // The quality box starts empty and is filled from the slider by TrackBar1Change when
    // RadioGroup1Click sets a format.
    Edit5 = DigitsEdit(QString(), 40);
    CheckBox1 = new QCheckBox(QStringLiteral("Animation"));
    auto* box3 = new QGridLayout(GroupBox3);
    box3->addWidget(new QLabel(QStringLiteral("resolution (dpi)")), 0, 0);
    box3->addWidget(LabeledEdit1, 0, 1, Qt::AlignLeft);
    box3->addWidget(Label4, 1, 0);
    box3->addWidget(TrackBar1, 1, 1);
    box3->addWidget(Edit5, 1, 2);
    box3->addWidget(CheckBox1, 2, 0, 1, 2);
    box3->setColumnStretch(1, 1);
    box3->setRowStretch(3, 1);

    GroupBox4 = new QGroupBox(QStringLiteral("Option"));
    LabeledEdit2 = DigitsEdit(QStringLiteral("640"), 50);
    LabeledEdit3 = DigitsEdit(QStringLiteral("480"), 50);
    // Unlike the other number boxes this one has no digit validator while typing; ValueCheck still
    // demands a whole number of at least 1.
    LabeledEdit4 = new QLineEdit(QStringLiteral("30"));
    LabeledEdit4->setFixedWidth(50);
    auto* box4 = new QGridLayout(GroupBox4);
    widthLabel_ = new QLabel(QStringLiteral("Width"));
    box4->addWidget(widthLabel_, 0, 0);
    box4->addWidget(LabeledEdit2, 0, 1);
    box4->addWidget(new QLabel(QStringLiteral("Height")), 1, 0);
    box4->addWidget(LabeledEdit3, 1, 1);
    box4->addWidget(new QLabel(QStringLiteral("Frame per second")), 2, 0);
    box4->addWidget(LabeledEdit4, 2, 1);
    box4->setColumnStretch(2, 1);
    box4->setRowStretch(3, 1);

    ProgressBar1 = new QProgressBar;
    ProgressBar1->setRange(0, 100);
    Button1 = new QPushButton(QStringLiteral("Output"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"));
    Button2->setAutoDefault(false);

    auto* middle = new QGridLayout;
    middle->addWidget(GroupBox2, 0, 0);
    // GroupBox3 and GroupBox4 share one cell; RadioGroup1Click shows GroupBox3 for the image
    // formats, GroupBox4 for AVI and neither for PostScript.
    middle->addWidget(GroupBox3, 0, 1);
    middle->addWidget(GroupBox4, 0, 1);
    middle->setColumnStretch(0, 1);
    middle->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch(0);
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(RadioGroup1);
    layout->addLayout(middle);
    layout->addLayout(bottom);
    GroupBox4->hide();

    // idClicked fires only on a user's click, not on setChecked, which is why FormShow calls
    // RadioGroup1Click itself.
    connect(formats_, &QButtonGroup::idClicked, this, [this] { RadioGroup1Click(); });
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm17::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm17::RadioButton2Click);
    connect(RadioButton3, &QRadioButton::clicked, this, &TForm17::RadioButton3Click);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm17::Edit2Change);
    connect(Edit3, &QLineEdit::textChanged, this, &TForm17::Edit3Change);
    connect(Edit4, &QLineEdit::textChanged, this, &TForm17::Edit4Change);
    for (QLineEdit* edit : {LabeledEdit1, LabeledEdit2, LabeledEdit3, LabeledEdit4})
        connect(edit, &QLineEdit::textChanged, this, &TForm17::LabeledEditChange);
    connect(TrackBar1, &QSlider::valueChanged, this, &TForm17::TrackBar1Change);
    connect(Edit5, &QLineEdit::textChanged, this, &TForm17::Edit5Change);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm17::CheckBox1Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm17::SpeedButton1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm17::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm17::Button2Click);
}

TForm17::~TForm17() = default;

void TForm17::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // shown_ limits FormShow to the first show of this dialog.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm17::reject()
{
    // Closing the window while files are written would leave the export half done.
    if (!exporting_)
        QDialog::reject();
}

void TForm17::FormShow()
{
    ProgressBar1->hide();
    const int pages = static_cast<int>(host_.Pages().size());
    for (QRadioButton* item : RadioGroup1Items) {
        formats_->removeButton(item);
        delete item;
    }
    RadioGroup1Items.clear();
    QStringList names {
        QStringLiteral("BMP"), QStringLiteral("JPEG"), QStringLiteral("PostScript"), QStringLiteral("GIF")};
    if (pages >= 2)
        names << QStringLiteral("AVI");
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QRadioButton(names[i]);
        RadioGroup1->layout()->addWidget(item);
        // Each button's id is its index in names, and FormatIndex's result is cast to
        // TExportFormat, so the order of names decides which format each button selects.
        formats_->addButton(item, i);
        RadioGroup1Items.push_back(item);
    }
    // The window grows when the list got longer than it was laid out for.
    layout()->activate();
    resize(size().expandedTo(minimumSizeHint()));
    // The document's folder and name; an untitled document, or one without a folder part,
    // exports into the current folder.
    const QString document = host_.DocumentFile().trimmed();
    // Both separators count: "C:\data\run.kv" cuts at 7, giving folder "C:\data\" and name "run".
    // A leading-dot name such as ".kv" keeps its whole text, since dot must be above 0.
    const int cut = std::max(document.lastIndexOf(QLatin1Char('/')), document.lastIndexOf(QLatin1Char('\\')));
    OutputFolder = cut >= 0 ? document.left(cut + 1) : CurrentFolderName();
    if (document.isEmpty()) {
        Edit1->setText(QStringLiteral("Untitled"));
    } else {
        const QString name = document.mid(cut + 1);
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        Edit1->setText(dot > 0 ? name.left(dot) : name);
    }
    // setChecked raises no idClicked, so the format and range handlers are run by hand to bring
    // the other controls into line.
    SetFormatIndex(0);
    RadioGroup1Click();
    RadioButton1->setChecked(true);
    RadioButton1Click();
    Edit2->setText(QStringLiteral("1"));
    // "to" starts at the page count; with no pages it is 0, below "from", so ValueCheck keeps
    // Output disabled.
    Edit3->setText(QString::number(pages));
    Edit4->setText(QStringLiteral("1"));
    LabeledEdit1->setText(QStringLiteral("96"));
    // The folder gets a trailing separator so the base name can be joined to it directly.
    if (!OutputFolder.endsWith(QLatin1Char('/')) && !OutputFolder.endsWith(QLatin1Char('\\')))
        OutputFolder += QLatin1Char('/');
    ShowFolder();
    EnableOutput();
}

void TForm17::ShowFolder()
{
    const QFontMetrics metrics(Label7->font());
    // Elided to the label's width, at least 340 less a 10-pixel margin; the tooltip keeps the full
    // path.
    Label7->setText(metrics.elidedText(OutputFolder, Qt::ElideMiddle, std::max(Label7->width(), 340) - 10));
    Label7->setToolTip(OutputFolder);
}

// ValueCheck answers true when something is wrong, so Output is enabled only on false.
void TForm17::EnableOutput() { Button1->setEnabled(!ValueCheck()); }

// checkedId gives -1 while no format button is checked.
int TForm17::FormatIndex() const { return formats_->checkedId(); }

void TForm17::SetFormatIndex(int index)
{
    if (index >= 0 && index < static_cast<int>(RadioGroup1Items.size()))
        RadioGroup1Items[static_cast<size_t>(index)]->setChecked(true);
}

TRangeMode TForm17::RangeMode() const
{
    return RadioButton1->isChecked() ? TRangeMode::Current
        : RadioButton2->isChecked()  ? TRangeMode::All
                                     : TRangeMode::From;
}

// All eight boxes are checked whatever the format and range: with 5 pages, "From 2 to 6" fails on
// to > pages even when the current page is chosen. Quality is only checked for being 0 or more, so
// a typed "150" passes.
bool TForm17::ValueCheck()
{
    int from = 0, to = 0, step = 0, quality = 0, resolution = 0, width = 0, height = 0, fps = 0;
    const bool numbers = TryStrToInt(Edit2->text(), from) && TryStrToInt(Edit3->text(), to)
        && TryStrToInt(Edit4->text(), step) && TryStrToInt(Edit5->text(), quality)
        && TryStrToInt(LabeledEdit1->text(), resolution) && TryStrToInt(LabeledEdit2->text(), width)
        && TryStrToInt(LabeledEdit3->text(), height) && TryStrToInt(LabeledEdit4->text(), fps);
    if (!numbers)
        return true;
    const int pages = static_cast<int>(host_.Pages().size());
    return from < 1 || to < from || step < 1 || width < 1 || fps < 1 || resolution < 1 || quality < 0 || to > pages
        || height < 1;
}

// Besides the label text, korva::PageText writes Numbered through the pointer; Button1Click calls
// this for that value alone.
QString TForm17::PageText()
{
    const int format = FormatIndex();
    if (format < 0)
        return QString();
    return korva::PageText(static_cast<TExportFormat>(format), RangeMode(), CheckBox1->isChecked(), &Numbered);
}

// first is a zero-based index and last an exclusive end: "From 2 to 4" gives first 1 and last 4,
// covering indices 1, 2 and 3. The result is the count TPageRange reports, or -1; a step below 1
// returns -1 without a message.
int TForm17::GetPageNumber(int& first, int& last, int& step)
{
    if (RadioButton1->isChecked()) {
        first = host_.ActivePageIndex();
        last = first + 1;
        step = 1;
    } else if (RadioButton2->isChecked()) {
        first = 0;
        last = static_cast<int>(host_.Pages().size());
        step = 1;
    } else {
        int from = 0;
        if (!TryStrToInt(Edit2->text(), from) || !TryStrToInt(Edit3->text(), last)
            || !TryStrToInt(Edit4->text(), step)) {
            // This is also reached from the text-change handlers, so an emptied box in the "From"
            // mode shows the message while typing.
            UiServices::Instance().ShowMessage(QStringLiteral("Invalid page number"));
            return -1;
        }
        first = from - 1;
        if (step < 1)
            return -1;
    }
    return TPageRange {first, last, step}.Count();
}

void TForm17::RadioGroup1Click()
{
    Label1->setText(PageText());
    // All pages and a page range make sense only with at least two pages.
    const bool several = host_.Pages().size() >= 2;
    RadioButton2->setEnabled(several);
    RadioButton3->setEnabled(several);
    const auto format = static_cast<TExportFormat>(FormatIndex());
    const bool avi = format == TExportFormat::Avi;
    // AVI needs several pages, so the current-page choice is disabled and, if it was chosen,
    // replaced by All pages.
    RadioButton1->setEnabled(!avi);
    if (avi && RadioButton1->isChecked()) {
        RadioButton2->setChecked(true);
        RadioButton2Click();
    }
    const bool jpeg = format == TExportFormat::Jpeg;
    const bool image = jpeg || format == TExportFormat::Bmp || format == TExportFormat::Gif;
    LabeledEdit1->setEnabled(image);
    // Each format click resets the quality to 70 for JPEG and 100 otherwise, replacing any value
    // typed before.
    TrackBar1->setValue(jpeg ? 70 : 100);
    TrackBar1Change();
    // Only JPEG uses the quality; the image formats hide it, PostScript and AVI leave it in view.
    TrackBar1->setEnabled(jpeg);
    Edit5->setEnabled(jpeg);
    // For AVI the label's enabled state is left as it was.
    if (!avi)
        Label4->setEnabled(jpeg);
    if (image) {
        TrackBar1->setVisible(jpeg);
        Label4->setVisible(jpeg);
        Edit5->setVisible(jpeg);
    }
    if (format == TExportFormat::Gif) {
        CheckBox1->show();
        int first = 0, last = 0, step = 1;
        // GIF animation is offered only when the chosen range covers at least two pages.
        CheckBox1->setEnabled(GetPageNumber(first, last, step) >= 2);
    } else if (image) {
        CheckBox1->hide();
    }
    GroupBox3->setVisible(image);
    GroupBox4->setVisible(avi);
}

void TForm17::RadioButton1Click()
{
    for (QLineEdit* edit : {Edit2, Edit3, Edit4})
        edit->setEnabled(false);
    Label1->setText(PageText());
    // A single page cannot animate.
    CheckBox1->setEnabled(false);
}

void TForm17::RadioButton2Click()
{
    for (QLineEdit* edit : {Edit2, Edit3, Edit4})
        edit->setEnabled(false);
    Label1->setText(PageText());
    // All pages animate only when there are two or more.
    CheckBox1->setEnabled(host_.Pages().size() >= 2);
}

void TForm17::RadioButton3Click()
{
    for (QLineEdit* edit : {Edit2, Edit3, Edit4})
        edit->setEnabled(true);
    Label1->setText(PageText());
    int first = 0, last = 0, step = 1;
    CheckBox1->setEnabled(GetPageNumber(first, last, step) >= 2);
}

void TForm17::Edit2Change()
{
    int first = 0, last = 0, step = 1;
    CheckBox1->setEnabled(GetPageNumber(first, last, step) >= 2);
    EnableOutput();
}

void TForm17::Edit3Change() { Edit2Change(); }

void TForm17::Edit4Change() { Edit2Change(); }

void TForm17::LabeledEditChange() { EnableOutput(); }

void TForm17::TrackBar1Change()
{
    // The user's own quality text stays as typed ("150" sets the bar to 100).
    if (Edit5->hasFocus() || qualityFromText_)
        return;
    Edit5->setText(QString::number(TrackBar1->value()));
}

void TForm17::Edit5Change()
{
    int quality = 0;
    if (TryStrToInt(Edit5->text(), quality)) {
        qualityFromText_ = true;
        // qualityFromText_ stays set while the bar moves, so TrackBar1Change does not overwrite
        // the text: "150" sets the bar to 100 and the box keeps "150".
        TrackBar1->setValue(std::clamp(quality, 0, 100));
        qualityFromText_ = false;
    }
    EnableOutput();
}

void TForm17::CheckBox1Click() { Label1->setText(PageText()); }

void TForm17::SpeedButton1Click()
{
    const std::optional<QString> folder
        = UiServices::Instance().SelectDirectory(QStringLiteral("Select destination folder"), QString());
    if (!folder)
        return;
    OutputFolder = *folder;
    // The trailing '/' lets the base name be joined directly.
    if (!OutputFolder.endsWith(QLatin1Char('/')))
        OutputFolder += QLatin1Char('/');
    ShowFolder();
}

TExportOptions TForm17::Options() const
{
    TExportOptions options;
    options.resolution = IntOr(LabeledEdit1, 0);
    // The quality comes from the bar, so it is always within 0 to 100 even when the box holds
    // more.
    options.quality = TrackBar1->value();
    options.width = IntOr(LabeledEdit2, 0);
    options.height = IntOr(LabeledEdit3, 0);
    options.fps = IntOr(LabeledEdit4, 0);
    options.title = Edit1->text();
    return options;
}

void TForm17::Button1Click()
{
    // The progress callback runs processEvents, so a second click could arrive mid-export;
    // exporting_ turns it away.
    if (exporting_ || ValueCheck())
        return;
    exporting_ = true;
    THourglass hourglass;
    for (QWidget* control : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2),
             static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(GroupBox2), static_cast<QWidget*>(GroupBox3),
             static_cast<QWidget*>(GroupBox4), static_cast<QWidget*>(RadioGroup1)})
        control->setEnabled(false);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // Whatever happens in a writer, the dialog ends as after every export.
    struct TEnd {
        TForm17* form;
        ~TEnd()
        {
            form->ProgressBar1->hide();
            form->exporting_ = false;
            // The destructor runs on every path out of Button1Click, including the early return on
            // bad page numbers, so the dialog always closes.
            form->accept();
        }
    } end {this};

    TExportRun run;
    run.format = static_cast<TExportFormat>(FormatIndex());
    // Called only to refresh Numbered for the run.
    PageText();
    run.numbered = Numbered;
    run.folder = OutputFolder;
    run.base = Edit1->text();
    int first = 0, last = 0, step = 1;
    if (GetPageNumber(first, last, step) < 0)
        return;
    run.range = TPageRange {first, last, step};
    run.options = Options();
    TUiExportUser user;
    user.onProgress = [this](int percent) {
        ProgressBar1->setValue(percent);
        // processEvents lets the bar repaint during the export; reject refuses to close while
        // exporting_ is set.
        QApplication::processEvents();
    };
    user.onChooseCompressor = [this] { return ChooseCompressor(); };
    RunExport(host_.Pages(), run, user);
}

void TForm17::Button2Click() { reject(); }

// Runs the dialog modally over owner for the given host.
void ShowExportDialog(QWidget* owner, TKorvaHost& host) { TScopedDialog<TForm17>(std::in_place, owner, host).Exec(); }

} // namespace korva
