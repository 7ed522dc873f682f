/*
 * Edits the selections of one vertical-axis variable of one frame in the caller's working copy of
 * frame settings. ShowSelectionEditor builds the dialog, sets HorizontalBit and calls FormShow
 * directly; the dialog runs only if FormShow finds something to pick. FormShow opens one of four
 * modes: a value list (1), a picture of grid points (2), two single-choice lists giving a value
 * pair (3), or a picture of elements (4). All edits act on SelectionList, a copy of the stored
 * selections. The style fields write into the formats of the highlighted rows. Only OK copies
 * SelectionList back into the entry, and FormClose frees the buffers exactly once.
 */
#include "dialogs/ui/TForm4.h"

#include "dialogs/SelectionList.h"
#include "dialogs/ui/CurveStyleLists.h"
#include "dialogs/ui/GraphColorBox.h"
#include "dialogs/ui/TThreeStateCheckBox.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/Conversion.h"
#include "platform/NumberText.h"
#include "platform/UiServices.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/ScopedDialog.h"
#include "plots/FrameSettingCopy.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

namespace korva {

namespace {

// Shown by NothingToSelect, which always returns false so that the opening steps can end with
// return NothingToSelect().
const QString kNothingToSelect = QStringLiteral("This variable has no selections for the horizontal parameter.");
constexpr double kSamePoint = 1e-8; // squared distance below 1e-16: the same grid point
// Picture colours: silver for free candidates, sky blue for listed selections (red when
// highlighted), lime rings for picks not yet added, and light grey for the element outlines behind
// a point picture.
const QColor kSilver(192, 192, 192);
const QColor kSkyBlue(166, 202, 240);
const QColor kLime(0, 255, 0);
const QColor kOutlineGrey(240, 240, 240);

// The picture's drawing surface inside the scroll box.
class TPictureBox final : public QWidget {
public:
    // The box is created without a parent; QScrollArea::setWidget in the constructor takes
    // ownership and places it inside the scroll area.
    explicit TPictureBox(TForm4* form, QWidget* parent)
        : QWidget(parent)
        , form_(form)
    {
        // Opaque painting stops Qt from erasing the background first. paintEvent fills the exposed
        // rectangle white itself before the form draws on it.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        form_->PaintBox1Paint(painter, event->rect());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The position is in the box's own pixels, which are the picture's pixels whatever the
        // scroll offset. Only the release of the button counts as a click.
        const QPoint p = event->position().toPoint();
        form_->PaintBox1MouseUp(p.x(), p.y());
    }

private:
    TForm4* form_;
};

// Rows of the style fields.
constexpr int kColorRow = 0;
// InitStyleControls later puts the Line and Marker check boxes in column 0 of these rows.
constexpr int kLineRow = 1;
constexpr int kMarkerRow = 2;

} // namespace

// A red mark shown beside a style field while the highlighted rows override the variable's own
// value for that field.
TOverrideLabel::TOverrideLabel(QWidget* parent)
    : QLabel(QStringLiteral("+"), parent)
{
    setToolTip(QStringLiteral("CTRL+Click to delete override"));
    setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
}

void TOverrideLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // OnMouseUp may be empty; the dialog's constructor sets it for its four marks.
    if (OnMouseUp)
        OnMouseUp(event->button(), event->modifiers());
}

