/*
 * Edits the program's preferences: the window size at start-up, the drawing threads, the scalar
 * capacity, four plot font rows and the line widths and colours. The fixed controls are built once
 * at set positions. The four font rows are created in FormShow on each show and deleted in
 * FormClose, which done() and the destructor both call, so every opening shows the current tables.
 * UpdateOkButton enables "OK" only when ParsePreferences accepts all of Texts(). A successful "OK"
 * applies the values to the host, saves them and raises the host's redraw request.
 * ShowPreferenceDialog clears that request beforehand and returns it afterwards.
 */
#include "output/ui/TForm19.h"

#include "platform/NumberText.h"
#include "platform/PainterCanvas.h"
#include "platform/UiServices.h"
#include "platform/ui/ScopedDialog.h"
#include "plots/KorvaHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korva {

namespace {

// Beyond the old form's columns: the font labels, drawn in their own fonts at 11 points, and
// the font combos are widened so that a caption in a wide face and the face names of the
// installed families show whole; the columns right of them move along.
constexpr int kSampleRoom = 40;
constexpr int kFaceRoom = 80;
// 120 pixels, added to every column to the right of the font combos.
constexpr int kColumnShift = kSampleRoom + kFaceRoom;

// One caption per font row, in row order, matching tables.PlotFont[0..3].
const char* const kFontCaptions[4] = {"Frame title font", "Axis title font", "Axis digit font", "Curve label font"};

QLabel* NewLabel(const QString& caption, QWidget* parent, int left, int top, int width)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(left, top, width, 17);
    return label;
}

QLineEdit* NewEdit(QWidget* parent, int left, int top, int width, bool digitsOnly)
{
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(left, top, width, 21);
    // Digits only, and an empty text still passes the validator.
    if (digitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

// The text of the largest integer not above the zoom, within what the field takes.
QString RatioText(double ratio)
{
    const double limit = std::numeric_limits<int32_t>::max();
    const double r = std::isfinite(ratio) ? std::clamp(std::floor(ratio), 0.0, limit) : 0.0;
    return QString::number(static_cast<int64_t>(r));
}

QString ConversionError(TPreferenceField field, const QString& text)
{
    // These three fields are integers and the rest are floating point. For example, "abc" in the
    // ratio field gives "'abc' is not a valid integer value".
    const bool integer = field == TPreferenceField::Ratio || field == TPreferenceField::ThreadCount
        || field == TPreferenceField::MaxValueCount;
    return QStringLiteral("'") + text
        + (integer ? QStringLiteral("' is not a valid integer value")
                   : QStringLiteral("' is not a valid floating point value"));
}

} // namespace

TForm19::TForm19(QWidget* owner, TKorvaHost& host)
    : QDialog(owner)
    , host_(host)
{
    setWindowTitle(QStringLiteral("Preference"));
    // The width is the old 487 plus the 120-pixel shift, that is 607.
    setFixedSize(487 + kColumnShift, 379);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Label1 = NewLabel(QStringLiteral("Window size on start up"), this, 16, 10, 200);
    RadioButton1 = new QRadioButton(QStringLiteral("fit screen"), this);
    RadioButton1->setGeometry(24, 32, 110, 20);
    RadioButton2 = new QRadioButton(QStringLiteral("ratio (%)"), this);
    RadioButton2->setGeometry(24, 56, 90, 20);
    Edit1 = NewEdit(this, 114, 55, 56, true);

    LabeledEdit1Label = NewLabel(QStringLiteral("Number of drawing thread"), this, 200 + kColumnShift, 34, 170);
    LabeledEdit1 = NewEdit(this, 372 + kColumnShift, 32, 100, true);
    LabeledEdit1Label->setBuddy(LabeledEdit1);
    LabeledEdit2Label = NewLabel(QStringLiteral("Maximum count of scalars"), this, 200 + kColumnShift, 58, 170);
    LabeledEdit2 = NewEdit(this, 372 + kColumnShift, 56, 100, true);
    LabeledEdit2Label->setBuddy(LabeledEdit2);

    Label2 = NewLabel(QStringLiteral("Bold"), this, 262 + kColumnShift, 88, 28);
    Label3 = NewLabel(QStringLiteral("Italic"), this, 290 + kColumnShift, 88, 40);
    Label4 = NewLabel(QStringLiteral("Postscript font name"), this, 332 + kColumnShift, 88, 150);

    LabeledEdit3Label = NewLabel(QStringLiteral("Plot line width"), this, 16, 238, 130);
    LabeledEdit3 = NewEdit(this, 150, 236, 60, false);
    LabeledEdit3Label->setBuddy(LabeledEdit3);
    LabeledEdit4Label = NewLabel(QStringLiteral("Contour line width"), this, 16, 270, 130);
    LabeledEdit4 = NewEdit(this, 150, 268, 60, false);
    LabeledEdit4Label->setBuddy(LabeledEdit4);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setGeometry(220, 264, 33, 29);
    SpeedButton1->setToolTip(QStringLiteral("Contour line color"));
    LabeledEdit5Label = NewLabel(QStringLiteral("Vector arrow width"), this, 16, 304, 130);
    LabeledEdit5 = NewEdit(this, 150, 302, 60, false);
    LabeledEdit5Label->setBuddy(LabeledEdit5);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setGeometry(220, 298, 33, 29);
    SpeedButton2->setToolTip(QStringLiteral("Vector arrow color"));

    Button3 = new QPushButton(QStringLiteral("Reset to default"), this);
    Button3->setGeometry(16, 342, 120, 27);
    // Only "OK" is the default, so Enter in a field presses "OK".
    Button3->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(300 + kColumnShift, 342, 80, 27);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setGeometry(392 + kColumnShift, 342, 80, 27);
    Button2->setAutoDefault(false);

    connect(RadioButton1, &QRadioButton::toggled, this, &TForm19::RadioButton1Click);
    // Both buttons share the handler, which reads only which one is checked. So its running on
    // both the unchecked and the checked button does no harm.
    connect(RadioButton2, &QRadioButton::toggled, this, &TForm19::RadioButton1Click);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm19::Edit1Change);
    connect(LabeledEdit1, &QLineEdit::textChanged, this, &TForm19::LabeledEdit1Change);
    connect(LabeledEdit2, &QLineEdit::textChanged, this, &TForm19::LabeledEdit2Change);
    connect(LabeledEdit3, &QLineEdit::textChanged, this, &TForm19::LabeledEdit3Change);
    connect(LabeledEdit4, &QLineEdit::textChanged, this, &TForm19::LabeledEdit4Change);
    connect(LabeledEdit5, &QLineEdit::textChanged, this, &TForm19::LabeledEdit5Change);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm19::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm19::SpeedButton2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm19::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &TForm19::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm19::Button2Click);
}

