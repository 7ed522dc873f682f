/*
 * Drives the selection editor TForm4 through the working copy that Editor builds: one normal frame
 * whose only vertical holds the given selections. The tests cover each kind of candidate: a single
 * value list, two lists giving pairs, an element picture and a coupled-grid picture. They check
 * listing, sorted insertion, refusal of duplicates, removal, and write-back on OK but not on
 * Cancel. They also check picking in the pictures, the layout, and the per-selection style
 * controls, which show inherited values, mixed values and overrides. FormShow must succeed before
 * any control is used, and it returns false when the variable has no candidates.
 */
#include "dialogs/ui/CurveStyleLists.h"
#include "dialogs/ui/TForm4.h"
#include "dialogs/ui/TThreeStateCheckBox.h"
#include "support/DialogLayout.h"
#include "support/ListClicks.h"
#include "support/ScriptedUiServices.h"
#include "tests/dialogs/DialogTestStores.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korva {
namespace {

using test::StoreCoupled;
using test::StoreElements;
using test::StoreTX;
using test::StoreTXY;

// value[0] holds t, value[1] x and value[2] y. The tests pass -1 for coordinates the candidates do
// not use.
RSelection Sel(double t, double x, double y, int index = -1)
{
    RSelection s;
    s.param.value[0] = t;
    s.param.value[1] = x;
    s.param.value[2] = y;
    s.param.index = index;
    return s;
}

// A working copy with one normal frame over t whose only vertical holds `selections`.
struct Editor {
    std::unique_ptr<RKorvaDataLoader> store;
    DynamicArray<RFrameSetting> working {1};
    ScriptedUiServices ui;
    std::unique_ptr<TForm4> form;

    // The editor works on this frame array, so what OK or Cancel leaves in working is what the
    // tests inspect through Entry.
    Editor(std::unique_ptr<RKorvaDataLoader> data, std::vector<RSelection> selections, SLineFormat format = {})
        : store(std::move(data))
    {
        working[0].graph.horizontalParameter = 0;
        working[0].graph.verticals.SetLength(1);
        SVaxisScalar& e = working[0].graph.verticals[0];
        e.variable = 0;
        e.format = format;
        // selectionCount and the length of selections are set together, and the tests check that
        // both stay equal after write-back.
        e.selectionCount = static_cast<int>(selections.size());
        e.selections.SetLength(e.selectionCount);
        for (int i = 0; i < e.selectionCount; ++i)
            e.selections[i] = selections[static_cast<size_t>(i)];
        form = std::make_unique<TForm4>(nullptr, store.get(), working, 0, 0);
        // The tests use 1 for x. The refusal test sets 4 for y, a parameter the stored variable
        // does not depend on.
        form->HorizontalBit = 1;
    }
    SVaxisScalar& Entry() { return working[0].graph.verticals[0]; }
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < form->ListBox3->count(); ++i)
            rows << form->ListBox3->item(i)->text();
        return rows;
    }
    void Highlight(std::initializer_list<int> rows)
    {
        // Clearing first makes the listed rows the whole highlight, so the style controls reflect
        // exactly those rows.
        form->ListBox3->clearSelection();
        for (int r : rows)
            form->ListBox3->item(r)->setSelected(true);
    }
};

// Gives the variable colour 2, a solid line (0), no marker (-1) and a marker interval of 4.
// Selections that do not override a field show these values.
SLineFormat VariableStyle()
{
    SLineFormat f;
    f.color = 2;
    f.lineStyle = 0;
    f.marker = -1;
    f.markerInterval = 4;
    return f;
}