// store may be null, which FormShow turns into the nothing-to-select message. working is the
// caller's array. frame_ and scalar_ index into it and are checked again by Entry on every use.
TForm4::TForm4(
    QWidget* owner, RKorvaDataLoader* store, DynamicArray<RFrameSetting>& working, int currentFrame, int currentScalar)
    : QDialog(owner)
    , store_(store)
    , working_(working)
    , frame_(currentFrame)
    , scalar_(currentScalar)
{
    ApplyDialogLook(this, {});
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Created in tab order: the candidates, the selected list, the style fields, OK and Cancel.
    CardPanel1 = new TCardPanel(this);
    // Card 0 holds the value lists (modes 1 and 3). Card 1 holds the picture (modes 2 and 4). The
    // opening steps choose which card is active.
    Card1 = new QWidget;
    Card2 = new QWidget;
    CardPanel1->AddCard(Card1);
    CardPanel1->AddCard(Card2);

    Label1 = new QLabel(Card1);
    ListBox1 = new QListWidget(Card1);
    Label2 = new QLabel(Card1);
    ListBox2 = new QListWidget(Card1);
    SpeedButton2 = new QPushButton(QStringLiteral("Select"), Card1);

    ScrollBox1 = new QScrollArea(Card2);
    ScrollBox1->setBackgroundRole(QPalette::Base);
    ScrollBox1->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    PaintBox1 = new TPictureBox(this, nullptr);
    ScrollBox1->setWidget(PaintBox1);
    // The filter lets eventFilter rebuild the picture canvas whenever the scroll area is resized.
    ScrollBox1->installEventFilter(this);
    ComboBox4 = new QComboBox(Card2);
    // Each zoom factor is shown as a percentage; for example, 1.5 gives "150%".
    // CreateElementCanvas reads the factor back by the current row.
    for (double z : ZoomFactors)
        ComboBox4->addItem(QFormatC("%g%%", z * 100));
    ComboBox4->setCurrentIndex(0);
    SpeedButton3 = new QPushButton(QStringLiteral("Select"), Card2);

    Label3 = new QLabel(QStringLiteral("Selected parameters"), this);
    ListBox3 = new QListWidget(this);
    // Several rows can be highlighted at once, and each style change applies to all of them.
    ListBox3->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SpeedButton1 = new QPushButton(QStringLiteral("Remove"), this);

    Label4 = new QLabel(QStringLiteral("Color"), this);
    ColorBox1 = new TColorBox(this);
    Label6 = new TOverrideLabel(this);

    // Both style lists are handed ColorBox1. DisplaySelectionStyleColor repaints them after every
    // colour change.
    ComboBox1 = new TLineStyleList(this, ColorBox1);
    Label7 = new TOverrideLabel(this);
    ComboBox2 = new TMarkerList(this, ColorBox1);
    Label8 = new TOverrideLabel(this);

    LabeledEdit1 = new TLabeledEdit(QStringLiteral("Marker interval"), this);
    // Only digits can be typed, but empty text can still reach LabeledEdit1Change, which then runs
    // into its exception path.
    LabeledEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    Label9 = new TOverrideLabel(this);
    LabeledEdit2 = new TLabeledEdit(QStringLiteral("Label"), this);

    Label5 = new QLabel(QStringLiteral("Position"), this);
    ComboBox3 = new QComboBox(this);
    // The row index is stored as labelMode: 0 None, 1 Above line, 2 Outside. Edit1, the position
    // along the line, shows only for row 1.
    ComboBox3->addItems({QStringLiteral("None"), QStringLiteral("Above line"), QStringLiteral("Outside")});
    Edit1 = new TEdit(this);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);

    // One grid or two side by side; the Select button under them, centred.
    auto* values = new QGridLayout(Card1);
    values->setContentsMargins(0, 0, 0, 0);
    values->setHorizontalSpacing(6);
    values->setVerticalSpacing(4);
    values->addWidget(Label1, 0, 0);
    values->addWidget(Label2, 0, 1);
    values->addWidget(ListBox1, 1, 0);
    values->addWidget(ListBox2, 1, 1);
    values->addWidget(SpeedButton2, 2, 0, 1, 2, Qt::AlignHCenter);
    values->setRowStretch(1, 1);
    auto* zoom = new QHBoxLayout;
    zoom->addWidget(ComboBox4);
    zoom->addWidget(SpeedButton3);
    zoom->addStretch(1);
    auto* picture = new QVBoxLayout(Card2);
    picture->setContentsMargins(0, 0, 0, 0);
    picture->addWidget(ScrollBox1, 1);
    picture->addLayout(zoom);
    CardPanel1->setFixedWidth(190);

    auto* selected = new QVBoxLayout;
    selected->setSpacing(4);
    selected->addWidget(Label3);
    selected->addWidget(ListBox3, 1);
    selected->addWidget(SpeedButton1, 0, Qt::AlignHCenter);

    // Each field with its override mark beside it; the Line and Marker boxes come when the
    // editor opens and take the first column of their rows.
    auto* style = new QGridLayout;
    style->setVerticalSpacing(12);
    style->addWidget(Label4, kColorRow, 0);
    style->addWidget(ColorBox1, kColorRow, 1, 1, 2);
    style->addWidget(Label6, kColorRow, 3);
    style->addWidget(ComboBox1, kLineRow, 1, 1, 2);
    style->addWidget(Label7, kLineRow, 3);
    style->addWidget(ComboBox2, kMarkerRow, 1, 1, 2);
    style->addWidget(Label8, kMarkerRow, 3);
    auto* interval = new QHBoxLayout;
    interval->addLayout(LabeledEditCell(LabeledEdit1));
    interval->addWidget(Label9, 0, Qt::AlignBottom);
    interval->addStretch(1);
    style->addLayout(interval, kMarkerRow + 1, 0, 1, 4);
    style->addLayout(LabeledEditCell(LabeledEdit2), kMarkerRow + 2, 0, 1, 3);
    style->addWidget(Label5, kMarkerRow + 3, 0);
    style->addWidget(ComboBox3, kMarkerRow + 3, 1);
    style->addWidget(Edit1, kMarkerRow + 3, 2);
    style->setRowStretch(kMarkerRow + 4, 1);
    style->setColumnStretch(1, 1);
    style->setColumnStretch(2, 1);
    // Kept so that InitStyleControls can add the Line and Marker check boxes once the editor
    // opens.
    styleFields_ = style;

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setHorizontalSpacing(10);
    layout->addWidget(CardPanel1, 0, 0, 2, 1);
    layout->addLayout(selected, 0, 1, 2, 1);
    layout->addLayout(style, 0, 2);
    layout->addLayout(ButtonRow({Button1, Button2}), 1, 2);
    layout->setColumnStretch(1, 3);
    layout->setColumnStretch(2, 4);
    FixDialogSize(this, QSize(611, 361));

    // quiet_ silences these handlers while the code itself refills or clears a list, so that a
    // refill does not count as a user selection.
    for (QListWidget* list : {ListBox1, ListBox2})
        connect(list, &QListWidget::itemSelectionChanged, this, [this] {
            if (!quiet_)
                ListBox1Click();
        });
    connect(ListBox3, &QListWidget::itemSelectionChanged, this, [this] {
        if (!quiet_)
            ListBox3Click();
    });
    connect(SpeedButton2, &QPushButton::clicked, this, &TForm4::SpeedButton2Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TForm4::SpeedButton1Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TForm4::SpeedButton3Click);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    // activated fires only on a user choice, not on setCurrentIndex. Setting the rows in code
    // therefore never rebuilds the canvas or writes a label mode.
    connect(ComboBox4, &QComboBox::activated, this, &TForm4::ComboBox4Click);
    connect(ColorBox1, &TColorBox::Select, this, &TForm4::ColorBox1Click);
    connect(ComboBox1, &TOwnerDrawComboBox::Select, this, &TForm4::ComboBox1Click);
    connect(ComboBox2, &TOwnerDrawComboBox::Select, this, &TForm4::ComboBox2Click);
    connect(ComboBox3, &QComboBox::activated, this, &TForm4::ComboBox3Click);
    // textChanged also fires on text set by code, so each of these handlers returns early while
    // Updating is set.
    connect(LabeledEdit1, &QLineEdit::textChanged, this, &TForm4::LabeledEdit1Change);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm4::Edit1Change);
    connect(LabeledEdit2, &QLineEdit::textChanged, this, &TForm4::LabeledEdit2Change);
    // Field numbers 0 to 3 stand for colour, line, marker and marker interval, in the order the
    // OverrideMouseUp switch expects.
    TOverrideLabel* plus[4] = {Label6, Label7, Label8, Label9};
    for (int field = 0; field < 4; ++field) {
        plus[field]->setVisible(false);
        plus[field]->OnMouseUp = [this, field](Qt::MouseButton button, Qt::KeyboardModifiers keys) {
            OverrideMouseUp(field, button, keys);
        };
    }
}

// The scroll area is a child widget, deleted by the QWidget base destructor after this body runs.
// Removing the filter here keeps its last events from reaching eventFilter on a partly destroyed
// form.
TForm4::~TForm4() { ScrollBox1->removeEventFilter(this); }

// The entry is looked up again on every call from the frame and variable indices. It is null when
// either index is out of range for the working array.
SVaxisScalar* TForm4::Entry() const
{
    if (frame_ < 0 || frame_ >= working_.Length())
        return nullptr;
    DynamicArray<SVaxisScalar>& verticals = working_[frame_].graph.verticals;
    if (scalar_ < 0 || scalar_ >= verticals.Length())
        return nullptr;
    return &verticals[scalar_];
}

// The old value is restored rather than cleared, so a nested call keeps an outer quiet section
// quiet. The list argument is not used.
void TForm4::SetListQuietly(QListWidget* list, const std::function<void()>& change)
{
    const bool old = quiet_;
    quiet_ = true;
    change();
    quiet_ = old;
    (void)list;
}

