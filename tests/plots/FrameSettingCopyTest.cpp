/*
 * Tests that FrameSettingCopy, GraphSettingCopy and SelectionCopy give the destination equal
 * values but lists of its own, so that editing the copy never reaches the source through shared
 * array storage. The first tests set a few fields by hand and check the values and SharesWith on
 * each list and nested selection array. The later tests drive the walkers from
 * FrameSettingFieldWalkers.h. One shows that the field list reaches every member byte of each
 * record. The other fills every listed field of a frame of each kind and compares snapshots of
 * source and copy. A frame copies only the block of its own kind, and the destination's other
 * blocks stay as they were.
 */
#include "plots/FrameSettingCopy.h"

#include "plots/FrameSettingFieldWalkers.h"

#include <gtest/gtest.h>

using namespace korva;

namespace {

// Sets the count and the array length to the same value, so the two agree. Index 10 + i and label
// "curve i" set each selection apart: a count of 3 gives indexes 10, 11 and 12.
void GiveSelections(SVaxisScalar& v, int count)
{
    v.selectionCount = count;
    v.selections.SetLength(count);
    for (int i = 0; i < count; ++i) {
        v.selections[i].param.index = 10 + i;
        v.selections[i].format.label = QString("curve %1").arg(i);
    }
}

} // namespace

// The frame's kind is left at its default, and the test expects the graph block to be copied. The
// contour variable set in the source stays at -1 in the fresh destination because another kind's
// block is not copied.
TEST(FrameSettingCopy, NormalFrameGetsItsOwnListsAndSelections)
{
    RFrameSetting source;
    source.title = "Temperatures, daily";
    source.plot = false;
    source.graph.horizontalParameter = 1;
    source.graph.horizontalAxis.label = "x";
    source.graph.horizontalAxis.scale.majorCount = 9;
    source.graph.rangeEnabled = 1;
    source.graph.rangeMax = 4.5;
    source.graph.verticals.SetLength(2);
    source.graph.verticals[0].variable = 3;
    source.graph.verticals[0].axisOwner = 0;
    source.graph.verticals[0].format.color = 2;
    source.graph.verticals[0].selectionParameters = 1;
    source.graph.verticals[0].axis.logScale = 1;
    GiveSelections(source.graph.verticals[0], 3);
    source.graph.verticals[1].variable = 5;
    source.contour.variable = 77; // not of the frame's kind: not copied

    RFrameSetting destination;
    FrameSettingCopy(&source, &destination);
    EXPECT_EQ(destination.title, source.title);
    EXPECT_FALSE(destination.plot);
    EXPECT_EQ(destination.graph.horizontalParameter, 1);
    EXPECT_EQ(destination.graph.horizontalAxis.label, "x");
    EXPECT_EQ(destination.graph.horizontalAxis.scale.majorCount, 9);
    EXPECT_EQ(destination.graph.rangeEnabled, 1);
    EXPECT_EQ(destination.graph.rangeMax, 4.5);
    EXPECT_EQ(destination.contour.variable, -1);

    ASSERT_EQ(destination.graph.verticals.Length(), 2);
    // SharesWith compares storage, not contents, so equal values held in separate arrays is the
    // result a deep copy must give.
    EXPECT_FALSE(destination.graph.verticals.SharesWith(source.graph.verticals));
    const SVaxisScalar& v = destination.graph.verticals[0];
    EXPECT_EQ(v.variable, 3);
    EXPECT_EQ(v.axisOwner, 0);
    EXPECT_EQ(v.format.color, 2);
    EXPECT_EQ(v.selectionParameters, 1);
    EXPECT_EQ(v.axis.logScale, 1);
    ASSERT_EQ(v.selectionCount, 3);
    // The nested selections of each vertical need their own storage too, not only the outer
    // verticals list.
    EXPECT_FALSE(v.selections.SharesWith(source.graph.verticals[0].selections));
    EXPECT_EQ(v.selections[2].param.index, 12);
    EXPECT_EQ(v.selections[2].format.label, "curve 2");
    EXPECT_EQ(destination.graph.verticals[1].variable, 5);

    // Adding a selection to the copy leaves the source with three.
    GiveSelections(destination.graph.verticals[0], 4);
    destination.graph.verticals[0].selections[0].format.label = "changed";
    // The copy was resized to four selections and had its first label rewritten. The source must
    // still report three selections, an array of three and its original label.
    EXPECT_EQ(source.graph.verticals[0].selectionCount, 3);
    EXPECT_EQ(source.graph.verticals[0].selections.Length(), 3);
    EXPECT_EQ(source.graph.verticals[0].selections[0].format.label, "curve 0");
}