TForm19::~TForm19() { FormClose(); }

void TForm19::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Unlike the print dialog, every show from code rebuilds the dialog, not just the first.
    if (!e->spontaneous())
        FormShow();
}

void TForm19::done(int result)
{
    // The font rows go before closing, whether the dialog was accepted or rejected.
    FormClose();
    QDialog::done(result);
}

void TForm19::FormShow()
{
    FormClose(); // a second showing builds the rows afresh
    // Cleared here so that only a successful "OK" in this showing raises it.
    host_.SetRedrawRequest(false);
    if (host_.FitWindow() != 0)
        RadioButton1->setChecked(true);
    else
        RadioButton2->setChecked(true);
    // Called directly because setChecked on an already-checked button emits nothing.
    RadioButton1Click();
    Edit1->setText(RatioText(host_.StartupRatio()));
    LabeledEdit1->setText(QString::number(host_.ThreadCount()));
    LabeledEdit2->setText(QString::number(host_.MaxValueCount()));

    const QStringList families = QFontDatabase::families();
    PlotTables& tables = host_.Tables();
    for (int k = 0; k < 4; ++k) {
        const SFontEntry& font = tables.PlotFont[k];
        // The rows sit at y = 110, 137, 164 and 191.
        const int y = 110 + 27 * k;
        FontLabel[k] = new QLabel(this);
        FontLabel[k]->setGeometry(16, y, 140 + kSampleRoom, 17);
        FontCombo[k] = new QComboBox(this);
        FontCombo[k]->setGeometry(158 + kSampleRoom, y - 3, 104 + kFaceRoom, 21);
        FontCombo[k]->setEditable(true);
        FontCombo[k]->setInsertPolicy(QComboBox::NoInsert);
        FontCombo[k]->addItems(families);
        FontCombo[k]->setEditText(font.faceName);
        FontCombo[k]->lineEdit()->setCursorPosition(0);
        BoldCheck[k] = new QCheckBox(this);
        BoldCheck[k]->setGeometry(267 + kColumnShift, y - 1, 25, 17);
        // Any weight above 500 is shown as bold.
        BoldCheck[k]->setChecked(font.weight > 500);
        ItalicCheck[k] = new QCheckBox(this);
        ItalicCheck[k]->setGeometry(295 + kColumnShift, y - 1, 25, 17);
        ItalicCheck[k]->setChecked(font.italic);
        PSFontEdit[k] = new QLineEdit(font.psFont, this);
        PSFontEdit[k]->setGeometry(332 + kColumnShift, y - 2, 97, 21);
        for (QWidget* w : {static_cast<QWidget*>(FontLabel[k]), static_cast<QWidget*>(FontCombo[k]),
                 static_cast<QWidget*>(BoldCheck[k]), static_cast<QWidget*>(ItalicCheck[k]),
                 static_cast<QWidget*>(PSFontEdit[k])}) {
            // The "Tag" property tells the shared handlers which row sent the signal. The widgets
            // are created after the dialog is built, so each needs show().
            w->setProperty("Tag", k);
            w->show();
        }
        // The signals are connected after the row's initial values are set, so setting them calls
        // no handler; DisplayFont is run once by hand instead.
        connect(FontCombo[k], &QComboBox::currentTextChanged, this, &TForm19::FontComboChange);
        connect(BoldCheck[k], &QCheckBox::toggled, this, &TForm19::BoldClick);
        connect(ItalicCheck[k], &QCheckBox::toggled, this, &TForm19::ItalicClick);
        DisplayFont(k);
    }
    for (int k = 0; k < 4; ++k)
        FontLabel[k]->setText(QString::fromLatin1(kFontCaptions[k]));
    // Tab order follows the rows, between the capacity and the line widths.
    QWidget* previous = LabeledEdit2;
    for (int k = 0; k < 4; ++k) {
        for (QWidget* w : {static_cast<QWidget*>(FontCombo[k]), static_cast<QWidget*>(BoldCheck[k]),
                 static_cast<QWidget*>(ItalicCheck[k]), static_cast<QWidget*>(PSFontEdit[k])}) {
            setTabOrder(previous, w);
            previous = w;
        }
    }

    LabeledEdit3->setText(FloatToStr(host_.PlotLineWidth()));
    // Pen 2 holds the contour line and pen 3 the vector arrow.
    ContourColor = tables.PlotPen[2].color;
    LabeledEdit4->setText(FloatToStr(tables.PlotPen[2].width));
    DisplayColoredButton(SpeedButton1, ContourColor);
    VectorColor = tables.PlotPen[3].color;
    LabeledEdit5->setText(FloatToStr(tables.PlotPen[3].width));
    DisplayColoredButton(SpeedButton2, VectorColor);
    UpdateOkButton();
    Button1->setFocus();
}