// Rows come back in ascending order, which RemoveRows and the first-row reads in mode 3 rely on.
std::vector<int> TForm4::HighlightedRowsOf(QListWidget* list) const
{
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

// ---- opening ----

bool TForm4::FormShow()
{
    // The style controls are set up even when nothing turns out to be selectable.
    InitStyleControls();
    const SVaxisScalar* e = Entry();
    int grid1 = -1;
    int grid2 = -1;
    // The lookup's result decides: a variable without a selection grid for the horizontal
    // parameter has nothing to pick from.
    if (!store_ || !e || store_->GetGridSelectionIndex(e->variable, HorizontalBit, grid1, grid2) != 0 || grid1 < 0)
        return NothingToSelect();
    Variable = e->variable;
    // A negative second grid means the horizontal parameter has a single selection grid.
    if (!(grid2 < 0 ? OpenOneGrid(grid1, *e) : OpenTwoGrids(grid1, grid2, *e)))
        return false;
    // VariableFormat is the variable's own style, shown for any field the highlighted rows do not
    // override.
    VariableFormat = e->format;
    DisplaySelection();
    Button1->setFocus();
    return true;
}

bool TForm4::NothingToSelect()
{
    UiServices::Instance().ShowMessage(kNothingToSelect);
    return false;
}

// Fails on a lookup error or a negative count. Otherwise values is resized to count default
// entries and, except for an element grid, filled from the store.
bool TForm4::ReadGrid(int grid, int& mask, int& count, int& table, std::vector<RParam>& values) const
{
    if (store_->GetGridInfo(grid, mask, count, table, nullptr) != 0 || count < 0)
        return false;
    values.assign(static_cast<size_t>(count), RParam {});
    if (mask == 16) // an element grid has no values of its own
        return true;
    return store_->GetGridValues(grid, values) == 0;
}

void TForm4::InitStyleControls()
{
    FillGraphColors(ColorBox1);
    ColorBox1->SetItemIndex(-1);
    ColorIndex = -1;
    // The check boxes are created here rather than in the constructor. FormShow calls this once
    // per dialog.
    LineCheck = new TThreeStateCheckBox(this);
    LineCheck->setFixedSize(41, 17);
    styleFields_->addWidget(LineCheck, kLineRow, 0);
    LineCheck->SetStyle(1);
    LineCheck->SetCaption(QStringLiteral("Line"));
    LineCheck->OnClick = [this](TThreeStateCheckBox*) { TSCheckBox1Click(); };
    ComboBox1->SetItemIndex(0);
    LineIndex = 0;
    MarkerCheck = new TThreeStateCheckBox(this);
    MarkerCheck->setFixedSize(60, 17);
    styleFields_->addWidget(MarkerCheck, kMarkerRow, 0);
    MarkerCheck->SetStyle(1);
    MarkerCheck->SetCaption(QStringLiteral("Marker"));
    MarkerCheck->OnClick = [this](TThreeStateCheckBox*) { TSCheckBox2Click(); };
    ComboBox2->SetItemIndex(0);
    MarkerIndex = 0;
    // Mode stays 0 until a grid has been opened.
    Mode = 0;
}

bool TForm4::OpenOneGrid(int grid, const SVaxisScalar& e)
{
    // With a single grid, the second list is hidden and the first allows several values at once.
    Label2->setVisible(false);
    ListBox2->setVisible(false);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);

    int n = 0;
    int table = -1;
    if (!ReadGrid(grid, GridMask, n, table, Values1))
        return NothingToSelect();
    const QString name = SelectionGridName(GridMask);
    // The mode comes from the grid mask: the element bit 16 gives 4, exactly x and y (2|4 = 6)
    // gives 2, anything else gives 1. For example, mask 2 (x alone) opens a value list of x.
    Mode = (GridMask & 16) ? 4 : GridMask == 6 ? 2 : 1;
    setWindowTitle(QStringLiteral("selection of ") + name);
    Label1->setText(name);
    // The picture card serves the point and element modes; the list card serves mode 1.
    CardPanel1->SetActiveCardIndex(Mode == 2 || Mode == 4 ? 1 : 0);
    switch (Mode) {
    case 2:
        OpenPointPicture(grid, n, e);
        return true;
    case 4:
        return OpenElementPicture(table, e);
    default:
        OpenValueList(n, e);
        return true;
    }
}

// Values1 holds the grid's points. If the grid also has elements, their polygons are loaded only
// to draw outlines. When loading fails, the picture simply has no outline.
void TForm4::OpenPointPicture(int grid, int count, const SVaxisScalar& e)
{
    ValueCount1 = count;
    int elements = -1;
    ElementCount = 0;
    Polygons.clear();
    if (store_->HasElement(grid, elements)) {
        int vertexGrid = -1;
        int polygons = 0;
        if (store_->GetElementInfo(elements, vertexGrid, polygons) == 0 && polygons > 0) {
            Polygons.assign(static_cast<size_t>(polygons), SPolygon {});
            if (store_->GetElementValues(elements, Polygons) == 0)
                ElementCount = polygons;
            else
                Polygons.clear();
        }
    }
    // PreparePicture sizes PointState to the grid points before the stored selections are matched
    // against it.
    PreparePicture();
    SelectionList.clear();
    for (const RSelection& s : e.selections) {
        RSelection copy;
        SelectionCopy(&s, &copy);
        // A stored selection counts as on the grid if a point lies within kSamePoint of its x and
        // y. That point is marked 2, already listed, so clicks leave it alone.
        const int p = points_.FindGrid(s.param.value[1], s.param.value[2], kSamePoint);
        if (p >= 0)
            PointState[static_cast<size_t>(p)] = 2;
        // In this mode param.index only records whether the grid match succeeded (1 or 0).
        // Painting skips rows with index 0 or less, but they stay in the list.
        copy.param.index = p >= 0 ? 1 : 0;
        SelectionList.push_back(std::move(copy));
    }
}

// Here the table's vertex grid fills Values1, ValueCount1 counts its vertices and ElementCount its
// polygons. Candidates are elements, not points.
bool TForm4::OpenElementPicture(int table, const SVaxisScalar& e)
{
    int vertexGrid = -1;
    int count = 0;
    int mask = 0;
    int points = 0;
    int unused = -1;
    if (store_->GetElementInfo(table, vertexGrid, count) != 0 || count < 0)
        return NothingToSelect();
    Polygons.assign(static_cast<size_t>(count), SPolygon {});
    if (store_->GetElementValues(table, Polygons) != 0)
        return NothingToSelect();
    ElementCount = count;
    if (!ReadGrid(vertexGrid, mask, points, unused, Values1))
        return NothingToSelect();
    ValueCount1 = points;
    PreparePicture();
    SelectionList.clear();
    for (const RSelection& s : e.selections) {
        // A stored selection whose x and y lie in no element is left out of SelectionList, so OK
        // writes the list back without it.
        const int cell = FindCell(s.param.value[1], s.param.value[2]);
        if (cell < 0)
            continue;
        RSelection copy;
        SelectionCopy(&s, &copy);
        copy.param.index = cell; // the element found, whatever index was stored
        PointState[static_cast<size_t>(cell)] = 2;
        SelectionList.push_back(std::move(copy));
    }
    return true;
}

void TForm4::OpenValueList(int count, const SVaxisScalar& e)
{
    // Component is the index into each value's three numbers for the grid's parameter, used for
    // both display and sorted searches.
    Component = ComponentOfMask(GridMask);
    ValueCount1 = count;
    SetListQuietly(ListBox1, [&] {
        ListBox1->clear();
        for (const RParam& v : Values1)
            ListBox1->addItem(QFormatC("%.8g", v.value[Component]));
    });
    // No value is highlighted yet, so this disables the Select button.
    ListBox1Click();
    CopySelections(e);
    // The bisection searches assume ascending values.
    SortByComponent(SelectionList, Component);
}

