#include "plots/PlotKindDescriptor.h"

#include <gtest/gtest.h>

using namespace korva;

// The stored numbers are a document's: they may never move between kinds.
TEST(PlotKind, StoredNumbersNameTheirKindAndOthersNone)
{
    EXPECT_EQ(PlotKindOf(0), PlotKind::Normal);
    EXPECT_EQ(PlotKindOf(1), PlotKind::Parametric);
    EXPECT_EQ(PlotKindOf(2), PlotKind::ContourVector);
    for (const int stored : {-1, 3, 7, 1 << 30})
        EXPECT_FALSE(PlotKindOf(stored).has_value()) << stored;
    for (const PlotKind kind : kPlotKinds) {
        EXPECT_EQ(PlotKindOf(PlotTypeOf(kind)), kind);
        EXPECT_EQ(DescriptorOf(kind).kind, kind);
    }
}

// A number no kind has edits and copies the contour block, but gets no pages.
TEST(PlotKind, UnknownNumberUsesTheContourBlockAndGetsNoKind)
{
    RFrameSetting frame;
    frame.plotType = 9;
    EXPECT_FALSE(frame.Kind().has_value());
    EXPECT_EQ(frame.BlockKind(), PlotKind::ContourVector);
    frame.SetKind(PlotKind::Parametric);
    EXPECT_EQ(frame.plotType, 1);
}

TEST(PlotKind, PageCountsPerKind)
{
    RFrameSetting frame;
    frame.contour.selectionCount = 3;
    EXPECT_EQ(DescriptorOf(PlotKind::Normal).PageCount(frame), 1);
    EXPECT_EQ(DescriptorOf(PlotKind::Parametric).PageCount(frame), 1);
    EXPECT_EQ(DescriptorOf(PlotKind::ContourVector).PageCount(frame), 3);
    frame.contour.selectionCount = 0;
    EXPECT_EQ(DescriptorOf(PlotKind::ContourVector).PageCount(frame), 1);
}
