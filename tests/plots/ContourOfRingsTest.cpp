// Contour pages of node layouts that simulation results are made of (a ring of nodes, a polar
// grid with and without its centre) against the same field over a square grid. A ring alone
// has no node inside, so its field is linear in x and y, which any triangulation draws exactly;
// the polar grids draw a curved field, which only cells between neighbouring rings draw as the
// square grid does: a thin cell across several rings puts its bands off. Where the layout has
// nodes the pages must agree, with every node's surroundings drawn and no stroke where the
// square grid's page has none.
#include "pages/PagesTestSupport.h"
#include "pages/CanvasReplay.h"
#include "platform/PainterCanvas.h"
#include "plots/ContourPages.h"
#include "support/FakeContourStore.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace korva;
using korva::test::TestHost;

namespace {

double Field(double x, double y, bool curved)
{
    return 0.3 * x + 0.7 * y + 0.1 + (curved ? 0.5 * (x * x + y * y) : 0.0);
}

// The page of the field over the nodes, drawn at 96 dpi.
QImage ContourImage(const std::vector<std::array<double, 2>>& nodes, bool curved)
{
    FakeContourStore store;
    std::vector<std::array<double, 3>> points;
    std::vector<double> values;
    for (const auto& q : nodes) {
        points.push_back({-1.0, q[0], q[1]});
        values.push_back(Field(q[0], q[1], curved));
    }
    const int grid = store.AddGrid(6, points);
    const int v = store.AddVariable(2 | 4, 2);
    store.coupledIndex[v] = {grid, SGridIndex {-1, -1}, {}};
    store.values[v] = values;
    RFrameSetting frame;
    frame.plotType = 2;
    frame.title = "Field";
    frame.contour.variable = v;
    frame.contour.autoLevels = 0;
    frame.contour.legend = 0;
    // Grey bands, so that no band has the colour of the lines.
    frame.contour.paintMode = 1;
    frame.contour.levels.SetLength(20);
    for (int i = 0; i < 20; ++i)
        frame.contour.levels[i] = -1.8 + 0.3 * i;
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    EXPECT_EQ(CreateContourVector(store, frame, 0, page), 0);
    QImage image(1122, 793, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        PainterCanvas canvas(&image);
        EXPECT_EQ(ReplayPage(*page, canvas, TPageTarget(96, 793)), 0);
    }
    pl_DeleteAllPage();
    return image;
}

// The contour lines' pen.
bool IsLine(QRgb c) { return c == qRgb(0, 0, 255); }
bool IsWhite(QRgb c) { return c == qRgb(255, 255, 255); }

struct Layout {
    std::string name;
    std::function<std::vector<std::array<double, 2>>()> nodes;
    bool curved; // the field
    double from; // the radius from which the layout has nodes all round
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

std::vector<std::array<double, 2>> Rings(int rings, int perRing, double inner, bool centre)
{
    std::vector<std::array<double, 2>> p;
    if (centre)
        p.push_back({0.0, 0.0});
    for (int r = 0; r < rings; ++r) {
        const double radius = rings > 1 ? inner + (2.0 - inner) * r / (rings - 1) : 2.0;
        for (int i = 0; i < perRing; ++i)
            p.push_back({radius * std::cos(2 * M_PI * i / perRing), radius * std::sin(2 * M_PI * i / perRing)});
    }
    return p;
}

class RingPages : public ::testing::TestWithParam<Layout> {};

TEST_P(RingPages, AgreeWithTheSquareGridInsideTheRing)
{
    std::vector<std::array<double, 2>> square;
    for (int j = 0; j <= 80; ++j)
        for (int i = 0; i <= 80; ++i)
            square.push_back({-2.0 + 0.05 * i, -2.0 + 0.05 * j});
    const QImage reference = ContourImage(square, GetParam().curved);
    const QImage image = ContourImage(GetParam().nodes(), GetParam().curved);

    // The square's drawing fills the data's box [-2, 2] x [-2, 2]; it gives the pixels' scale.
    int x0 = image.width(), x1 = -1, y0 = image.height(), y1 = -1;
    for (int y = 60; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!IsWhite(reference.pixel(x, y)) && !IsLine(reference.pixel(x, y))) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GT(x1 - x0, 300);
    const double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1), scale = 0.25 * (x1 - x0);
    // Lines of either page near a pixel.
    auto lineNear = [](const QImage& im, int x, int y, int reach) {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (IsLine(im.pixel(x + dx, y + dy)))
                    return true;
        return false;
    };
    // The bands' colours follow each page's own range of values, so a band of the square's page
    // must be one colour of the other page: the colour most of its pixels have.
    std::map<QRgb, std::map<QRgb, int>> colours;
    int inside = 0, uncovered = 0, strayLine = 0, missingLine = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double r = std::hypot((x - cx) / scale, (y - cy) / scale);
            if (r > 1.96 || r < GetParam().from)
                continue;
            ++inside;
            const QRgb a = image.pixel(x, y), b = reference.pixel(x, y);
            if (IsWhite(a) && !IsWhite(b))
                ++uncovered;
            if (IsLine(a) && !lineNear(reference, x, y, 2))
                ++strayLine;
            if (IsLine(b) && !lineNear(image, x, y, 2))
                ++missingLine;
            if (!IsLine(a) && !IsLine(b) && !lineNear(image, x, y, 2) && !lineNear(reference, x, y, 2))
                ++colours[b][a];
        }
    int otherColour = 0;
    for (const auto& [band, seen] : colours) {
        int most = 0, all = 0;
        for (const auto& [colour, count] : seen) {
            most = std::max(most, count);
            all += count;
        }
        otherColour += all - most;
    }
    ASSERT_GT(inside, 100000);
    EXPECT_GE(colours.size(), 8u);
    EXPECT_EQ(uncovered, 0) << uncovered << " of " << inside << " pixels not drawn";
    EXPECT_LT(otherColour, inside / 1000) << otherColour << " of " << inside << " pixels in another band";
    EXPECT_EQ(strayLine, 0) << "pixels of lines the square grid's page does not have";
    EXPECT_EQ(missingLine, 0) << "pixels of the square grid's lines not drawn";
}

INSTANTIATE_TEST_SUITE_P(ContourPages, RingPages,
    ::testing::Values(Layout {"ring_of_2000", [] { return Rings(1, 2000, 2.0, false); }, false, 0.0},
        Layout {"polar_11x2000", [] { return Rings(11, 2000, 1.0, false); }, true, 1.02},
        Layout {"polar_11x2000_with_centre", [] { return Rings(11, 2000, 0.05, true); }, true, 0.0}),
    [](const ::testing::TestParamInfo<Layout>& info) { return info.param.name; });

} // namespace
