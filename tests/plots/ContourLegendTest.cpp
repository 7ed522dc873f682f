#include "pages/PagesTestSupport.h"
#include "plots/RContour.h"
#include "plots/RGraphCommon.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korva;
using korva::test::Decode;
using korva::test::DecodedRecord;
using korva::test::TestHost;

namespace {

// A plotter over a box of the given size, mapped into the frame (40, 30) - (250, 190), with
// the mapping fields set as DrawContour sets them.
struct Plot {
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    RContour c;
    size_t before = Decode(page->stream).size();

    Plot(double w, double h, int vectors = 0)
        : c(4, 2, vectors)
    {
        c.SetPointLocation(0, 0, 0);
        c.SetPointLocation(1, w, 0);
        c.SetPointLocation(2, w, h);
        c.SetPointLocation(3, 0, h);
        c.SetTriangleData(0, 0, 1, 2, 1);
        c.SetTriangleData(1, 0, 2, 3, 1);
        c.x0 = 40;
        c.y0 = 30;
        c.x1 = 250;
        c.y1 = 190;
        c.SetCellAttribute();
        c.CalcScaleData(0);
    }
    std::vector<DecodedRecord> Records() const
    {
        auto r = Decode(page->stream);
        r.erase(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(before));
        return r;
    }
};

std::vector<DecodedRecord> Only(const std::vector<DecodedRecord>& all, int code)
{
    std::vector<DecodedRecord> out;
    for (const auto& r : all)
        if (r.code == code)
            out.push_back(r);
    return out;
}

} // namespace

TEST(ContourLegend, ThreeLevelsGiveFourEqualBands)
{
    Plot p(1, 1);
    for (double v : {1.0, 2.0, 3.0})
        p.c.AddContourLevel(v);
    p.c.DrawLegend(p.page, 2);
    const auto all = p.Records();
    const auto rings = Only(all, kRecFillPoint);
    ASSERT_EQ(rings.size(), 16u);
    const auto fills = Only(all, kRecFill);
    ASSERT_EQ(fills.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(rings[4 * k].values[1], 30 + k * 40.0);
        EXPECT_DOUBLE_EQ(rings[4 * k + 1].values[1], 30 + (k + 1) * 40.0);
        double r, g, b;
        FloatToColor(2, k / 3.0, r, g, b);
        EXPECT_EQ(fills[static_cast<size_t>(k)].values, (std::vector<double> {r, g, b})) << k;
    }
    // Bar one u (0.05 x 160 = 8) right of the data's right edge at 225, 8 wide.
    EXPECT_DOUBLE_EQ(rings[0].values[0], 241);
    EXPECT_DOUBLE_EQ(rings[2].values[0], 233);
    const auto texts = Only(all, kRecText);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "1");
    EXPECT_EQ(texts[2].text, "3");
    EXPECT_DOUBLE_EQ(texts[1].values[1], 110 - 2);
    EXPECT_DOUBLE_EQ(texts[1].values[2], 4);
    // Bottom line, three separators and the frame.
    EXPECT_EQ(Only(all, kRecPlot).size(), 2u + 6u + 4u);
}

TEST(ContourLegend, PaintModesOfTheLegend)
{
    {
        Plot p(1, 1);
        p.c.AddContourLevel(1);
        p.c.DrawLegend(p.page, -2);
        const auto all = p.Records();
        EXPECT_EQ(Only(all, kRecFill).size(), 2u);
        EXPECT_EQ(Only(all, kRecPlot).size(), 0u);
    }
    {
        Plot p(1, 1);
        p.c.AddContourLevel(1);
        p.c.DrawLegend(p.page, 0);
        const auto all = p.Records();
        EXPECT_EQ(Only(all, kRecFill).size(), 0u);
        EXPECT_EQ(Only(all, kRecCloseRing).size(), 2u);
        EXPECT_EQ(Only(all, kRecPlot).size(), 2u + 2u + 4u);
    }
    {
        Plot p(1, 1);
        p.c.DrawLegend(p.page, 2);
        EXPECT_TRUE(p.Records().empty());
    }
}

TEST(ContourLegend, XRulerTicksWithinTheData)
{
    Plot p(7.3, 1);
    p.c.DrawXYscale(p.page, 1.0);
    const auto all = p.Records();
    std::vector<QString> numbers;
    for (const auto& r : Only(all, kRecTextCentre))
        if (r.values[3] == 0)
            numbers.push_back(r.text);
    EXPECT_EQ(numbers, (std::vector<QString> {"0", "1", "2", "3", "4", "5", "6", "7"}));
    // No factor under the x ruler for exponent 0.
    for (const auto& r : Only(all, kRecTextRight))
        EXPECT_NE(r.values[3], 0.0);
    // Minor ticks: 4 between neighbours up to 7, and 1 of the 4 after 7 (7.2) lies within 7.3.
    int minor = 0;
    const double h = 0.5 * 0.03 * 210; // the data fills the width: s = 210
    const auto plots = Only(all, kRecPlot);
    for (size_t i = 0; i + 1 < plots.size(); ++i)
        if (plots[i].n == 3 && plots[i + 1].n == 2 && plots[i].values[0] == plots[i + 1].values[0]
            && std::fabs(plots[i].values[1] - plots[i + 1].values[1] - 0.5 * h) < 1e-9)
            ++minor;
    EXPECT_EQ(minor, 7 * 4 + 1);
}

