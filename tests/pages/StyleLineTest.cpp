/*
 * Tests RStyleLine, which draws MoveTo and LineTo segments as dashed strokes by appending plot
 * records to the page's stream. PlotsAfter decodes the whole stream and returns only the records
 * added since the previous check. Each dash shows as a record with pen 3 at its start and one with
 * pen 2 at its end. Between LineTo calls the line keeps its place in the dash pattern, in element
 * and position, so the next segment resumes mid-dash or mid-gap. The scale multiplies the pattern
 * lengths.
 */
#include "PagesTestSupport.h"
#include "pages/RStyleLine.h"

#include <gtest/gtest.h>

using namespace korva;
using korva::test::Decode;
using korva::test::TestHost;

namespace {

struct Plot {
    double x, y;
    int pen;
    friend bool operator==(const Plot&, const Plot&) = default;
};

std::ostream& operator<<(std::ostream& os, const Plot& p)
{
    return os << "(" << p.x << "," << p.y << "," << p.pen << ")";
}

// Plot records written since the given number of records.
std::vector<Plot> PlotsAfter(ROrvanePage* page, size_t& seen)
{
    const auto records = Decode(page->stream);
    std::vector<Plot> plots;
    // Skips the first seen records; the tests start seen at 3, so the stream's first three records
    // are never compared.
    for (size_t i = seen; i < records.size(); ++i)
        plots.push_back(Plot {records[i].values[0], records[i].values[1], records[i].n});
    seen = records.size();
    return plots;
}

} // namespace

TEST(StyleLine, PatternCarriesOverFromOneSegmentToTheNext)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    size_t seen = 3;
    RStyleLine line(page, 1);
    line.MoveTo(0, 0);
    EXPECT_EQ(PlotsAfter(page, seen).size(), 0u);
    line.LineTo(20, 0, 1);
    // Style 1 at scale 1 alternates 7 on and 7 off: a dash from 0 to 7, a gap to 14, then a dash
    // from 14 that stops at 20 with 6 of its 7 units used, hence element 0 and position 6.
    EXPECT_EQ(PlotsAfter(page, seen), (std::vector<Plot> {{0, 0, 3}, {7, 0, 2}, {14, 0, 3}, {20, 0, 2}}));
    EXPECT_EQ(line.element, 0);
    EXPECT_DOUBLE_EQ(line.position, 6);
    line.LineTo(30, 0, 1);
    // The next segment finishes the open dash with its last unit (20 to 21), gaps 7 units to 28
    // and stops 2 units into a new dash.
    EXPECT_EQ(PlotsAfter(page, seen), (std::vector<Plot> {{20, 0, 3}, {21, 0, 2}, {28, 0, 3}, {30, 0, 2}}));
    EXPECT_EQ(line.element, 0);
    EXPECT_DOUBLE_EQ(line.position, 2);
    line.LineTo(30, 0, 1);
    // A zero-length segment still emits a start and an end record at its point and leaves the
    // pattern position unchanged.
    EXPECT_EQ(PlotsAfter(page, seen), (std::vector<Plot> {{30, 0, 3}, {30, 0, 2}}));
    EXPECT_DOUBLE_EQ(line.position, 2);
    line.MoveTo(0, 10);
    line.LineTo(5, 10, 0);
    EXPECT_EQ(PlotsAfter(page, seen), (std::vector<Plot> {{0, 10, 3}, {5, 10, 2}}));
}

TEST(StyleLine, ScaleAndLongPatterns)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    size_t seen = 3;
    RStyleLine line(page, 0.5);
    line.MoveTo(0, 0);
    line.LineTo(0, 20, 6); // d17 g1 d1 g1 d20, in halves
    EXPECT_EQ(PlotsAfter(page, seen),
        (std::vector<Plot> {{0, 0, 3}, {0, 8.5, 2}, {0, 9, 3}, {0, 9.5, 2}, {0, 10, 3}, {0, 20, 2}, {0, 20, 2}}));
    EXPECT_EQ(line.element, 0);
    EXPECT_DOUBLE_EQ(line.position, 0);
    // The last dash of the pattern runs on into the first dash of the next repetition: one
    // dash of 37 pattern units from 10 to 28.5.
    line.LineTo(0, 30, 6);
    EXPECT_EQ(PlotsAfter(page, seen),
        (std::vector<Plot> {{0, 20, 3}, {0, 28.5, 2}, {0, 29, 3}, {0, 29.5, 2}, {0, 30, 3}, {0, 30, 2}}));
    // The segment ends exactly where the gap before the long final dash runs out, so element 4 is
    // current.
    EXPECT_EQ(line.element, 4);
}

TEST(StyleLine, BadScaleOrStyleDrawsSolidInsteadOfHanging)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    size_t seen = 3;
    // A zero, negative or NaN scale falls back to one solid segment with just its two end records.
    for (double scale : {0.0, -1.0, std::nan("")}) {
        RStyleLine line(page, scale);
        line.MoveTo(0, 0);
        line.LineTo(10, 0, 3);
        EXPECT_EQ(PlotsAfter(page, seen), (std::vector<Plot> {{0, 0, 3}, {10, 0, 2}}));
    }
    RStyleLine line(page, 1);
    line.MoveTo(0, 0);
    // An infinite end point still yields only a start and an end record instead of stepping
    // through endless dashes.
    line.LineTo(INFINITY, 0, 1);
    EXPECT_EQ(PlotsAfter(page, seen).size(), 2u);
}

TEST(StyleLine, Patterns)
{
    // Pattern queries need no page, so a null one is passed; a count of -1 or a length of 0 marks
    // an out-of-range style or element.
    RStyleLine line(nullptr, 1);
    EXPECT_EQ(line.GetPatternCount(5), 5);
    EXPECT_EQ(line.GetPatternCount(6), 7);
    EXPECT_EQ(line.GetPatternCount(8), -1);
    EXPECT_EQ(line.GetPatternCount(-1), -1);
    EXPECT_EQ(line.GetPattern(0, 1), 14.0);
    EXPECT_EQ(line.GetPattern(0, 2), 0.0);
    EXPECT_EQ(line.GetPattern(-1, 0), 0.0);
    EXPECT_EQ(line.GetPattern(2, 5), 20.0);
    EXPECT_EQ(line.GetPattern(2, 20), 0.0);
}