// GraphSettingCopy replaces the destination's lists instead of merging into them. Three verticals
// shrink to the source's one, and two selections give way to the source's none, leaving count 0
// and an empty array.
TEST(FrameSettingCopy, DestinationListsFollowTheSource)
{
    // A variable without selections empties the destination's; a list of one shrinks one of three.
    SGraphSetting source;
    source.verticals.SetLength(1);
    SGraphSetting destination;
    destination.verticals.SetLength(3);
    GiveSelections(destination.verticals[0], 2);
    // This second holder of the old selections still sees two entries after the copy. So the copy
    // lets go of the destination's array rather than clearing it in place.
    const DynamicArray<RSelection> old = destination.verticals[0].selections;

    GraphSettingCopy(&source, &destination);
    ASSERT_EQ(destination.verticals.Length(), 1);
    EXPECT_EQ(destination.verticals[0].selectionCount, 0);
    EXPECT_TRUE(destination.verticals[0].selections.Empty());
    EXPECT_EQ(old.Length(), 2) << "another holder of the old array keeps it";
}

// Only the first childCount child grids are copied. With a count of 1, the second entry keeps the
// destination's 42 while values, index and format are all copied.
TEST(FrameSettingCopy, SelectionCopiesOnlyValidChildGrids)
{
    RSelection source;
    source.param.value[0] = 1.5;
    source.param.value[2] = 2.5;
    source.param.childCount = 1;
    source.param.childGrids[0] = 4;
    source.param.childGrids[1] = 8;
    source.param.index = 6;
    source.format.marker = 3;
    source.format.label = "s";
    RSelection destination;
    destination.param.childGrids[1] = 42;

    SelectionCopy(&source, &destination);
    EXPECT_EQ(destination.param.value[0], 1.5);
    // Neither record sets value[1], so the copy leaves the -1.0 that an untouched RParam holds in
    // this test.
    EXPECT_EQ(destination.param.value[1], -1.0);
    EXPECT_EQ(destination.param.value[2], 2.5);
    EXPECT_EQ(destination.param.childCount, 1);
    EXPECT_EQ(destination.param.childGrids[0], 4);
    EXPECT_EQ(destination.param.childGrids[1], 42);
    EXPECT_EQ(destination.param.index, 6);
    EXPECT_EQ(destination.format.marker, 3);
    EXPECT_EQ(destination.format.label, "s");

    // A damaged child count never reaches past the two entries.
    source.param.childCount = 1000;
    // With a count of 1000, both entries are copied (8 replaces 42) and nothing past the two-entry
    // array is written, so the count is held to the array's size.
    SelectionCopy(&source, &destination);
    EXPECT_EQ(destination.param.childGrids[1], 8);
}