TEST(ContourLegend, PowerOfTenFactor)
{
    {
        // 0 .. 73 with unit 1: exponent 1, only "x10".
        Plot p(73, 40);
        p.c.DrawXYscale(p.page, 1.0);
        const auto all = p.Records();
        const auto right = Only(all, kRecTextRight);
        ASSERT_GE(right.size(), 1u);
        EXPECT_EQ(right[0].text, "x10");
        for (const auto& r : Only(all, kRecText))
            EXPECT_NE(r.text, " 1");
    }
    {
        // 0 .. 0.0073: exponent -3 on the x ruler, superscript " -3" and "x10".
        Plot p(0.0073, 0.004);
        RScaleData s;
        AutoScaling(0, 0.0073, 0, 5, &s);
        ASSERT_EQ(s.exponent, -3);
        p.c.DrawXYscale(p.page, 1.0);
        const auto all = p.Records();
        std::vector<QString> texts;
        for (const auto& r : Only(all, kRecText))
            if (r.values[3] == 0)
                texts.push_back(r.text);
        EXPECT_EQ(texts, std::vector<QString> {" -3"});
        EXPECT_EQ(Only(all, kRecTextRight).size(), 2u);
    }
}

TEST(ContourLegend, VectorArrows)
{
    {
        // Zero vectors with vmax 0: factor 1, each arrow a point.
        Plot p(1, 1, 2);
        p.c.SetPointLoactionVF(0, 0.5, 0.5);
        p.c.SetPointLoactionVF(1, 0.2, 0.2);
        p.c.DrawVector(p.page, 1.0, 0.0);
        const auto plots = Only(p.Records(), kRecPlot);
        ASSERT_EQ(plots.size(), 10u);
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(plots[static_cast<size_t>(i)].values[0], 65 + 80);
    }
    {
        // The longest vector (length 2) with ratio 1 is as long as the longest cell edge, the
        // square's diagonal (turned so that it stays within the frame).
        Plot p(1, 1, 2);
        p.c.SetPointLoactionVF(0, 0, 0);
        p.c.SetVectorData(0, 1.6, 1.2);
        p.c.SetPointLoactionVF(1, 0, 0);
        p.c.SetVectorData(1, 0, 1);
        p.c.DrawVector(p.page, 1.0, 0.0);
        const auto plots = Only(p.Records(), kRecPlot);
        ASSERT_EQ(plots.size(), 10u);
        const double dx = plots[1].values[0] - plots[0].values[0], dy = plots[1].values[1] - plots[0].values[1];
        const double length = std::hypot(dx, dy);
        EXPECT_NEAR(length, std::sqrt(2.0) * 160, 1e-9);
        // Head barbs at 80 % of the shaft, 10 % to the side.
        EXPECT_NEAR(plots[2].values[0] - plots[0].values[0], 0.8 * dx - 0.1 * dy, 1e-9);
        EXPECT_NEAR(plots[2].values[1] - plots[0].values[1], 0.8 * dy + 0.1 * dx, 1e-9);
    }
    {
        // No cell to measure by: the longest vector with ratio 2 is twice the legend bar's width,
        // 5 % of the frame's width that the data box (0..4 x 0..1) fills.
        TestHost host;
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        const size_t before = Decode(page->stream).size();
        RContour c(0, 0, 2);
        c.SetPointLoactionVF(0, 0, 0);
        c.SetVectorData(0, 3, 4);
        c.SetPointLoactionVF(1, 4, 1);
        c.SetVectorData(1, -1, 0);
        c.x0 = 40;
        c.y0 = 30;
        c.x1 = 250;
        c.y1 = 190;
        c.CalcScaleData(0);
        ASSERT_EQ(c.fitWidth, 1);
        c.DrawVector(page, 2.0, 0.0);
        auto all = Decode(page->stream);
        all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(before));
        const auto plots = Only(all, kRecPlot);
        ASSERT_EQ(plots.size(), 10u);
        const auto length = [&](size_t i) {
            return std::hypot(plots[i + 1].values[0] - plots[i].values[0], plots[i + 1].values[1] - plots[i].values[1]);
        };
        EXPECT_NEAR(length(0), 2 * 0.05 * 210, 1e-9);
        EXPECT_NEAR(length(5), 2 * 0.05 * 210 / 5, 1e-9);
    }
}
