/*
 * Lets the user choose pages (the current one, all, a range, or picked on thumbnails) and prints
 * them on the given printer. The four radio buttons, the range edits and the thumbnail clicks all
 * feed one TPrintChoice, and ApplyChoice then repaints every thumbnail's frame and enables "Print"
 * from it. FormShow rebuilds the host's page list, the choice and a row of square TThumbnail
 * widgets inside the scroll box. Each thumbnail draws its picture through MakeThumbnail only when
 * it is first painted. FormClose tears the row down again, and the destructor calls it too.
 */
#include "output/ui/TForm18.h"

#include "pages/CanvasReplay.h"
#include "platform/PainterCanvas.h"
#include "platform/UiServices.h"
#include "platform/ui/QtUiServices.h"
#include "platform/ui/ScopedDialog.h"
#include "plots/KorvaHost.h"

#include <QButtonGroup>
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
    // made_ is set before drawing, so a failed page is tried only once and not again on every
    // repaint. A failure keeps whatever MakeThumbnail drew before it gave up.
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
    // The frame needs an entry in PageFrame, which FormClose empties, and a picture. A page that
    // was not complete when the dialog opened therefore shows neither picture nor frame.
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
    // The object names let tests and lookups find the widgets by name.
    const std::pair<QWidget*, const char*> names[] = {{RadioButton1, "RadioButton1"}, {RadioButton2, "RadioButton2"},
        {RadioButton3, "RadioButton3"}, {RadioButton4, "RadioButton4"}, {Label1, "Label1"}, {Label2, "Label2"},
        {Edit1, "Edit1"}, {Edit2, "Edit2"}, {ScrollBox1, "ScrollBox1"}, {Button1, "Button1"}, {Button2, "Button2"}};
    for (const auto& [widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));
    Button1->setDefault(true);

    // The group keeps the four buttons exclusive. Each button's tag is its position 0–3 in this
    // list, and that tag is the mode RadioButton1Click hands to Choice.ApplyMode.
    auto* group = new QButtonGroup(this);
    int tag = 0;
    for (QRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        group->addButton(radio, tag);
        // Checking a radio button from code runs its handler too, as a click would.
        connect(radio, &QRadioButton::toggled, this, [this, tag](bool on) {
            // Only the newly checked button reacts, so a switch does not also run the handler for
            // the button being unchecked.
            if (on)
                RadioButton1Click(tag);
        });
        ++tag;
    }
    for (QLineEdit* edit : {Edit1, Edit2}) {
        // Digits only and at most 9 of them, so the largest entry, 999999999, still fits an int.
        // An empty text is allowed.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setMaxLength(9);
        edit->setFixedWidth(60);
        connect(edit, &QLineEdit::textChanged, this, &TForm18::Edit1Change);
    }

    ScrollBox1->setToolTip(QStringLiteral("Click on thumbnail"));
    ScrollBox1->setFixedHeight(kScrollBoxHeight);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is not resized to the viewport: it keeps a width of side_ times the page count and
    // scrolls sideways.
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
    // Only the first show that comes from code builds the dialog, not a window restore. shown_ is
    // never reset, so showing the same dialog again keeps its state.
    if (!e->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm18::FormShow()
{
    // Clears any previous row before the state is rebuilt.
    FormClose();
    pages_ = host_.Pages();
    PageCount = static_cast<int>(pages_.size());
    Choice = TPrintChoice(PageCount);
    PageFrame.assign(static_cast<size_t>(PageCount), {});
    completeAtOpen_.clear();
    for (ROrvanePage* page : pages_)
        completeAtOpen_.push_back(page != nullptr && page->IsComplete());

    UseWholeSheet(printer_);
    // A side of 200 pixels: the 221-pixel scroll box minus 21 for its scroll bar.
    side_ = kScrollBoxHeight - 21;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("ThumbnailRow"));
    // At least 1 pixel wide, so a document with no pages still gets a valid row.
    row->resize(std::max(side_ * PageCount, 1), side_);
    for (int i = 0; i < PageCount; ++i) {
        auto* thumbnail = new TThumbnail(row, *this, i);
        thumbnail->setGeometry(side_ * i, 0, side_, side_);
        Thumbnail.push_back(thumbnail);
    }
    ScrollBox1->setWidget(row);

    // Setting Edit2 while Edit1 holds text fires Edit1Change, which applies range mode and enables
    // the edits. The lines that follow therefore disable them again and select the current page
    // last.
    Edit1->setText(QStringLiteral("1"));
    Edit2->setText(QString::number(PageCount));
    Edit1->setEnabled(false);
    Edit2->setEnabled(false);
    ScrollBox1->setEnabled(true);
    // setChecked on a button that is already checked emits no toggled, so the handler is then
    // called directly.
    if (RadioButton1->isChecked())
        RadioButton1Click(kPrintCurrent);
    else
        RadioButton1->setChecked(true);
}

bool TForm18::MakeThumbnail(int i, QImage& picture)
{
    // An index out of range or a page that was incomplete at opening is not an error: true with
    // the picture left null.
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
    // Grey shows where the square extends beyond the white sheet.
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
    // The picture counts as made only when ReplayPage returns 0.
    return ReplayPage(*page, canvas, TPageTarget(r, h)) == 0;
}

void TForm18::RadioButton1Click(int tag)
{
    const bool range = tag == kPrintRange;
    // The range edits are enabled only in range mode. ApplyMode still gets both texts and the
    // active page in every mode.
    Edit1->setEnabled(range);
    Edit2->setEnabled(range);
    Choice.ApplyMode(tag, host_.ActivePageIndex(), Edit1->text(), Edit2->text());
    ApplyChoice();
}

void TForm18::ApplyChoice()
{
    for (TThumbnail* thumbnail : Thumbnail)
        thumbnail->update();
    // "Print" is enabled only when the choice allows printing.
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
    // The toggle comes before the switch to thumbnail mode. That switch runs RadioButton1Click
    // with tag 3, which applies the mode to the already-toggled choice.
    Choice.Toggle(i);
    if (!RadioButton4->isChecked())
        RadioButton4->setChecked(true);
    ApplyChoice();
}

void TForm18::Edit1Change()
{
    // Nothing changes while either edit is empty. This applies the range without checking
    // RadioButton3.
    if (!Edit1->text().isEmpty() && !Edit2->text().isEmpty())
        RadioButton1Click(kPrintRange);
}

void TForm18::Button1Click()
{
    std::vector<int> chosen;
    // Pages are collected in ascending order.
    for (int i = 0; i < PageCount; ++i)
        if (Choice.Chosen(i))
            chosen.push_back(i);
    // An existing file is only replaced when the user agrees, as the exports ask.
    if (!MayPrintOverFile(printer_)) {
        reject();
        return;
    }
    {
        // The hourglass lasts only while printing, not through accept().
        THourglass hourglass;
        PrintPages(printer_, pages_, chosen);
    }
    accept();
}

void TForm18::FormClose()
{
    // takeWidget hands the row back, and deleting it deletes every thumbnail, so the pointers in
    // Thumbnail are dropped next.
    if (QWidget* row = ScrollBox1->takeWidget())
        delete row;
    Thumbnail.clear();
    PageFrame.clear();
    Choice = TPrintChoice();
}

void ShowPrintDialog(QWidget* owner, TKorvaHost& host, QPrinter& printer)
{
    TScopedDialog<TForm18>(std::in_place, owner, host, printer).Exec();
}

} // namespace korva