// A contour frame (plotType 2) copies the contour block with its levels and selections. The graph
// block's horizontal parameter, set only in the source, stays at -1 in the destination.
TEST(FrameSettingCopy, ContourLevelsAndSelectionsAreNotShared)
{
    RFrameSetting source;
    source.plotType = 2;
    source.contour.variable = 2;
    source.contour.paintMode = 1;
    source.contour.valueLabels = 1;
    source.contour.autoLevels = 0;
    source.contour.areaVariable = 4;
    source.contour.areaMin = -3;
    source.contour.vector = 1;
    source.contour.vectorMax = 2.5;
    source.contour.levels.SetLength(3);
    source.contour.levels[0] = 1;
    source.contour.levels[1] = 2;
    source.contour.levels[2] = 4;
    source.contour.selectionCount = 2;
    source.contour.selections.SetLength(2);
    source.contour.selections[1].param.value[0] = 0.25;
    source.graph.horizontalParameter = 2;

    RFrameSetting destination;
    FrameSettingCopy(&source, &destination);
    EXPECT_EQ(destination.plotType, 2);
    const SContourSetting& c = destination.contour;
    EXPECT_EQ(c.variable, 2);
    EXPECT_EQ(c.paintMode, 1);
    EXPECT_EQ(c.valueLabels, 1);
    EXPECT_EQ(c.autoLevels, 0);
    EXPECT_EQ(c.areaVariable, 4);
    EXPECT_EQ(c.areaMin, -3);
    EXPECT_EQ(c.vector, 1);
    EXPECT_EQ(c.vectorMax, 2.5);
    EXPECT_EQ(destination.graph.horizontalParameter, -1);
    ASSERT_EQ(c.levels.Length(), 3);
    EXPECT_EQ(c.levels[2], 4);
    ASSERT_EQ(c.selectionCount, 2);
    EXPECT_EQ(c.selections[1].param.value[0], 0.25);

    // Writing through the copy and reading the source back shows that neither the levels nor the
    // selections share storage, without relying on SharesWith.
    destination.contour.levels[0] = 99;
    destination.contour.selections[1].param.value[0] = 99;
    EXPECT_EQ(source.contour.levels[0], 1);
    EXPECT_EQ(source.contour.selections[1].param.value[0], 0.25);
}

// A parametric frame (plotType 1) copies its curves, each with a vertical selection, format and
// label. The destination's own graph and contour values, 2 and 0, must survive the copy.
TEST(FrameSettingCopy, ParametricFrameLeavesOtherBlocksAlone)
{
    RFrameSetting source;
    source.plotType = 1;
    source.parametric.parameter = 1;
    source.parametric.rangeMin = -2;
    source.parametric.horizontalAxis.label = "h";
    source.parametric.verticalAxis.flags = 5;
    source.parametric.curves.SetLength(2);
    source.parametric.curves[1].horizontalVariable = 3;
    source.parametric.curves[1].verticalFactor = 2;
    source.parametric.curves[1].verticalSelection.param.index = 9;
    source.parametric.curves[1].format.lineStyle = 2;
    source.parametric.curves[1].label = "orbit";

    RFrameSetting destination;
    destination.graph.horizontalParameter = 2;
    destination.contour.legend = 0;
    FrameSettingCopy(&source, &destination);
    EXPECT_EQ(destination.parametric.parameter, 1);
    EXPECT_EQ(destination.parametric.rangeMin, -2);
    EXPECT_EQ(destination.parametric.horizontalAxis.label, "h");
    EXPECT_EQ(destination.parametric.verticalAxis.flags, 5);
    ASSERT_EQ(destination.parametric.curves.Length(), 2);
    EXPECT_FALSE(destination.parametric.curves.SharesWith(source.parametric.curves));
    const SParamCurve& curve = destination.parametric.curves[1];
    EXPECT_EQ(curve.horizontalVariable, 3);
    EXPECT_EQ(curve.verticalFactor, 2);
    EXPECT_EQ(curve.verticalSelection.param.index, 9);
    EXPECT_EQ(curve.format.lineStyle, 2);
    EXPECT_EQ(curve.label, "orbit");
    EXPECT_EQ(destination.graph.horizontalParameter, 2);
    EXPECT_EQ(destination.contour.legend, 0);
}

