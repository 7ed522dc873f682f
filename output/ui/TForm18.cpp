#include "output/ui/TForm18.h"

#include "output/OutputFile.h"
#include "pages/CanvasReplay.h"
#include "platform/OutputTarget.h"
#include "platform/PainterCanvas.h"
#include "platform/UiServices.h"
#include "platform/ui/ScopedDialog.h"
#include "plots/KorvaHost.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace korva {

namespace {

// The scroll box's height: thumbnails are squares 21 pixels smaller, which leaves room for
// the horizontal scroll bar.
constexpr int kScrollBoxHeight = 221;

bool PageComplete(const ROrvanePage* page) { return page != nullptr && page->IsComplete(); }

// The page is replayed unscaled from the corner of the sheet, so the sheet that the printer
// set-up chose is the whole canvas, its margins included.
void UseWholeSheet(QPrinter& printer) { printer.setFullPage(true); }

// Why a job on printer cannot start, or empty when it may.
QString NoDestination(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        return QStringLiteral("Print error: no printer is chosen. Choose a printer, or a file to print to, in "
                              "File > Page Setup ...");
    return QString();
}

QString PrintFailure(const QPrinter& printer)
{
    if (!printer.outputFileName().isEmpty())
        return QStringLiteral("Print error: cannot write the file \"%1\".")
            .arg(QDir::toNativeSeparators(printer.outputFileName()));
    return QStringLiteral("Print error: cannot print on \"%1\".").arg(printer.printerName());
}

} // namespace

TThumbnail::TThumbnail(QWidget* parent, TForm18& form, int index)
    : QWidget(parent)
    , form_(form)
    , index_(index)
{
    setObjectName(QStringLiteral("Thumbnail%1").arg(index));
    setToolTip(QStringLiteral("Click on thumbnail"));
    setCursor(Qt::PointingHandCursor);
}

const QImage& TThumbnail::Picture()
{
    if (!made_) {
        made_ = true;
        if (!form_.MakeThumbnail(index_, picture_)) {
            // Not from inside a paint: the message waits for the event loop.
            QTimer::singleShot(
                0, &form_, [] { UiServices::Instance().ShowMessage(QStringLiteral("can not create thumbnail")); });
        }
    }
    return picture_;
}

void TThumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& picture = Picture();
    if (!picture.isNull())
        painter.drawImage(0, 0, picture);
    if (picture.isNull() || static_cast<size_t>(index_) >= form_.PageFrame.size())
        return;
    const std::array<QPoint, 4>& corners = form_.PageFrame[static_cast<size_t>(index_)];
    QPen pen(form_.Choice.Chosen(index_) ? QColor(255, 0, 0) : QColor(255, 255, 255));
    pen.setWidth(4);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(corners.data(), 4);
}

void TThumbnail::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        form_.ImClick(index_);
}