bool TForm4::OpenTwoGrids(int grid1, int grid2, const SVaxisScalar& e)
{
    // Mode 3 picks one value from each list and stores them as a pair, so both lists allow a
    // single highlight.
    Mode = 3;
    CardPanel1->SetActiveCardIndex(0);
    Label2->setVisible(true);
    ListBox2->setVisible(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox2->setSelectionMode(QAbstractItemView::SingleSelection);
    int mask1 = 0, mask2 = 0, n1 = 0, n2 = 0, t1 = -1, t2 = -1;
    if (!ReadGrid(grid1, mask1, n1, t1, Values1) || !ReadGrid(grid2, mask2, n2, t2, Values2))
        return NothingToSelect();
    // Only the first grid's mask is kept in GridMask.
    GridMask = mask1;
    // Masks 1, 2 and 4 are named t, x and y; any other mask gets an empty name.
    const auto name = [](int mask) {
        return mask == 2 ? QStringLiteral("x")
            : mask == 1  ? QStringLiteral("t")
            : mask == 4  ? QStringLiteral("y")
                         : QString();
    };
    Component1 = ComponentOfMask(mask1);
    Component2 = ComponentOfMask(mask2);
    Label1->setText(QStringLiteral("(") + name(mask1) + QStringLiteral(")"));
    Label2->setText(QStringLiteral("(") + name(mask2) + QStringLiteral(")"));
    setWindowTitle(
        QStringLiteral("selection of (") + name(mask1) + QStringLiteral(",") + name(mask2) + QStringLiteral(")"));
    ValueCount1 = n1;
    ValueCount2 = n2;
    SetListQuietly(ListBox1, [&] {
        ListBox1->clear();
        for (const RParam& v : Values1)
            ListBox1->addItem(QFormatC("%.8g", v.value[Component1]));
    });
    ListBox1Click();
    SetListQuietly(ListBox2, [&] {
        ListBox2->clear();
        for (const RParam& v : Values2)
            ListBox2->addItem(QFormatC("%.8g", v.value[Component2]));
    });
    // Called again after the second list is filled, so the Select button reflects both lists.
    ListBox1Click();
    CopySelections(e);
    return true;
}

void TForm4::CopySelections(const SVaxisScalar& e)
{
    SelectionList.clear();
    for (const RSelection& s : e.selections) {
        RSelection copy;
        SelectionCopy(&s, &copy);
        SelectionList.push_back(std::move(copy));
    }
}

// ---- selection list ----

void TForm4::DisplaySelection()
{
    // After a rebuild no row is highlighted. Highlighted is cleared and ListBox3Click re-reads the
    // empty highlight, which disables the style fields and Remove.
    SetListQuietly(ListBox3, [&] {
        ListBox3->clear();
        QStringList rows;
        rows.reserve(static_cast<qsizetype>(SelectionList.size()));
        for (const RSelection& s : SelectionList) {
            const double* v = s.param.value;
            // Mode 1 shows the single component, mode 3 the pair of components, and the picture
            // modes the x and y values (value[1], value[2]).
            if (Mode == 1)
                rows << QFormatC("%.8g", v[Component]);
            else if (Mode == 3)
                rows << QFormatC("(%.6g,%.6g)", v[Component1], v[Component2]);
            else
                rows << QFormatC("(%.6g,%.6g)", v[1], v[2]);
        }
        ListBox3->addItems(rows);
    });
    Highlighted.clear();
    ListBox3Click();
}

void TForm4::DisplaySelectionStyle()
{
    DisplaySelectionStyleColor();
    DisplaySelectionStyleLine();
    DisplaySelectionStyleMarker();
    DisplaySelectionStyleMarkInterval();
    DisplaySelectionStyleLabelPosition();
    DisplaySelectionStyleLabel();
    SpeedButton1->setEnabled(!Highlighted.empty());
}

void TForm4::ListBox3Click()
{
    Highlighted = HighlightedRowsOf(ListBox3);
    DisplaySelectionStyle();
    // Element states: 0 free, 1 picked, 2 listed, 3 listed and highlighted. Every listed element
    // is first reset to 2 so that rows no longer highlighted lose the 3.
    if (Mode == 4) {
        for (const RSelection& s : SelectionList)
            if (cells_.Usable(s.param.index))
                PointState[static_cast<size_t>(s.param.index)] = 2;
        for (int row : Highlighted) {
            const int e = SelectionList[static_cast<size_t>(row)].param.index;
            if (cells_.Usable(e))
                PointState[static_cast<size_t>(e)] = 3;
        }
    }
    // The picture is repainted only when its card is the one shown.
    if (CardPanel1->ActiveCardIndex() == 1)
        RepaintPicture();
}

void TForm4::ListBox1Click()
{
    // A pair in mode 3 needs a value highlighted in both lists.
    if (Mode == 3)
        SpeedButton2->setEnabled(!ListBox1->selectedItems().isEmpty() && !ListBox2->selectedItems().isEmpty());
    else
        SpeedButton2->setEnabled(!ListBox1->selectedItems().isEmpty());
}

void TForm4::SpeedButton2Click()
{
    // Each highlighted value is tried in turn. Duplicates are skipped and reported with one
    // message at the end.
    if (Mode == 1) {
        bool refused = false;
        for (int row : HighlightedRowsOf(ListBox1))
            if (InsertSelectedParameter(Values1[static_cast<size_t>(row)].value) != 0)
                refused = true;
        if (refused)
            UiServices::Instance().ShowMessage(
                QStringLiteral("Some selected values already exist in the Selection List.\nThey were ignored."));
    } else if (Mode == 3) {
        const std::vector<int> first = HighlightedRowsOf(ListBox1);
        const std::vector<int> second = HighlightedRowsOf(ListBox2);
        if (!first.empty() && !second.empty()) {
            // Components the pair does not use stay -1. v is indexed by component, so
            // v[Component1] and v[Component2] carry the two chosen values.
            double v[3] = {-1.0, -1.0, -1.0};
            // With single selection, only the first highlighted row of each list counts.
            v[Component1] = Values1[static_cast<size_t>(first[0])].value[Component1];
            v[Component2] = Values2[static_cast<size_t>(second[0])].value[Component2];
            if (InsertSelectedParameter(v) != 0)
                UiServices::Instance().ShowMessage(
                    QStringLiteral("Selected value already exists in the Selection List.\nThat was ignored."));
        }
    }
    DisplaySelection();
}

// Three searches over SelectionList: by one component on sorted rows (mode 1), over the components
// in GridMask (mode 2), and by the pair of components (mode 3). Each returns 1 when a row matches
// within the tolerance and 0 otherwise, with position set for InsertNewSelection.
int TForm4::FindValueInSelParam(double value, double tolerance, int& position) const
{
    return FindValueSorted(SelectionList, Component, value, tolerance, position) ? 1 : 0;
}

int TForm4::FindValueInSelParam(const double* values, double tolerance, int& position) const
{
    return FindValueMasked(SelectionList, GridMask, values, tolerance, position) ? 1 : 0;
}

int TForm4::FindValueInSelParam(double first, double second, double tolerance, int& position) const
{
    return FindValuePair(SelectionList, Component1, Component2, first, second, tolerance, position) ? 1 : 0;
}

// Returns 1 and changes nothing when a row within kSelectionTolerance already exists. Otherwise
// the row is inserted at the position the search found, which keeps mode 1 in ascending order.
int TForm4::InsertSelectedParameter(const double* values)
{
    int position = 0;
    int found = 0;
    if (Mode == 1)
        found = FindValueInSelParam(values[Component], kSelectionTolerance, position);
    else if (Mode == 2)
        found = FindValueInSelParam(values, kSelectionTolerance, position);
    else
        found = FindValueInSelParam(values[Component1], values[Component2], kSelectionTolerance, position);
    if (found)
        return 1;
    InsertNewSelection(SelectionList, position, values);
    return 0;
}

namespace {

// The selection stores the element's centroid. Vertex numbers are 1-based into points. For
// example, vertices (0,0), (2,0) and (1,3) give x = 1, y = 1.
RSelection ElementSelection(int element, const SPolygon& p, const std::vector<RParam>& points)
{
    RSelection s;
    double x = 0;
    double y = 0;
    for (int k = 0; k < p.vertexCount; ++k) {
        const RParam& v = points[static_cast<size_t>(p.vertices[k] - 1)];
        // Dividing each term by the vertex count sums straight to the average.
        x += v.value[1] / p.vertexCount;
        y += v.value[2] / p.vertexCount;
    }
    s.param.value[0] = -1.0;
    s.param.value[1] = x;
    s.param.value[2] = y;
    s.param.index = element;
    return s;
}

} // namespace

// An element already listed, or one the cell index cannot use, is refused with 1. New elements are
// appended, because mode 4 keeps no order.
int TForm4::InsertSelectedParameter(int element)
{
    for (const RSelection& s : SelectionList)
        if (s.param.index == element)
            return 1;
    if (!cells_.Usable(element))
        return 1;
    SelectionList.push_back(ElementSelection(element, Polygons[static_cast<size_t>(element)], Values1));
    return 0;
}

// Finds the picture candidate a list row stands for. Mode 4 uses the stored element if usable,
// otherwise the element containing the centroid. Mode 2 uses the grid point within kSamePoint.
// Other modes have no candidate (-1).
int TForm4::CandidateOfSelection(const RSelection& s) const
{
    if (Mode == 4)
        return cells_.Usable(s.param.index) ? s.param.index : FindCell(s.param.value[1], s.param.value[2]);
    if (Mode == 2)
        return FindGrid(s.param.value[1], s.param.value[2], kSamePoint);
    return -1;
}

void TForm4::SpeedButton1Click()
{
    // Before the rows go, their candidates return to state 0 so that they can be picked again.
    if (Mode == 2 || Mode == 4) {
        for (int row : Highlighted) {
            const int k = CandidateOfSelection(SelectionList[static_cast<size_t>(row)]);
            if (k >= 0 && k < static_cast<int>(PointState.size()))
                PointState[static_cast<size_t>(k)] = 0;
        }
    }
    // RemoveRows receives the highlighted rows in ascending order, as HighlightedRowsOf builds
    // them.
    RemoveRows(SelectionList, Highlighted);
    DisplaySelection();
    if (CardPanel1->ActiveCardIndex() == 1)
        RepaintPicture();
}

void TForm4::Button1Click()
{
    // With no valid entry, nothing is written, but the dialog still closes as accepted.
    if (SVaxisScalar* e = Entry()) {
        const int n = static_cast<int>(SelectionList.size());
        DynamicArray<RSelection> selections(n);
        // Each row is copied into a fresh array with SelectionCopy, and only then is the array
        // assigned to the entry.
        for (int i = 0; i < n; ++i)
            SelectionCopy(&SelectionList[static_cast<size_t>(i)], &selections[i]);
        e->selections = selections;
        e->selectionCount = n;
    }
    // FormClose runs before accept. A later closeEvent then finds closed_ set and does nothing.
    FormClose();
    accept();
}

void TForm4::Button2Click()
{
    FormClose();
    reject();
}

void TForm4::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

// closed_ makes this run once, whichever of OK, Cancel or the close box comes first. The resize
// filter also tests closed_ so it never rebuilds a canvas from freed buffers.
void TForm4::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    Values1.clear();
    Values2.clear();
    Polygons.clear();
    PointState.clear();
    pickedAt_.clear();
    Picked.clear();
    Outline = QImage();
    // The spatial indexes are replaced by empty ones, dropping whatever they built over the point
    // and polygon buffers freed above.
    cells_ = TElementIndex();
    points_ = TPointIndex();
}