TEST(FrameSettingCopy, CopyOntoAPlainCopyOrItselfUnshares)
{
    RFrameSetting source;
    source.graph.verticals.SetLength(1);
    GiveSelections(source.graph.verticals[0], 2);

    // Copying into a record that already shares every list with the source must still end with
    // separate storage.
    RFrameSetting shared = source; // plain copy: shares everything
    FrameSettingCopy(&source, &shared);
    EXPECT_FALSE(shared.graph.verticals.SharesWith(source.graph.verticals));
    EXPECT_FALSE(shared.graph.verticals[0].selections.SharesWith(source.graph.verticals[0].selections));
    EXPECT_EQ(shared.graph.verticals[0].selections[1].param.index, 11);

    // Copying a frame onto itself must keep its contents. So the copy cannot empty the destination
    // before it has read the source.
    FrameSettingCopy(&shared, &shared);
    ASSERT_EQ(shared.graph.verticals[0].selectionCount, 2);
    EXPECT_EQ(shared.graph.verticals[0].selections[1].format.label, "curve 1");
}

namespace {

// The whole frame: its own line and all three blocks, whatever its kind.
template <typename Io, typename Frame> void EveryBlockFields(Io& io, Frame& frame)
{
    // Filling and coverage use this walk because they must reach all three blocks. The snapshot
    // comparison below walks with FrameFields instead, after the kind is set.
    FrameLineFields(io, frame);
    GraphFields(io, frame.graph);
    ParametricFields(io, frame.parametric);
    ContourFields(io, frame.contour);
}

} // namespace

// A member added to a record but not to the field list would be neither saved nor copied, and
// a list or array among them would stay shared between the dialogs' working copy and the
// document.
TEST(FrameSettingCopy, FieldListReachesEveryMemberOfEachRecord)
{
    using test::UnlistedBytes;
    using Offsets = std::vector<size_t>;
    // UnlistedBytes gives the member-byte offsets that no listed field reaches. An empty vector
    // means full coverage, and any offsets it returns locate the unlisted member inside the
    // record.
    EXPECT_EQ(UnlistedBytes<RFrameSetting>([](auto& io, auto& f) { EveryBlockFields(io, f); }), Offsets {})
        << "RFrameSetting";
    EXPECT_EQ(UnlistedBytes<SVaxisScalar>([](auto& io, auto& v) { VerticalFields(io, v); }), Offsets {})
        << "SVaxisScalar";
    EXPECT_EQ(UnlistedBytes<SParamCurve>([](auto& io, auto& c) { CurveFields(io, c); }), Offsets {}) << "SParamCurve";
    EXPECT_EQ(UnlistedBytes<RSelection>([](auto& io, auto& s) { SelectionFields(io, s, true); }), Offsets {})
        << "RSelection";
}

// FieldFiller gives each listed field a value of its own and each list two elements. The snapshots
// then compare "name=value" text in walking order, and the storage pointer of each list met.
TEST(FrameSettingCopy, FilledFrameOfEachKindCopiesEveryFieldAndSharesNoList)
{
    for (PlotKind kind : kPlotKinds) {
        SCOPED_TRACE(PlotTypeOf(kind));
        RFrameSetting source;
        test::FieldFiller filler;
        EveryBlockFields(filler, source);
        // The kind is set last, so it holds whatever the filler wrote into the frame's fields.
        source.SetKind(kind);

        RFrameSetting destination;
        FrameSettingCopy(&source, &destination);
        test::FieldSnapshot from;
        test::FieldSnapshot to;
        FrameFields(from, source);
        FrameFields(to, destination);
        EXPECT_EQ(to.fields, from.fields);
        // Both walks run over frames of the same kind and filled lengths, so they must meet the
        // same number of lists.
        ASSERT_EQ(to.arrays.size(), from.arrays.size());
        for (size_t i = 0; i < from.arrays.size(); ++i) {
            // A null pointer would mark an empty list, and then the inequality below would prove
            // nothing. The filler's two elements keep every source list non-null.
            EXPECT_NE(from.arrays[i], nullptr) << "list " << i << " of the source is filled";
            EXPECT_NE(to.arrays[i], from.arrays[i]) << "list " << i << " is shared";
        }
    }
}
