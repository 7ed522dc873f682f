#include "plots/RFrameSetting.h"

#include <gtest/gtest.h>

using namespace korva;

namespace {

void ExpectAxisDefaults(const SAxisSetting& axis)
{
    EXPECT_TRUE(axis.label.isEmpty());
    EXPECT_EQ(axis.logScale, 0);
    EXPECT_EQ(axis.autoScale, 1);
    EXPECT_EQ(axis.flags, 3);
    EXPECT_EQ(axis.scale.min, 0.0);
    EXPECT_EQ(axis.scale.interval, 0.2);
    EXPECT_EQ(axis.scale.minorInterval, 0.1);
    EXPECT_EQ(axis.scale.majorCount, 5);
    EXPECT_EQ(axis.scale.exponent, 0);
}

void ExpectFormatDefaults(const SLineFormat& format)
{
    EXPECT_EQ(format.color, -999);
    EXPECT_EQ(format.lineStyle, -999);
    EXPECT_EQ(format.marker, -999);
    EXPECT_EQ(format.markerInterval, -999);
    EXPECT_EQ(format.labelMode, 2);
    EXPECT_EQ(format.labelPosition, 0.5);
    EXPECT_TRUE(format.label.isEmpty());
}

void ExpectSelectionDefaults(const RSelection& s)
{
    ExpectFormatDefaults(s.format);
    for (double v : s.param.value)
        EXPECT_EQ(v, -1.0);
    EXPECT_EQ(s.param.childCount, 0);
    EXPECT_EQ(s.param.childGrids[0], -1);
    EXPECT_EQ(s.param.childGrids[1], -1);
    EXPECT_EQ(s.param.index, -1);
}

} // namespace

TEST(RFrameSetting, NewFrameHoldsEveryDefault)
{
    const RFrameSetting f;
    EXPECT_EQ(f.plotType, 0);
    EXPECT_TRUE(f.title.isEmpty());
    EXPECT_TRUE(f.plot);

    EXPECT_EQ(f.graph.horizontalParameter, -1);
    ExpectAxisDefaults(f.graph.horizontalAxis);
    EXPECT_EQ(f.graph.factor, 1.0);
    EXPECT_EQ(f.graph.offset, 0.0);
    EXPECT_EQ(f.graph.rangeEnabled, 0);
    EXPECT_EQ(f.graph.rangeMin, -1e35);
    EXPECT_EQ(f.graph.rangeMax, 1e35);
    EXPECT_TRUE(f.graph.verticals.Empty());

    EXPECT_EQ(f.parametric.parameter, -1);
    EXPECT_EQ(f.parametric.rangeEnabled, 0);
    EXPECT_EQ(f.parametric.rangeMin, -1e35);
    EXPECT_EQ(f.parametric.rangeMax, 1e35);
    EXPECT_TRUE(f.parametric.curves.Empty());
    ExpectAxisDefaults(f.parametric.horizontalAxis);
    ExpectAxisDefaults(f.parametric.verticalAxis);

    const SContourSetting& c = f.contour;
    EXPECT_EQ(c.drawContour, 1);
    EXPECT_EQ(c.variable, -1);
    EXPECT_EQ(c.factor, 1.0);
    EXPECT_EQ(c.offset, 0.0);
    EXPECT_EQ(c.aspectRatio, 1.0);
    EXPECT_EQ(c.paint, 1);
    EXPECT_EQ(c.paintMode, 0);
    EXPECT_EQ(c.line, 1);
    EXPECT_EQ(c.valueLabels, 0);
    EXPECT_EQ(c.selectionCount, 0);
    EXPECT_TRUE(c.selections.Empty());
    EXPECT_TRUE(c.levels.Empty());
    EXPECT_EQ(c.autoLevels, 1);
    EXPECT_EQ(c.legend, 1);
    EXPECT_EQ(c.xyScale, 0);
    EXPECT_EQ(c.areaVariable, -1);
    EXPECT_EQ(c.areaMin, -1e35);
    EXPECT_EQ(c.areaMax, 1e35);
    EXPECT_EQ(c.areaScaleOnly, 0);
    EXPECT_EQ(c.vector, 0);
    EXPECT_EQ(c.vectorHorizontal, -1);
    EXPECT_EQ(c.vectorVertical, -1);
    EXPECT_EQ(c.vectorRatio, 1.0);
    EXPECT_EQ(c.vectorMax, 0.0);
}