void TForm19::FormClose()
{
    for (int k = 0; k < 4; ++k) {
        // Deleting and then nulling makes a second call, from done() and later the destructor,
        // harmless. delete on a null pointer does nothing.
        delete FontLabel[k];
        delete FontCombo[k];
        delete BoldCheck[k];
        delete ItalicCheck[k];
        delete PSFontEdit[k];
        FontLabel[k] = nullptr;
        FontCombo[k] = nullptr;
        BoldCheck[k] = nullptr;
        ItalicCheck[k] = nullptr;
        PSFontEdit[k] = nullptr;
    }
}

void TForm19::DisplayFont(int k)
{
    // Ignores -1 from SenderTag and calls made after FormClose has removed the rows.
    if (k < 0 || k >= 4 || FontLabel[k] == nullptr)
        return;
    // The label previews the face, bold and italic at a fixed 11 points, whatever size is stored.
    QFont font(FontCombo[k]->currentText());
    font.setPointSize(11);
    font.setBold(BoldCheck[k]->isChecked());
    font.setItalic(ItalicCheck[k]->isChecked());
    FontLabel[k]->setFont(font);
}

int TForm19::SenderTag() const
{
    const QObject* s = sender();
    // -1 when the call did not come from a signal.
    return s != nullptr ? s->property("Tag").toInt() : -1;
}

void TForm19::FontComboChange() { DisplayFont(SenderTag()); }

void TForm19::BoldClick() { DisplayFont(SenderTag()); }

void TForm19::ItalicClick() { DisplayFont(SenderTag()); }

void TForm19::DisplayColoredButton(QToolButton* button, TColor color)
{
    // The icon is 10 pixels smaller than the button's content area, with a 1-pixel black border.
    // Nothing is drawn while that would be under 3 pixels.
    const QSize size = button->contentsRect().size() - QSize(10, 10);
    if (size.width() < 3 || size.height() < 3)
        return;
    QPixmap glyph(size);
    glyph.fill(Qt::black);
    QPainter painter(&glyph);
    painter.fillRect(QRect(1, 1, size.width() - 2, size.height() - 2), ToQColor(color));
    painter.end();
    button->setIcon(QIcon(glyph));
    button->setIconSize(size);
}

void TForm19::RadioButton1Click()
{
    Edit1->setEnabled(RadioButton2->isChecked());
    UpdateOkButton();
}