TEST(SelectionEditor, OneGridListsValuesAndInsertsInAscendingPlaceRefusingDuplicates)
{
    // The stored selections are given in descending x, and the rows must come out ascending.
    Editor ed(StoreTX({0, 0.25, 0.5, 0.75, 1}), {Sel(-1, 1, -1, 4), Sel(-1, 0.25, -1, 1)});
    ASSERT_TRUE(ed.form->FormShow());
    EXPECT_EQ(ed.form->Mode, 1);
    EXPECT_EQ(ed.form->windowTitle(), "selection of (x)");
    EXPECT_EQ(ed.form->Label1->text(), "(x)");
    EXPECT_TRUE(ed.form->Label2->isHidden());
    ASSERT_EQ(ed.form->ListBox1->count(), 5);
    EXPECT_EQ(ed.form->ListBox1->item(1)->text(), "0.25");
    // Adding stays disabled until a candidate is selected.
    EXPECT_FALSE(ed.form->SpeedButton2->isEnabled());
    // The stored selections come sorted, so that the bisection finds its places.
    EXPECT_EQ(ed.Rows(), (QStringList {"0.25", "1"}));
    EXPECT_EQ(ed.form->CardPanel1->currentIndex(), 0);

    // Selecting grid rows 0, 2 and 3 adds 0, 0.5 and 0.75. Each lands in its ascending place
    // around the stored 0.25 and 1.
    for (int row : {0, 2, 3})
        ed.form->ListBox1->item(row)->setSelected(true);
    EXPECT_TRUE(ed.form->SpeedButton2->isEnabled());
    QTest::mouseClick(ed.form->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(ed.Rows(), (QStringList {"0", "0.25", "0.5", "0.75", "1"}));
    EXPECT_TRUE(ed.ui.Texts().isEmpty());
    // The new entry at place 2 carries index 1.
    EXPECT_EQ(ed.form->SelectionList[2].param.index, 1);
    EXPECT_EQ(ed.form->SelectionList[4].param.index, 4); // stored entries keep theirs

    ed.form->ListBox1->clearSelection();
    // Adding 0 again is refused with a message, and the list keeps its five rows.
    ed.form->ListBox1->item(0)->setSelected(true);
    QTest::mouseClick(ed.form->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(
        ed.ui.Texts(), QStringList {"Some selected values already exist in the Selection List.\nThey were ignored."});
    EXPECT_EQ(ed.Rows().size(), 5);
}

TEST(SelectionEditor, TwoGridsAppendPairsAndRefuseTheSamePair)
{
    Editor ed(StoreTXY(), {});
    ASSERT_TRUE(ed.form->FormShow());
    EXPECT_EQ(ed.form->Mode, 3);
    EXPECT_EQ(ed.form->windowTitle(), "selection of (x,y)");
    EXPECT_EQ(ed.form->Label1->text(), "(x)");
    EXPECT_EQ(ed.form->Label2->text(), "(y)");
    EXPECT_EQ(ed.form->ListBox2->count(), 2);
    // Pairs are appended in the order they are added, not sorted. Row 2 with row 0 gives "(2,5)"
    // and row 0 with row 1 gives "(0,6)".
    for (auto [a, b] : {std::pair {2, 0}, std::pair {0, 1}}) {
        ed.form->ListBox1->setCurrentRow(a);
        // Adding must not be enabled while the second list has no selection.
        EXPECT_FALSE(ed.form->SpeedButton2->isEnabled() && ed.form->ListBox2->selectedItems().isEmpty());
        ed.form->ListBox2->setCurrentRow(b);
        EXPECT_TRUE(ed.form->SpeedButton2->isEnabled());
        QTest::mouseClick(ed.form->SpeedButton2, Qt::LeftButton);
    }
    EXPECT_EQ(ed.Rows(), (QStringList {"(2,5)", "(0,6)"}));
    EXPECT_EQ(ed.form->SelectionList[0].param.value[0], -1.0);
    // The current rows still name (0, 6), so this click offers an existing pair.
    QTest::mouseClick(ed.form->SpeedButton2, Qt::LeftButton); // (0,6) again
    EXPECT_EQ(ed.ui.Texts(), QStringList {"Selected value already exists in the Selection List.\nThat was ignored."});
    EXPECT_EQ(ed.Rows().size(), 2);
}

TEST(SelectionEditor, RemoveOkAndCancel)
{
    // Removal changes only the form's list. OK writes it back to the working copy, and Cancel
    // leaves the four stored selections.
    for (bool ok : {true, false}) {
        Editor ed(StoreTX({0, 1, 2, 3}), {Sel(-1, 0, -1), Sel(-1, 1, -1), Sel(-1, 2, -1), Sel(-1, 3, -1)});
        ASSERT_TRUE(ed.form->FormShow());
        ed.Highlight({0, 2});
        EXPECT_TRUE(ed.form->SpeedButton1->isEnabled());
        QTest::mouseClick(ed.form->SpeedButton1, Qt::LeftButton);
        // Removing rows 0 and 2 leaves the values 1 and 3. The highlight is emptied, so the remove
        // button turns disabled.
        EXPECT_EQ(ed.Rows(), (QStringList {"1", "3"}));
        EXPECT_TRUE(ed.form->Highlighted.empty());
        EXPECT_FALSE(ed.form->SpeedButton1->isEnabled());
        if (ok)
            QTest::mouseClick(ed.form->Button1, Qt::LeftButton);
        else
            QTest::mouseClick(ed.form->Button2, Qt::LeftButton);
        EXPECT_EQ(ed.Entry().selectionCount, ok ? 2 : 4);
        ASSERT_EQ(ed.Entry().selections.Length(), ok ? 2 : 4);
        EXPECT_EQ(ed.Entry().selections[1].param.value[1], ok ? 3.0 : 1.0);
    }
    // Removing the only selection and pressing OK leaves both the count and the array at zero.
    Editor empty(StoreTX({0, 1}), {Sel(-1, 0, -1)});
    ASSERT_TRUE(empty.form->FormShow());
    empty.Highlight({0});
    QTest::mouseClick(empty.form->SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(empty.form->Button1, Qt::LeftButton);
    EXPECT_EQ(empty.Entry().selectionCount, 0);
    EXPECT_EQ(empty.Entry().selections.Length(), 0);
}

TEST(SelectionEditor, AVariableWithoutASelectionGridIsRefusedWithAMessage)
{
    Editor ed(StoreTX({0, 1}), {});
    ed.form->HorizontalBit = 4; // y: the variable does not depend on it
    EXPECT_FALSE(ed.form->FormShow());
    EXPECT_EQ(ed.ui.Texts(), QStringList {"This variable has no selections for the horizontal parameter."});
}

// Three triangles over points 1..7 (the import makes triangles only; quads are checked on
// the cell index).
const std::vector<std::pair<double, double>> kPoints = {{0, 0}, {2, 0}, {0, 2}, {4, 0}, {4, 2}, {2, 2}, {6, 1}};

TEST(SelectionEditor, ElementPictureKeepsFoundElementsAndPicksByClicking)
{
    // The triangles use 1-based point numbers. The third triangle uses point 7 at (6, 1).
    const std::vector<std::vector<int>> triangles = {{1, 2, 3}, {2, 4, 5}, {4, 7, 5}};
    // A stored index beyond the element count, and a point in no element.
    Editor ed(StoreElements(kPoints, triangles), {Sel(-1, 3.5, 1.0, 999), Sel(-1, 9, 9, 0)});
    ASSERT_TRUE(ed.form->FormShow());
    EXPECT_EQ(ed.form->Mode, 4);
    EXPECT_EQ(ed.form->windowTitle(), "selection of (element)");
    EXPECT_EQ(ed.form->CardPanel1->currentIndex(), 1);
    // (9, 9) lies in no element, so it is dropped when the editor is shown.
    ASSERT_EQ(ed.form->SelectionList.size(), 1u); // the point in no element is dropped
    EXPECT_EQ(ed.form->SelectionList[0].param.index, 1);
    // Per element, 0 is free and 2 is listed. The clicks below turn element 0 to 1 (picked), and
    // highlighting its row later gives 3.
    EXPECT_EQ(ed.form->PointState, (std::vector<int> {0, 2, 0}));
    EXPECT_FALSE(ed.form->SpeedButton3->isEnabled()); // nothing picked

    const RCoord& c = *ed.form->Coord;
    EXPECT_EQ(c.margin, 0.06);
    const auto clickAt = [&](double x, double y) {
        QTest::mouseClick(ed.form->PaintBox1, Qt::LeftButton, {}, QPoint(c.calcPX(x), c.calcPY(y)));
    };
    clickAt(0.5, 0.5); // the first triangle
    // (3, 0.5) lies in the already listed second triangle, so the click changes nothing.
    clickAt(3, 0.5); // listed already: nothing
    EXPECT_EQ(ed.form->Picked, std::vector<int> {0});
    clickAt(0.5, 0.5); // unpick
    EXPECT_TRUE(ed.form->Picked.empty());
    clickAt(0.5, 0.5);
    EXPECT_EQ(ed.form->PointState[0], 1);
    // (1, 1) lies on the edge x + y = 2 of the first triangle, so the strict lookup finds no
    // element.
    EXPECT_EQ(ed.form->FindCell(1, 1), -1); // on an edge

    // Painted: the listed element is sky blue, the picked one outlined in lime.
    QImage image = ed.form->PaintBox1->grab().toImage();
    ASSERT_EQ(image.width(), c.width);
    // Inside the listed second triangle the fill is (166, 202, 240). A picked element is not
    // filled, so its inside stays white.
    EXPECT_EQ(image.pixelColor(c.calcPX(3.5), c.calcPY(0.8)), QColor(166, 202, 240));
    EXPECT_EQ(image.pixelColor(c.calcPX(0.6), c.calcPY(0.4)), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(c.calcPX(5), c.calcPY(1)), QColor(Qt::white));
    bool lime = false;
    // The outline is searched for within the first triangle's pixel bounding box widened by 2
    // pixels. image.valid keeps the search inside the picture.
    for (int x = c.calcPX(0) - 2; x <= c.calcPX(2) + 2 && !lime; ++x)
        for (int y = c.calcPY(2) - 2; y <= c.calcPY(0) + 2 && !lime; ++y)
            lime = image.valid(x, y) && image.pixelColor(x, y) == QColor(0, 255, 0);
    EXPECT_TRUE(lime);
    EXPECT_TRUE(ed.form->SpeedButton3->isEnabled());

    QTest::mouseClick(ed.form->SpeedButton3, Qt::LeftButton);
    EXPECT_TRUE(ed.form->Picked.empty());
    EXPECT_FALSE(ed.form->SpeedButton3->isEnabled());
    // An added element is listed by the centroid of its triangle: ((0 + 2 + 0) / 3, (0 + 0 + 2) /
    // 3) gives (0.666667, 0.666667).
    EXPECT_EQ(ed.Rows(), (QStringList {"(3.5,1)", "(0.666667,0.666667)"}));
    EXPECT_EQ(ed.form->SelectionList[1].param.index, 0);
    EXPECT_EQ(ed.form->SelectionList[1].param.value[0], -1.0);
    // A new selection overrides no style and so takes the variable's colour.
    EXPECT_EQ(ed.form->SelectionList[1].format.color, kNotOverridden);

    ed.Highlight({1});
    EXPECT_EQ(ed.form->PointState, (std::vector<int> {3, 2, 0}));
    image = ed.form->PaintBox1->grab().toImage();
    // A highlighted element is filled red.
    EXPECT_EQ(image.pixelColor(c.calcPX(0.6), c.calcPY(0.4)), QColor(Qt::red));

    // Removing the highlighted element returns it to state 0, while the stored element stays
    // listed.
    QTest::mouseClick(ed.form->SpeedButton1, Qt::LeftButton); // remove the highlighted element
    EXPECT_EQ(ed.form->PointState, (std::vector<int> {0, 2, 0}));
    QTest::mouseClick(ed.form->Button1, Qt::LeftButton);
    ASSERT_EQ(ed.Entry().selectionCount, 1);
    EXPECT_EQ(ed.Entry().selections[0].param.index, 1);
}

TEST(SelectionEditor, CoupledGridPictureMarksStoredPointsAndAddsPicks)
{
    // (4, 2) is grid point 5, which is 0-based index 4. (5, 5) is on no grid point.
    Editor ed(StoreCoupled(kPoints, {{1, 2, 3}, {2, 4, 5}}), {Sel(-1, 4, 2, 0), Sel(-1, 5, 5, 0)});
    ASSERT_TRUE(ed.form->FormShow());
    EXPECT_EQ(ed.form->Mode, 2);
    EXPECT_EQ(ed.form->windowTitle(), "selection of (x,y)");
    EXPECT_EQ(ed.form->ElementCount, 2);
    EXPECT_FALSE(ed.form->Outline.isNull());
    EXPECT_EQ(ed.Rows(), (QStringList {"(4,2)", "(5,5)"}));
    EXPECT_EQ(ed.form->SelectionList[0].param.index, 1);
    EXPECT_EQ(ed.form->SelectionList[1].param.index, 0); // on no grid point: listed, not drawn
    EXPECT_EQ(ed.form->PointState[4], 2);

    const RCoord& c = *ed.form->Coord;
    // One pixel off point (2, 0) still picks it. That point is 0-based index 1.
    QTest::mouseClick(ed.form->PaintBox1, Qt::LeftButton, {}, QPoint(c.calcPX(2) + 1, c.calcPY(0) - 1));
    QTest::mouseClick(
        ed.form->PaintBox1, Qt::LeftButton, {}, QPoint(c.calcPX(6), c.calcPY(1) + 3)); // three pixels away: nothing
    QTest::mouseClick(ed.form->PaintBox1, Qt::LeftButton, {}, QPoint(c.calcPX(4), c.calcPY(2))); // listed: nothing
    EXPECT_EQ(ed.form->Picked, std::vector<int> {1});
    QTest::mouseClick(ed.form->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(ed.Rows(), (QStringList {"(4,2)", "(5,5)", "(2,0)"}));
    EXPECT_EQ(ed.form->PointState[1], 2);

    // Zoom keeps states; the canvas doubles.
    const int width = c.width;
    // Entry 1 of the zoom list doubles the canvas. The point states survive the rebuilt mapping.
    testing::ChooseEntry(ed.form->ComboBox4, 1);
    EXPECT_EQ(ed.form->Coord->width, 2 * width);
    EXPECT_EQ(ed.form->PaintBox1->width(), 2 * width);
    EXPECT_EQ(ed.form->PointState[1], 2);
    EXPECT_EQ(ed.form->ComboBox4->itemText(5), "750%");
}

// Whatever the candidates, a value list, two lists side by side or a picture, the editor
// shows every control whole and apart, and a picture at 100 % fills its box without scrolling.
TEST(SelectionEditor, EachKindOfCandidatesShowsWholeAndThePictureFillsItsBox)
{
    const std::vector<std::vector<int>> triangles = {{1, 2, 3}, {2, 4, 5}};
    struct Case {
        const char* name;
        std::function<std::unique_ptr<RKorvaDataLoader>()> store;
        bool picture;
    };
    // There are two list kinds and two picture kinds. Only the pictures have a paint box sized to
    // the scroll box.
    const Case cases[] = {
        {"one grid",
            [] {
                return StoreTX({0, 0.5, 1});
            },
            false},
        {"two grids", [] { return StoreTXY(); }, false},
        {"coupled grid", [&] { return StoreCoupled(kPoints, triangles); }, true},
        {"elements", [&] { return StoreElements(kPoints, triangles); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor ed(c.store(), {});
        ASSERT_TRUE(ed.form->FormShow());
        // FormShow fills the controls, and show lays them out. LayoutFaults needs the real
        // geometry.
        ed.form->show();
        const QStringList faults = testing::LayoutFaults(ed.form.get());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        if (c.picture) {
            const QWidget* viewport = ed.form->ScrollBox1->viewport();
            EXPECT_GE(ed.form->PaintBox1->width(), 150);
            // At 100% the canvas equals the viewport, so neither scroll bar has any range.
            EXPECT_EQ(ed.form->PaintBox1->size(), viewport->size());
            EXPECT_EQ(ed.form->Coord->width, viewport->width());
            EXPECT_EQ(ed.form->Coord->height, viewport->height());
            EXPECT_EQ(ed.form->ScrollBox1->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(ed.form->ScrollBox1->verticalScrollBar()->maximum(), 0);
        }
    }
}

TEST(SelectionEditor, MixedAndInheritedColourWithOverrideRemoval)
{
    // Row 0 overrides the colour with 3 while row 1 inherits the variable's 2, so highlighting
    // both shows a mixed colour.
    std::vector<RSelection> stored = {Sel(-1, 0, -1), Sel(-1, 1, -1)};
    stored[0].format.color = 3;
    Editor ed(StoreTX({0, 1}), stored, VariableStyle());
    ASSERT_TRUE(ed.form->FormShow());
    ed.Highlight({0, 1});
    // Mixed values leave the colour box without an item, and the "+" label marks the override.
    EXPECT_EQ(ed.form->ColorBox1->ItemIndex(), -1);
    EXPECT_TRUE(ed.form->Label6->isVisibleTo(ed.form.get()));
    testing::ChooseEntry(ed.form->ColorBox1, 5);
    EXPECT_EQ(ed.form->SelectionList[0].format.color, 5);
    EXPECT_EQ(ed.form->SelectionList[1].format.color, 5);

    QTest::mouseClick(ed.form->Label6, Qt::LeftButton); // a plain click does nothing
    EXPECT_EQ(ed.form->SelectionList[0].format.color, 5);
    // Ctrl with a left click on the "+" removes the override from every highlighted row. The box
    // then shows the inherited colour 2 and the "+" hides.
    QTest::mouseClick(ed.form->Label6, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(ed.form->SelectionList[0].format.color, kNotOverridden);
    EXPECT_EQ(ed.form->SelectionList[1].format.color, kNotOverridden);
    EXPECT_EQ(ed.form->ColorBox1->ItemIndex(), 2); // the variable's colour
    EXPECT_FALSE(ed.form->Label6->isVisibleTo(ed.form.get()));

    ed.form->SelectionList[1].format.markerInterval = 7;
    ed.Highlight({1});
    EXPECT_TRUE(ed.form->Label9->isVisibleTo(ed.form.get()));
    // A right click on the "+" also removes an override. The interval edit then shows the
    // variable's 4.
    QTest::mouseClick(ed.form->Label9, Qt::RightButton);
    EXPECT_EQ(ed.form->SelectionList[1].format.markerInterval, kNotOverridden);
    EXPECT_EQ(ed.form->LabeledEdit1->Text(), "4");
}

TEST(SelectionEditor, LineAndMarkerBoxes)
{
    SLineFormat noLine = VariableStyle();
    // The variable draws no line (-1) and uses marker 0. Row 2's -1 is a "no marker" override.
    noLine.lineStyle = -1;
    noLine.marker = 0;
    std::vector<RSelection> stored = {Sel(-1, 0, -1), Sel(-1, 1, -1), Sel(-1, 2, -1)};
    stored[0].format.marker = 2;
    stored[1].format.marker = 4;
    stored[2].format.marker = -1;
    Editor ed(StoreTX({0, 1, 2}), stored, noLine);
    ASSERT_TRUE(ed.form->FormShow());

    // Inherited "no line": unticked, list disabled, no "+".
    ed.Highlight({0});
    // State 0 is unticked, 1 is ticked and -1 is mixed. Inherited settings show no "+".
    EXPECT_EQ(ed.form->LineCheck->State(), 0);
    EXPECT_FALSE(ed.form->ComboBox1->isEnabled());
    EXPECT_FALSE(ed.form->Label7->isVisibleTo(ed.form.get()));

    // Different markers: mixed square, list and interval disabled; a click ticks both to marker 0.
    ed.Highlight({0, 1});
    EXPECT_EQ(ed.form->MarkerCheck->State(), -1);
    EXPECT_FALSE(ed.form->ComboBox2->isEnabled());
    EXPECT_FALSE(ed.form->LabeledEdit1->isEnabled());
    EXPECT_TRUE(ed.form->Label8->isVisibleTo(ed.form.get()));
    // A click on a mixed box ticks it and gives every highlighted row the variable's marker 0.
    QTest::mouseClick(ed.form->MarkerCheck->PaintBox, Qt::LeftButton);
    EXPECT_EQ(ed.form->MarkerCheck->State(), 1);
    EXPECT_EQ(ed.form->SelectionList[0].format.marker, 0);
    EXPECT_EQ(ed.form->SelectionList[1].format.marker, 0);
    EXPECT_TRUE(ed.form->ComboBox2->isEnabled());

    // Clearing "Marker" while "Line" is clear ticks "Line" (solid) for all highlighted rows.
    QTest::mouseClick(ed.form->MarkerCheck->Label, Qt::LeftButton);
    EXPECT_EQ(ed.form->LineCheck->State(), 1);
    EXPECT_EQ(ed.form->SelectionList[0].format.marker, -1);
    EXPECT_EQ(ed.form->SelectionList[0].format.lineStyle, 0);
    EXPECT_EQ(ed.form->SelectionList[1].format.lineStyle, 0);
    EXPECT_EQ(ed.form->SelectionList[2].format.lineStyle, kNotOverridden);
    // And clearing "Line" while "Marker" is clear ticks "Marker" with the first marker.
    QTest::mouseClick(ed.form->LineCheck->PaintBox, Qt::LeftButton);
    EXPECT_EQ(ed.form->MarkerCheck->State(), 1);
    EXPECT_EQ(ed.form->SelectionList[1].format.lineStyle, -1);
    EXPECT_EQ(ed.form->SelectionList[1].format.marker, 0);

    // A list choice applies to the highlighted rows.
    testing::ChooseEntry(ed.form->ComboBox2, 6);
    EXPECT_EQ(ed.form->SelectionList[0].format.marker, 6);
    EXPECT_EQ(ed.form->SelectionList[1].format.marker, 6);
}

TEST(SelectionEditor, MarkerIntervalLabelPositionAndLabelEdits)
{
    std::vector<RSelection> stored = {Sel(-1, 0, -1), Sel(-1, 1, -1), Sel(-1, 2, -1)};
    stored[0].format.labelMode = 1;
    stored[0].format.labelPosition = 0.25;
    stored[1].format.labelMode = 1;
    stored[1].format.labelPosition = 0.75;
    stored[2].format.labelMode = 1;
    // The position 1.5 lies outside the 0 to 1 range of the others. It is shown as stored and is
    // not clamped on display.
    stored[2].format.labelPosition = 1.5; // out of range from a document
    stored[0].format.marker = 1;
    stored[1].format.marker = 1;
    stored[0].format.label = "a";
    Editor ed(StoreTX({0, 1, 2}), stored, VariableStyle());
    ASSERT_TRUE(ed.form->FormShow());

    ed.Highlight({2});
    EXPECT_EQ(ed.form->Edit1->text(), "1.5");
    EXPECT_EQ(ed.form->SelectionList[2].format.labelPosition, 1.5); // showing stores nothing

    ed.Highlight({0, 1});
    EXPECT_EQ(ed.form->ComboBox3->currentIndex(), 1);
    // Different positions (0.25 and 0.75) and different labels ("a" and empty) each show
    // "[various]".
    EXPECT_EQ(ed.form->Edit1->text(), "[various]");
    EXPECT_TRUE(ed.form->Edit1->isVisibleTo(ed.form.get()));
    EXPECT_EQ(ed.form->LabeledEdit2->Text(), "[various]");
    ed.form->Edit1->clear();
    // Typing "1.5" leaves both rows at position 0.5, and the edit is not rewritten to match.
    QTest::keyClicks(ed.form->Edit1, "1.5");
    EXPECT_EQ(ed.form->SelectionList[0].format.labelPosition, 0.5);
    EXPECT_EQ(ed.form->SelectionList[1].format.labelPosition, 0.5);
    EXPECT_EQ(ed.form->Edit1->text(), "1.5"); // left as typed

    // An interval of 0 is stored as 1, and the edit is rewritten to "1".
    ed.form->LabeledEdit1->SetText("0");
    EXPECT_EQ(ed.form->SelectionList[0].format.markerInterval, 1);
    EXPECT_EQ(ed.form->SelectionList[1].format.markerInterval, 1);
    EXPECT_EQ(ed.form->LabeledEdit1->Text(), "1");
    // Empty text is not an integer. It raises an exception message and leaves the stored interval
    // at 1.
    ed.form->LabeledEdit1->SetText("");
    EXPECT_EQ(ed.ui.Texts(), QStringList {"'' is not a valid integer value"});
    EXPECT_EQ(ed.ui.Shown().back().kind, TUiKind::Exception);
    EXPECT_EQ(ed.form->SelectionList[0].format.markerInterval, 1);

    ed.form->LabeledEdit2->SetText("curve");
    EXPECT_EQ(ed.form->SelectionList[0].format.label, "curve");
    EXPECT_EQ(ed.form->SelectionList[1].format.label, "curve");
    // Typing the "[various]" placeholder itself stores nothing, so the labels stay "curve".
    ed.form->LabeledEdit2->SetText("[various]");
    EXPECT_EQ(ed.form->SelectionList[0].format.label, "curve");

    testing::ChooseEntry(ed.form->ComboBox3, 0);
    EXPECT_EQ(ed.form->SelectionList[1].format.labelMode, 0);
    EXPECT_FALSE(ed.form->Edit1->isVisibleTo(ed.form.get()));

    // With no row highlighted, every style control is disabled. Neither three-state box can be
    // ticked, and no "+" is visible.
    ed.Highlight({});
    for (QWidget* w : std::initializer_list<QWidget*> {ed.form->ColorBox1, ed.form->ComboBox1, ed.form->ComboBox2,
             ed.form->LabeledEdit1, ed.form->LabeledEdit2, ed.form->ComboBox3, ed.form->Edit1})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_FALSE(ed.form->LineCheck->Checkable());
    EXPECT_FALSE(ed.form->MarkerCheck->Checkable());
    for (QWidget* plus :
        std::initializer_list<QWidget*> {ed.form->Label6, ed.form->Label7, ed.form->Label8, ed.form->Label9})
        EXPECT_FALSE(plus->isVisibleTo(ed.form.get()));
}

} // namespace
} // namespace korva