TEST(RFrameSetting, ListElementsAndSelectionsGetDefaults)
{
    ExpectFormatDefaults(SLineFormat());
    DynamicArray<RSelection> selections(2);
    ExpectSelectionDefaults(selections[1]);

    DynamicArray<SParamCurve> curves(1);
    EXPECT_EQ(curves[0].horizontalVariable, -1);
    EXPECT_EQ(curves[0].verticalVariable, -1);
    EXPECT_EQ(curves[0].horizontalFactor, 1.0);
    EXPECT_EQ(curves[0].verticalOffset, 0.0);
    ExpectSelectionDefaults(curves[0].horizontalSelection);
    ExpectSelectionDefaults(curves[0].verticalSelection);
    ExpectFormatDefaults(curves[0].format);
}

TEST(RFrameSetting, GrowingKeepsOldElementsAndAddsDefaults)
{
    DynamicArray<SVaxisScalar> verticals(2);
    verticals[0].variable = 4;
    verticals[1].variable = 7;
    verticals[1].selectionCount = 2;
    verticals[1].selections.SetLength(2);
    verticals[1].selections[0].param.index = 12;
    const DynamicArray<SVaxisScalar> before = verticals;

    verticals.SetLength(3);
    EXPECT_FALSE(verticals.SharesWith(before)) << "growth makes a new array";
    EXPECT_EQ(verticals[0].variable, 4);
    EXPECT_EQ(verticals[1].variable, 7);
    EXPECT_EQ(verticals[1].selectionCount, 2);
    EXPECT_TRUE(verticals[1].selections.SharesWith(before[1].selections)) << "carried over by plain copy";
    EXPECT_EQ(verticals[2].variable, -1);
    EXPECT_EQ(verticals[2].axisOwner, -1);
    EXPECT_EQ(verticals[2].factor, 1.0);
    EXPECT_EQ(verticals[2].offset, 0.0);
    EXPECT_EQ(verticals[2].selectionCount, 0);
    EXPECT_TRUE(verticals[2].selections.Empty());

    verticals[0].variable = 99;
    EXPECT_EQ(before[0].variable, 4) << "a holder of the old array keeps the old elements";

    verticals.SetLength(1);
    EXPECT_EQ(verticals.Length(), 1);
    EXPECT_EQ(verticals[0].variable, 99);
}

TEST(RFrameSetting, PlainCopySharesListsAndSelections)
{
    RFrameSetting a;
    a.title = "A";
    a.graph.verticals.SetLength(1);
    a.graph.verticals[0].selectionCount = 1;
    a.graph.verticals[0].selections.SetLength(1);
    a.contour.levels.SetLength(2);
    a.contour.selectionCount = 1;
    a.contour.selections.SetLength(1);

    RFrameSetting b;
    b = a;
    b.title = "B";
    b.graph.verticals[0].selections[0].format.label = "through B";
    b.contour.levels[1] = 5.0;
    b.contour.selections[0].param.index = 3;
    EXPECT_EQ(a.title, "A") << "text is held by value";
    EXPECT_EQ(a.graph.verticals[0].selections[0].format.label, "through B");
    EXPECT_EQ(a.contour.levels[1], 5.0);
    EXPECT_EQ(a.contour.selections[0].param.index, 3);

    b = b; // self-assignment changes nothing
    EXPECT_EQ(b.title, "B");
    EXPECT_TRUE(b.graph.verticals.SharesWith(a.graph.verticals));
}