// ---- picture ----

void TForm4::PreparePicture()
{
    // Candidates are elements in mode 4 and grid points otherwise. All start free (0) and not
    // picked (-1).
    const size_t candidates = static_cast<size_t>(Mode == 4 ? ElementCount : ValueCount1);
    PointState.assign(candidates, 0);
    pickedAt_.assign(candidates, -1);
    // Before the dialog shows, no layout has placed the box yet: place the dialog, the card
    // panel and the card in turn, so that the picture starts near its size. Showing places
    // them for good, and the box's resize sizes the picture again.
    layout()->setGeometry(rect());
    CardPanel1->layout()->setGeometry(CardPanel1->contentsRect());
    Card2->layout()->setGeometry(Card2->rect());
    const QSize client = PictureClientSize();
    // The mapping starts at the box's current client size with a 6% margin, and its extents grow
    // over every point's x (value[1]) and y (value[2]).
    Coord = std::make_unique<RCoord>(client.width(), client.height());
    Coord->margin = 0.06;
    for (const RParam& p : Values1) {
        Coord->xMin = std::min(Coord->xMin, p.value[1]);
        Coord->xMax = std::max(Coord->xMax, p.value[1]);
        Coord->yMin = std::min(Coord->yMin, p.value[2]);
        Coord->yMax = std::max(Coord->yMax, p.value[2]);
    }
    // Both indexes are built over Values1. In mode 2 without elements, ElementCount is 0 and the
    // cell index gets no polygons.
    points_.Build(Values1.data(), ValueCount1);
    cells_.Build(Values1.data(), ValueCount1, Polygons.data(), ElementCount);
    CreateElementCanvas();
    Picked.clear();
    // Add stays disabled until something is picked.
    SpeedButton3->setEnabled(false);
}

namespace {

// Vertex numbers are 1-based, as in ElementSelection.
QPolygon PixelPolygon(const RCoord& c, const SPolygon& p, const std::vector<RParam>& points)
{
    QPolygon polygon;
    for (int k = 0; k < p.vertexCount; ++k) {
        const RParam& v = points[static_cast<size_t>(p.vertices[k] - 1)];
        polygon << QPoint(c.calcPX(v.value[1]), c.calcPY(v.value[2]));
    }
    return polygon;
}

} // namespace

void TForm4::CreateElementCanvas()
{
    if (!Coord)
        return;
    const QSize client = PictureClientSize();
    // The zoomed size is the client size times the factor, truncated. For example, 180×300 at
    // factor 2 gives a 360×600 box, and the scroll area scrolls the rest.
    const double z = ZoomFactors[std::clamp(ComboBox4->currentIndex(), 0, 6)];
    Coord->width = static_cast<int>(std::trunc(client.width() * z));
    Coord->height = static_cast<int>(std::trunc(client.height() * z));
    PaintBox1->resize(Coord->width, Coord->height);
    Coord->calcScaleData();
    // Outlines are drawn into an image only for a point picture that has elements, once per size.
    // Paint then copies just the exposed part instead of drawing every polygon.
    Outline = QImage();
    if (Mode == 2 && ElementCount > 0) {
        Outline = QImage(Coord->width, Coord->height, QImage::Format_RGB32);
        Outline.fill(Qt::white);
        QPainter painter(&Outline);
        painter.setPen(QPen(kOutlineGrey, 1));
        painter.setBrush(kOutlineGrey);
        for (int e = 0; e < ElementCount; ++e)
            if (cells_.Usable(e))
                painter.drawPolygon(PixelPolygon(*Coord, Polygons[static_cast<size_t>(e)], Values1));
    }
}