TForm18::TForm18(QWidget* owner, TKorvaHost& host, QPrinter& printer)
    : QDialog(owner)
    , host_(host)
    , printer_(printer)
{
    setObjectName(QStringLiteral("Form18"));
    setWindowTitle(QStringLiteral("Print"));
    RadioButton1 = new QRadioButton(QStringLiteral("print current page"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("print all"), this);
    RadioButton3 = new QRadioButton(QStringLiteral("select range"), this);
    RadioButton4 = new QRadioButton(QStringLiteral("select from thumbnail"), this);
    Label2 = new QLabel(QStringLiteral("from"), this);
    Label1 = new QLabel(QStringLiteral("to"), this);
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    ScrollBox1 = new QScrollArea(this);
    Button1 = new QPushButton(QStringLiteral("Print"), this);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    const std::pair<QWidget*, const char*> names[] = {{RadioButton1, "RadioButton1"}, {RadioButton2, "RadioButton2"},
        {RadioButton3, "RadioButton3"}, {RadioButton4, "RadioButton4"}, {Label1, "Label1"}, {Label2, "Label2"},
        {Edit1, "Edit1"}, {Edit2, "Edit2"}, {ScrollBox1, "ScrollBox1"}, {Button1, "Button1"}, {Button2, "Button2"}};
    for (const auto& [widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));
    Button1->setDefault(true);

    auto* group = new QButtonGroup(this);
    int tag = 0;
    for (QRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        group->addButton(radio, tag);
        // Checking a radio button from code runs its handler too, as a click would.
        connect(radio, &QRadioButton::toggled, this, [this, tag](bool on) {
            if (on)
                RadioButton1Click(tag);
        });
        ++tag;
    }
    for (QLineEdit* edit : {Edit1, Edit2}) {
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setMaxLength(9);
        edit->setFixedWidth(60);
        connect(edit, &QLineEdit::textChanged, this, &TForm18::Edit1Change);
    }

    ScrollBox1->setToolTip(QStringLiteral("Click on thumbnail"));
    ScrollBox1->setFixedHeight(kScrollBoxHeight);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setBackgroundRole(QPalette::Dark);

    auto* modes = new QGridLayout;
    modes->addWidget(RadioButton1, 0, 0);
    modes->addWidget(RadioButton2, 0, 1);
    modes->addWidget(RadioButton3, 1, 0);
    auto* range = new QHBoxLayout;
    range->addWidget(Label2);
    range->addWidget(Edit1);
    range->addWidget(Label1);
    range->addWidget(Edit2);
    range->addStretch(1);
    modes->addLayout(range, 1, 1);
    modes->addWidget(RadioButton4, 2, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(modes);
    layout->addWidget(ScrollBox1);
    layout->addLayout(buttons);
    resize(537, 347);

    connect(Button1, &QPushButton::clicked, this, &TForm18::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm18::Button2Click);
}

TForm18::~TForm18() { FormClose(); }

void TForm18::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm18::FormShow()
{
    FormClose();
    pages_ = host_.Pages();
    PageCount = static_cast<int>(pages_.size());
    Choice = TPrintChoice(PageCount);
    PageFrame.assign(static_cast<size_t>(PageCount), {});
    completeAtOpen_.clear();
    for (ROrvanePage* page : pages_)
        completeAtOpen_.push_back(PageComplete(page));

    UseWholeSheet(printer_);
    side_ = kScrollBoxHeight - 21;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("ThumbnailRow"));
    row->resize(std::max(side_ * PageCount, 1), side_);
    for (int i = 0; i < PageCount; ++i) {
        auto* thumbnail = new TThumbnail(row, *this, i);
        thumbnail->setGeometry(side_ * i, 0, side_, side_);
        Thumbnail.push_back(thumbnail);
    }
    ScrollBox1->setWidget(row);

    Edit1->setText(QStringLiteral("1"));
    Edit2->setText(QString::number(PageCount));
    Edit1->setEnabled(false);
    Edit2->setEnabled(false);
    ScrollBox1->setEnabled(true);
    if (RadioButton1->isChecked())
        RadioButton1Click(kPrintCurrent);
    else
        RadioButton1->setChecked(true);
}

bool TForm18::MakeThumbnail(int i, QImage& picture)
{
    if (i < 0 || i >= PageCount || !completeAtOpen_[static_cast<size_t>(i)])
        return true;
    ROrvanePage* page = pages_[static_cast<size_t>(i)];
    const double s = side_;
    if (!(page->pageWidth > 0 && page->pageHeight > 0 && page->unitPixels > 0))
        return false;
    double W = printer_.width();
    double H = printer_.height();
    double d = printer_.logicalDpiX();
    if (!(W > 0 && H > 0 && d > 0)) {
        // No usable printer: the sheet is shown the size of the page.
        W = page->pageWidth * page->unitPixels;
        H = page->pageHeight * page->unitPixels;
        d = 96.0;
    }
    // The printer sheet fits the square, and so does the page.
    const double r
        = std::min(s / std::max(W, H) * d, s / std::max(page->pageWidth, page->pageHeight) / page->unitPixels * 96.0);
    picture = QImage(side_, side_, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    const int w = static_cast<int>(page->unitPixels * page->pageWidth / 96.0 * r);
    const int h = static_cast<int>(page->unitPixels * page->pageHeight / 96.0 * r);
    PageFrame[static_cast<size_t>(i)] = {QPoint(0, 0), QPoint(w, 0), QPoint(w, h), QPoint(0, h)};
    PainterCanvas canvas(&picture);
    canvas.SetBrushColor(TColor(0xFFFFFF));
    canvas.SetBrushStyle(TBrushStyle::Solid);
    canvas.FillRect(QRect(0, 0, static_cast<int>(W / d * r), static_cast<int>(H / d * r)));
    // The page's outline first, in the colour the replay starts with.
    canvas.SetPenColor(TColor(152 | (152 << 16)));
    canvas.Polyline({{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}});
    return ReplayPage(*page, canvas, TPageTarget(r, h)) == 0;
}

void TForm18::RadioButton1Click(int tag)
{
    const bool range = tag == kPrintRange;
    Edit1->setEnabled(range);
    Edit2->setEnabled(range);
    Choice.ApplyMode(tag, host_.ActivePageIndex(), Edit1->text(), Edit2->text());
    ApplyChoice();
}

void TForm18::ApplyChoice()
{
    for (TThumbnail* thumbnail : Thumbnail)
        thumbnail->update();
    Button1->setEnabled(Choice.CanPrint());
}

void TForm18::setPage(int i)
{
    Choice.Set(i, true);
    ApplyChoice();
}

void TForm18::resetPage(int i)
{
    Choice.Set(i, false);
    ApplyChoice();
}

void TForm18::ImClick(int i)
{
    Choice.Toggle(i);
    if (!RadioButton4->isChecked())
        RadioButton4->setChecked(true);
    ApplyChoice();
}

void TForm18::Edit1Change()
{
    if (!Edit1->text().isEmpty() && !Edit2->text().isEmpty())
        RadioButton1Click(kPrintRange);
}

void TForm18::Button1Click()
{
    std::vector<int> chosen;
    for (int i = 0; i < PageCount; ++i)
        if (Choice.Chosen(i))
            chosen.push_back(i);
    {
        THourglass hourglass;
        PrintPages(printer_, pages_, chosen);
    }
    accept();
}

void TForm18::FormClose()
{
    if (QWidget* row = ScrollBox1->takeWidget())
        delete row;
    Thumbnail.clear();
    PageFrame.clear();
    Choice = TPrintChoice();
}

namespace {

// Replays the pages on the printer as one job; false when the job did not start or did not end
// well. A page that cannot be replayed is reported on its own and the job goes on.
bool RunPrintJob(QPrinter& printer, const std::vector<ROrvanePage*>& pages)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double d = printer.logicalDpiX();
    bool ok = true;
    bool first = true;
    for (ROrvanePage* page : pages) {
        if (!first && !printer.newPage()) {
            ok = false;
            break;
        }
        first = false;
        PainterCanvas canvas(&painter);
        if (ReplayPage(*page, canvas, TPageTarget(d, printer.height())) != 0)
            UiServices::Instance().ShowMessage(QStringLiteral("Print error"));
    }
    ok = painter.end() && ok;
    return ok && printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

// Copies the printed sheets into target; false unless they are a whole PDF (the PDF writer
// does not report a failed write: a full disk leaves the file without its end mark) and every
// byte reached the target.
bool CopyWholePdf(QFile& sheets, TOutputFile& target)
{
    if (!sheets.seek(0))
        return false;
    qint64 copied = 0;
    QByteArray tail;
    for (;;) {
        const QByteArray chunk = sheets.read(1 << 16);
        if (chunk.isEmpty())
            break;
        if (copied == 0 && !chunk.startsWith("%PDF-"))
            return false;
        if (!target.Write(chunk.constData(), chunk.size()))
            return false;
        copied += chunk.size();
        tail = (tail + chunk).right(64);
    }
    return sheets.error() == QFileDevice::NoError && copied > 0 && tail.trimmed().endsWith("%%EOF");
}

// Printing to a file follows the rules of every file the program writes: the target is
// examined without being opened (a FIFO would block, a planted symlink would be followed), the
// job writes into a private file, and only a whole PDF replaces the target, through a file
// beside it renamed at the end. The printer keeps the user's file name.
bool PrintToFile(QPrinter& printer, const std::vector<ROrvanePage*>& pages, const QString& file)
{
    if (ExamineOutputTarget(file).kind == OutputTarget::Refused)
        return false;
    // Not ending in ".pdf": such a name would switch a printer's output to PDF.
    QTemporaryFile sheets(QDir(QDir::tempPath()).filePath(QStringLiteral("korva-print-XXXXXX")));
    if (!sheets.open())
        return false;
    printer.setOutputFileName(sheets.fileName());
    const bool printed = RunPrintJob(printer, pages);
    printer.setOutputFileName(file);
    if (!printed)
        return false;
    // Opened only now: where no file can be made beside the target, the target is written
    // directly, and that must not empty it before the sheets are whole.
    TOutputFile target(file);
    if (!target.Open())
        return false;
    if (!CopyWholePdf(sheets, target)) {
        target.Cancel();
        return false;
    }
    return target.Commit();
}

} // namespace

int PrintPages(QPrinter& printer, const std::vector<ROrvanePage*>& pages, const std::vector<int>& indexes)
{
    std::vector<ROrvanePage*> ready;
    for (int i : indexes)
        if (i >= 0 && static_cast<size_t>(i) < pages.size() && PageComplete(pages[static_cast<size_t>(i)]))
            ready.push_back(pages[static_cast<size_t>(i)]);
    // Nothing to print sends no job at all.
    if (ready.empty())
        return 0;
    // Checked before the job starts: a printer whose job cannot start stays in use and would
    // refuse every later change of its settings.
    if (const QString problem = NoDestination(printer); !problem.isEmpty()) {
        UiServices::Instance().ShowMessage(problem);
        return 0;
    }
    printer.setDocName(QStringLiteral("Orvane"));
    UseWholeSheet(printer);
    const QString file = printer.outputFileName();
    const bool printed = file.isEmpty() ? RunPrintJob(printer, ready) : PrintToFile(printer, ready, file);
    if (!printed) {
        UiServices::Instance().ShowMessage(PrintFailure(printer));
        return 0;
    }
    return static_cast<int>(ready.size());
}

void ShowPrintDialog(QWidget* owner, TKorvaHost& host, QPrinter& printer)
{
    TScopedDialog<TForm18>(std::in_place, owner, host, printer).Exec();
}

} // namespace korva