void TForm19::SpeedButton1Click()
{
    // A cancelled colour dialog keeps the previous colour.
    if (const std::optional<TColor> color = UiServices::Instance().ChooseColor(ContourColor)) {
        ContourColor = *color;
        DisplayColoredButton(SpeedButton1, ContourColor);
    }
}

void TForm19::SpeedButton2Click()
{
    if (const std::optional<TColor> color = UiServices::Instance().ChooseColor(VectorColor)) {
        VectorColor = *color;
        DisplayColoredButton(SpeedButton2, VectorColor);
    }
}

void TForm19::Button3Click()
{
    // Only the controls are reset. Nothing reaches the host or the stored values until "OK".
    RadioButton2->setChecked(true);
    Edit1->setText(RatioText(kDefaultStartupRatio));
    LabeledEdit1->setText(QString::number(kDefaultThreadCount));
    LabeledEdit2->setText(QString::number(kDefaultMaxValueCount));
    PlotTables defaults;
    double lineWidth = 0;
    // ResetPenFont fills the default tables and the default plot line width.
    ResetPenFont(defaults, lineWidth);
    for (int k = 0; k < 4; ++k) {
        // Rows that were not built are skipped, as they are in Texts().
        if (FontCombo[k] == nullptr)
            continue;
        const SFontEntry& font = defaults.PlotFont[k];
        FontCombo[k]->setEditText(font.faceName);
        FontCombo[k]->lineEdit()->setCursorPosition(0);
        BoldCheck[k]->setChecked(font.weight > 500);
        ItalicCheck[k]->setChecked(font.italic);
        PSFontEdit[k]->setText(font.psFont);
        DisplayFont(k);
    }
    LabeledEdit3->setText(FloatToStr(lineWidth));
    LabeledEdit4->setText(FloatToStr(defaults.PlotPen[2].width));
    LabeledEdit5->setText(FloatToStr(defaults.PlotPen[3].width));
    ContourColor = defaults.PlotPen[2].color;
    VectorColor = defaults.PlotPen[3].color;
    DisplayColoredButton(SpeedButton1, ContourColor);
    DisplayColoredButton(SpeedButton2, VectorColor);
}

TPreferenceTexts TForm19::Texts() const
{
    TPreferenceTexts texts;
    texts.fitScreen = RadioButton1->isChecked();
    texts.ratio = Edit1->text();
    texts.threadCount = LabeledEdit1->text();
    texts.maxValueCount = LabeledEdit2->text();
    for (int k = 0; k < 4; ++k) {
        // A missing row leaves that font entry as default-constructed.
        if (FontCombo[k] == nullptr)
            continue;
        texts.fonts[k] = {
            FontCombo[k]->currentText(), BoldCheck[k]->isChecked(), ItalicCheck[k]->isChecked(), PSFontEdit[k]->text()};
    }
    texts.plotLineWidth = LabeledEdit3->text();
    texts.contourWidth = LabeledEdit4->text();
    texts.contourColor = ContourColor;
    texts.vectorWidth = LabeledEdit5->text();
    texts.vectorColor = VectorColor;
    return texts;
}

// ParsePreferences is called without a field pointer, so only success or failure matters here.
void TForm19::UpdateOkButton() { Button1->setEnabled(ParsePreferences(Texts()).has_value()); }

void TForm19::Button1Click()
{
    // Every field is checked before anything is stored, so a refused "OK" leaves the main
    // window and the stored values as they were.
    const TPreferenceTexts texts = Texts();
    TPreferenceField invalid = TPreferenceField::Ratio;
    const std::optional<TPreferenceValues> values = ParsePreferences(texts, &invalid);
    if (!values) {
        // Indexed by the invalid field's enum value, so this order must follow TPreferenceField.
        const QString* text[] = {&texts.ratio, &texts.threadCount, &texts.maxValueCount, &texts.plotLineWidth,
            &texts.contourWidth, &texts.vectorWidth};
        UiServices::Instance().ShowException(ConversionError(invalid, *text[static_cast<int>(invalid)]));
        return;
    }
    ApplyPreferences(*values, host_);
    // A failed save only warns. The new values are already applied and the dialog still closes as
    // accepted.
    if (!SavePreferences(*values))
        UiServices::Instance().ShowMessage(QStringLiteral("can not save!"));
    host_.SetRedrawRequest(true);
    accept();
}

bool ShowPreferenceDialog(QWidget* owner, TKorvaHost& host)
{
    // While the host is busy, no dialog is shown and no redraw is requested.
    if (host.Busy())
        return false;
    host.SetRedrawRequest(false);
    TScopedDialog<TForm19>(std::in_place, owner, host).Exec();
    return host.RedrawRequest();
}

} // namespace korva