QSize TForm4::PictureClientSize() const
{
    // The frame is subtracted on both sides, and a negative result is clamped to 0.
    const int frame = 2 * ScrollBox1->frameWidth();
    return QSize(std::max(0, ScrollBox1->width() - frame), std::max(0, ScrollBox1->height() - frame));
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    // Coord exists only after PreparePicture, so resizes before a picture mode opens, or after
    // FormClose, are ignored.
    if (watched == ScrollBox1 && event->type() == QEvent::Resize && Coord && !closed_) {
        CreateElementCanvas();
        RepaintPicture();
    }
    return QDialog::eventFilter(watched, event);
}

void TForm4::ComboBox4Click()
{
    CreateElementCanvas();
    RepaintPicture();
}

void TForm4::RepaintPicture() { PaintBox1->update(); }

int TForm4::FindCell(double x, double y) const { return cells_.FindCell(x, y); }

int TForm4::FindCellOnClick(int px, int py) const
{
    if (!Coord)
        return -1;
    return FindCell(Coord->calcX(px), Coord->calcY(py));
}

int TForm4::FindGrid(double x, double y, double r) const { return points_.FindGrid(x, y, r); }

int TForm4::FindGridOnClick(int px, int py) const
{
    if (!Coord)
        return -1;
    // calcX(1) - calcX(0) is the width of one pixel in data units, so r is three pixels. For
    // example, at 0.01 units per pixel, r is 0.03. The same r is used for y.
    const double r = 3 * (Coord->calcX(1) - Coord->calcX(0));
    return FindGrid(Coord->calcX(px), Coord->calcY(py), r);
}

void TForm4::PaintBox1Paint(QPainter& painter, const QRect& visible)
{
    if (Coord && (Mode == 2 || Mode == 4)) {
        const RCoord& c = *Coord;
        // The exposed rectangle, padded by 8 pixels for circle radii, becomes a data window. The
        // bottom pixel maps to the lower y, so y0 ≤ y1.
        const double x0 = c.calcX(visible.left() - 8);
        const double x1 = c.calcX(visible.right() + 8);
        const double y0 = c.calcY(visible.bottom() + 8);
        const double y1 = c.calcY(visible.top() - 8);
        // One flag per list row, so the loops below can colour highlighted selections red.
        std::vector<char> highlighted(SelectionList.size(), 0);
        for (int row : Highlighted)
            highlighted[static_cast<size_t>(row)] = 1;
        const auto circle = [&](double x, double y, int r) {
            const int px = c.calcPX(x);
            const int py = c.calcPY(y);
            painter.drawEllipse(QRect(QPoint(px - r, py - r), QPoint(px + r, py + r)));
        };
        const auto seen = [&](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
        if (Mode == 2) {
            // Only the exposed part of the outline image is copied, at the same place.
            if (!Outline.isNull())
                painter.drawImage(visible.topLeft(), Outline, visible);
            painter.setPen(QPen(kSilver, 1));
            painter.setBrush(Qt::NoBrush);
            // Only points inside the padded window are drawn.
            for (int i : points_.Visible(x0, y0, x1, y1))
                circle(Values1[static_cast<size_t>(i)].value[1], Values1[static_cast<size_t>(i)].value[2], 2);
            painter.setPen(QPen(Qt::black, 1));
            for (size_t k = 0; k < SelectionList.size(); ++k) {
                const RParam& p = SelectionList[k].param;
                // Rows whose index is 0 or less are skipped; OpenPointPicture gives that value to
                // stored selections that matched no grid point.
                if (p.index <= 0 || !seen(p.value[1], p.value[2]))
                    continue;
                painter.setBrush(highlighted[k] ? QColor(Qt::red) : kSkyBlue);
                circle(p.value[1], p.value[2], 3);
            }
            // Picks not yet added get a lime ring, drawn last so they stay visible over listed
            // points.
            painter.setPen(QPen(kLime, 2));
            painter.setBrush(Qt::NoBrush);
            for (int k : Picked)
                circle(Values1[static_cast<size_t>(k)].value[1], Values1[static_cast<size_t>(k)].value[2], 3);
        } else {
            const auto polygon = [&](int e) { return PixelPolygon(c, Polygons[static_cast<size_t>(e)], Values1); };
            painter.setPen(QPen(kSilver, 1));
            painter.setBrush(Qt::NoBrush);
            for (int e : cells_.Visible(x0, y0, x1, y1))
                painter.drawPolygon(polygon(e));
            painter.setPen(QPen(Qt::black, 1));
            for (size_t k = 0; k < SelectionList.size(); ++k) {
                const int e = SelectionList[k].param.index;
                if (!cells_.Usable(e))
                    continue;
                const QPolygon shape = polygon(e);
                // A listed element is drawn only if its pixel bounding box meets the exposed
                // rectangle.
                if (!shape.boundingRect().intersects(visible))
                    continue;
                painter.setBrush(highlighted[k] ? QColor(Qt::red) : kSkyBlue);
                painter.drawPolygon(shape);
            }
            painter.setPen(QPen(kLime, 2));
            painter.setBrush(Qt::NoBrush);
            for (int e : Picked)
                painter.drawPolygon(polygon(e));
        }
    }
    // Add follows the pick list on every paint.
    SpeedButton3->setEnabled(!Picked.empty());
}

// Picked is unordered; pickedAt_ holds each candidate's slot, so removal moves the last entry into
// the gap. For example, with [5,9,2], removing 9 gives slot 1 to 2 and leaves [5,2]. The -1 is
// written last so that it stays even when the candidate removed is itself the last entry.
void TForm4::SetPicked(int candidate, bool picked)
{
    const size_t k = static_cast<size_t>(candidate);
    if (picked) {
        PointState[k] = 1;
        pickedAt_[k] = static_cast<int>(Picked.size());
        Picked.push_back(candidate);
        return;
    }
    PointState[k] = 0;
    const int at = pickedAt_[k];
    const int last = Picked.back();
    Picked[static_cast<size_t>(at)] = last;
    pickedAt_[static_cast<size_t>(last)] = at;
    Picked.pop_back();
    pickedAt_[k] = -1;
}

void TForm4::PaintBox1MouseUp(int x, int y)
{
    // A click finds an element in mode 4 and a grid point within three pixels otherwise. Only the
    // picture modes show this box.
    const int k = Mode == 4 ? FindCellOnClick(x, y) : FindGridOnClick(x, y);
    // Only free (0) and picked (1) candidates toggle. Listed ones (2 or 3) ignore clicks and leave
    // the list through Remove.
    if (k >= 0 && k < static_cast<int>(PointState.size())) {
        if (PointState[static_cast<size_t>(k)] == 0)
            SetPicked(k, true);
        else if (PointState[static_cast<size_t>(k)] == 1)
            SetPicked(k, false);
    }
    RepaintPicture();
    SpeedButton3->setEnabled(!Picked.empty());
}

void TForm4::SpeedButton3Click()
{
    // listed also collects the elements added in this loop, so an element never goes in twice.
    // Every picked element ends up in state 2, listed, whether it was added or already there.
    if (Mode == 4) {
        std::unordered_set<int> listed;
        for (const RSelection& s : SelectionList)
            listed.insert(s.param.index);
        for (int e : Picked) {
            if (listed.insert(e).second && cells_.Usable(e))
                SelectionList.push_back(ElementSelection(e, Polygons[static_cast<size_t>(e)], Values1));
            PointState[static_cast<size_t>(e)] = 2;
            pickedAt_[static_cast<size_t>(e)] = -1;
        }
    } else if (Mode == 2) {
        // Entries by x, so that each pick is compared with its near neighbours only.
        std::multimap<double, int> byX;
        // Rows with a finite x are indexed by x, so each pick compares only with rows whose x is
        // within the tolerance.
        for (size_t row = 0; row < SelectionList.size(); ++row)
            if (std::isfinite(SelectionList[row].param.value[1]))
                byX.emplace(SelectionList[row].param.value[1], static_cast<int>(row));
        for (int k : Picked) {
            const double* v = Values1[static_cast<size_t>(k)].value;
            bool found = false;
            // The x-window search applies only when the mask includes x. Each candidate row must
            // then agree within the tolerance on every component the mask names; with mask 6, that
            // is components 1 and 2.
            if (std::isfinite(v[1]) && (GridMask & 2)) {
                for (auto it = byX.lower_bound(v[1] - kSelectionTolerance);
                     it != byX.end() && it->first <= v[1] + kSelectionTolerance && !found; ++it) {
                    const double* e = SelectionList[static_cast<size_t>(it->second)].param.value;
                    found = true;
                    // The comparison is written negated, so a NaN difference counts as not equal.
                    for (int c = 0; c < 3; ++c)
                        if ((GridMask & (1 << c)) && !(std::fabs(v[c] - e[c]) <= kSelectionTolerance))
                            found = false;
                }
            } else {
                // Without x in the mask, or with a non-finite x, the general masked search over
                // all rows is used.
                int position = 0;
                found = FindValueInSelParam(v, kSelectionTolerance, position) != 0;
            }
            if (!found) {
                // New rows are appended and also entered into byX, so later picks in the same
                // batch are checked against them.
                InsertNewSelection(SelectionList, static_cast<int>(SelectionList.size()), v);
                if (std::isfinite(v[1]))
                    byX.emplace(v[1], static_cast<int>(SelectionList.size()) - 1);
            }
            PointState[static_cast<size_t>(k)] = 2;
            pickedAt_[static_cast<size_t>(k)] = -1;
        }
    }
    Picked.clear();
    SpeedButton3->setEnabled(false);
    DisplaySelection();
    RepaintPicture();
}

// ---- style fields ----

void TForm4::ForHighlighted(const std::function<void(SLineFormat&)>& change)
{
    // Does nothing when no row is highlighted.
    for (int row : Highlighted)
        change(SelectionList[static_cast<size_t>(row)].format);
}

void TForm4::DisplaySelectionStyleColor()
{
    ColorOverridden = false;
    if (!Highlighted.empty()) {
        // kNotOverridden means the rows inherit and the variable's colour is shown. Any other
        // value counts as an override, and a negative one shows no item.
        const int c = CommonColor(SelectionList, Highlighted);
        int index = VariableFormat.color;
        if (c != kNotOverridden) {
            index = c >= 0 ? c : -1;
            ColorOverridden = true;
        }
        ColorBox1->SetItemIndex(index);
    }
    // ColorIndex records what the box shows, so ChooseStyle can ignore a choice of the same item.
    ColorIndex = ColorBox1->ItemIndex();
    Label6->setVisible(ColorOverridden);
    Label4->setEnabled(!Highlighted.empty());
    ColorBox1->setEnabled(!Highlighted.empty());
    // The line and marker lists draw with the colour box's colour, so they are repainted after it
    // changes.
    ComboBox1->update();
    ComboBox2->update();
}

void TForm4::ShowLineOrMarker(bool line)
{
    TThreeStateCheckBox* box = line ? LineCheck : MarkerCheck;
    TOwnerDrawComboBox* list = line ? static_cast<TOwnerDrawComboBox*>(ComboBox1) : ComboBox2;
    bool& overridden = line ? LineOverridden : MarkerOverridden;
    overridden = false;
    if (!Highlighted.empty()) {
        // Updating is raised here so that the check-box and list changes below do not pass
        // TickLineOrMarker's Updating test and get written back.
        TUpdatingScope updating(Updating);
        const int s = line ? CommonLineStyle(SelectionList, Highlighted) : CommonMarker(SelectionList, Highlighted);
        const int inherited = line ? VariableFormat.lineStyle : VariableFormat.marker;
        // When the rows inherit, the box is ticked if the inherited style is set (0 or more).
        // Mixed rows show the grey state -1 and an empty list. A common value shows as ticked with
        // that item, or unticked when negative.
        if (s == kNotOverridden) {
            box->SetState(inherited >= 0 ? 1 : 0);
            if (box->State() != 0)
                list->SetItemIndex(inherited);
        } else if (s == kMixedInt) {
            box->SetState(-1);
            list->SetItemIndex(-1);
            overridden = true;
        } else {
            box->SetState(s >= 0 ? 1 : 0);
            if (box->State() != 0)
                list->SetItemIndex(s);
            overridden = true;
        }
    }
    (line ? LineIndex : MarkerIndex) = list->ItemIndex();
    (line ? Label7 : Label8)->setVisible(overridden);
    // The check box works only with rows highlighted, and the list only while the box is ticked.
    box->SetCheckable(!Highlighted.empty());
    list->setEnabled(box->Checkable() && box->State() == 1);
}

void TForm4::DisplaySelectionStyleLine() { ShowLineOrMarker(true); }

void TForm4::DisplaySelectionStyleMarker()
{
    ShowLineOrMarker(false);
    // The interval edit is enabled with the marker list, since it only matters for markers.
    LabeledEdit1->setEnabled(ComboBox2->isEnabled());
}

void TForm4::DisplaySelectionStyleMarkInterval()
{
    IntervalOverridden = false;
    if (!Highlighted.empty()) {
        TUpdatingScope updating(Updating);
        const int v = CommonMarkerInterval(SelectionList, Highlighted);
        // As with the styles: inherited rows show the variable's interval, mixed rows an empty
        // edit, and a common value that value. The last two count as overrides.
        if (v == kNotOverridden) {
            LabeledEdit1->SetText(QString::number(VariableFormat.markerInterval));
        } else if (v == kMixedInt) {
            LabeledEdit1->SetText(QString());
            IntervalOverridden = true;
        } else {
            LabeledEdit1->SetText(QString::number(v));
            IntervalOverridden = true;
        }
    }
    Label9->setVisible(IntervalOverridden);
}

void TForm4::DisplaySelectionStyleLabelPosition()
{
    const bool rows = !Highlighted.empty();
    if (rows) {
        const int m = CommonLabelMode(SelectionList, Highlighted);
        const double p = CommonLabelPosition(SelectionList, Highlighted);
        // Mixed modes leave no row chosen. A negative common position shows the mixed placeholder
        // instead of a number.
        if (m == kMixedInt) {
            ComboBox3->setCurrentIndex(-1);
        } else {
            ComboBox3->setCurrentIndex(m >= 0 && m < ComboBox3->count() ? m : -1);
            if (ComboBox3->currentIndex() == 1) {
                TUpdatingScope updating(Updating);
                Edit1->setText(p < 0 ? kMixedText : FloatToStr(p));
            }
        }
    }
    Label5->setEnabled(rows);
    ComboBox3->setEnabled(rows);
    Edit1->setEnabled(ComboBox3->isEnabled());
    // The position edit appears only for "Above line".
    Edit1->setVisible(ComboBox3->currentIndex() == 1);
}

void TForm4::DisplaySelectionStyleLabel()
{
    if (!Highlighted.empty()) {
        TUpdatingScope updating(Updating);
        LabeledEdit2->SetText(CommonLabel(SelectionList, Highlighted));
    }
    LabeledEdit2->setEnabled(!Highlighted.empty());
}

// A choice equal to the item shown (shown) changes nothing. Otherwise the member pointer writes
// index into each highlighted row's format and the given display refresh runs. For example,
// choosing colour 3 while ColorIndex is 3 writes nothing.
void TForm4::ChooseStyle(int index, int& shown, int SLineFormat::*field, void (TForm4::*display)())
{
    if (index == shown)
        return;
    ForHighlighted([index, field](SLineFormat& f) { f.*field = index; });
    shown = index;
    (this->*display)();
}

void TForm4::ColorBox1Click()
{
    ChooseStyle(ColorBox1->ItemIndex(), ColorIndex, &SLineFormat::color, &TForm4::DisplaySelectionStyleColor);
}

void TForm4::ComboBox1Click()
{
    // An empty choice (-1) is ignored; only ticking the check box can clear a style.
    if (const int index = ComboBox1->ItemIndex(); index >= 0)
        ChooseStyle(index, LineIndex, &SLineFormat::lineStyle, &TForm4::DisplaySelectionStyleLine);
}

void TForm4::ComboBox2Click()
{
    if (const int index = ComboBox2->ItemIndex(); index >= 0)
        ChooseStyle(index, MarkerIndex, &SLineFormat::marker, &TForm4::DisplaySelectionStyleMarker);
}

void TForm4::TickLineOrMarker(bool line)
{
    if (Updating)
        return;
    TThreeStateCheckBox* box = line ? LineCheck : MarkerCheck;
    TOwnerDrawComboBox* list = line ? static_cast<TOwnerDrawComboBox*>(ComboBox1) : ComboBox2;
    // Ticking stores the first item (0) in every highlighted row, and unticking stores -1.
    const bool on = box->State() == 1;
    list->setEnabled(on);
    if (!line)
        LabeledEdit1->setEnabled(on);
    list->SetItemIndex(on ? 0 : -1);
    const int index = list->ItemIndex();
    if (line) {
        ForHighlighted([index](SLineFormat& f) { f.lineStyle = index; });
        LineIndex = index;
        DisplaySelectionStyleLine();
    } else {
        ForHighlighted([index](SLineFormat& f) { f.marker = index; });
        MarkerIndex = index;
        DisplaySelectionStyleMarker();
    }
    // A curve keeps at least its line or its markers.
    if (LineCheck->State() == 0 && MarkerCheck->State() == 0)
        (line ? MarkerCheck : LineCheck)->SetState(1);
}

void TForm4::TSCheckBox1Click() { TickLineOrMarker(true); }

void TForm4::TSCheckBox2Click() { TickLineOrMarker(false); }

void TForm4::LabeledEdit1Change()
{
    if (Updating)
        return;
    // A text that is not a whole number goes to the exception box and changes nothing.
    RunHandler([this] {
        // The text is parsed inside RunHandler, so a failed parse leaves the rows as they were.
        // Zero or a negative result is stored as 1.
        int n = StrToInt(LabeledEdit1->Text());
        if (n <= 0)
            n = 1;
        ForHighlighted([n](SLineFormat& f) { f.markerInterval = n; });
        DisplaySelectionStyleMarkInterval();
    });
}

void TForm4::ComboBox3Click()
{
    // The index may be -1 when mixed rows left no row chosen, and that value is stored as well.
    const int index = ComboBox3->currentIndex();
    ForHighlighted([index](SLineFormat& f) { f.labelMode = index; });
    DisplaySelectionStyleLabelPosition();
}

void TForm4::Edit1Change()
{
    // Only typing stores: showing a stored position, even one outside [0, 1], changes nothing.
    if (Updating)
        return;
    const QString text = Edit1->text();
    if (text == kMixedText)
        return;
    // A text that does not parse, or lies outside [0, 1], stores 0.5. For example, "1.5" stores
    // 0.5.
    double p = 0.5;
    if (!TryStrToFloat(text, p) || p < 0 || p > 1)
        p = 0.5;
    ForHighlighted([p](SLineFormat& f) { f.labelPosition = p; });
}

void TForm4::LabeledEdit2Change()
{
    if (Updating)
        return;
    const QString text = LabeledEdit2->Text();
    // The mixed placeholder itself is never stored as a label.
    if (text == kMixedText)
        return;
    ForHighlighted([&text](SLineFormat& f) { f.label = text; });
}

void TForm4::OverrideMouseUp(int field, Qt::MouseButton button, Qt::KeyboardModifiers keys)
{
    // Only a right click or a Ctrl+left click resets a field.
    if (!(button == Qt::RightButton || (button == Qt::LeftButton && (keys & Qt::ControlModifier))))
        return;
    switch (field) {
    case 0:
        // kNotOverridden returns the highlighted rows to the variable's own value, and the refresh
        // then hides the mark.
        ForHighlighted([](SLineFormat& f) { f.color = kNotOverridden; });
        DisplaySelectionStyleColor();
        break;
    case 1:
        ForHighlighted([](SLineFormat& f) { f.lineStyle = kNotOverridden; });
        DisplaySelectionStyleLine();
        break;
    case 2:
        ForHighlighted([](SLineFormat& f) { f.marker = kNotOverridden; });
        DisplaySelectionStyleMarker();
        break;
    default:
        ForHighlighted([](SLineFormat& f) { f.markerInterval = kNotOverridden; });
        DisplaySelectionStyleMarkInterval();
        break;
    }
}

// HorizontalBit must be set before FormShow reads it. FormShow runs before exec, so a variable
// with nothing to pick shows only the message and never the dialog.
void ShowSelectionEditor(QWidget* owner, RKorvaDataLoader* store, DynamicArray<RFrameSetting>& working,
    int currentFrame, int currentScalar, int horizontalBit)
{
    TScopedDialog<TForm4> dialog(std::in_place, owner, store, working, currentFrame, currentScalar);
    dialog->HorizontalBit = horizontalBit;
    if (dialog->FormShow())
        dialog.Exec();
}

} // namespace korva
