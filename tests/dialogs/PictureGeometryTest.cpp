/*
 * Tests the mapping between data and pixel coordinates in RCoord, and the cell and point lookups
 * of TElementIndex and TPointIndex. The expected numbers in the geometry tests are worked out by
 * hand. Each lookup is checked against FindCellScan or FindGridScan, the linear scans over the
 * tables. A fixed-seed random mesh confirms that the indexes and the scans give the same answers,
 * including for queries outside the data.
 */
#include "dialogs/PictureIndex.h"
#include "dialogs/RCoord.h"

#include <gtest/gtest.h>

#include <random>

namespace korva {
namespace {

// Builds a mapping with a total margin of 0.06, so the data span gets 94% of the side that limits
// it. For example, 10 data units across 400 pixels give 0.94 * 400 / 10 = 37.6 pixels per unit.
RCoord Box(int w, int h, double x0, double x1, double y0, double y1)
{
    RCoord c(w, h);
    c.margin = 0.06;
    c.xMin = x0;
    c.xMax = x1;
    c.yMin = y0;
    c.yMax = y1;
    // The bounds must be set before this call, because the call derives the scale and origins from
    // them.
    c.calcScaleData();
    return c;
}

TEST(RCoord, WideDataFillsTheWidthAndIsCentredVertically)
{
    struct Case {
        int size; // square canvas: 100% and 200% of a 400-pixel client area
        double scale;
        int px0, px10, py0, py5;
    };
    // At 400 pixels, x = 0 maps to 12 (3% of 400) and x = 10 maps to 388. The y span of 5 * 37.6 =
    // 188 pixels is centred on 200, which puts y = 0 at 294 and y = 5 at 106, because pixel y
    // grows downward.
    const Case cases[] = {
        {400, 37.6, 12, 388, 294, 106},
        {800, 75.2, 24, 776, 588, 212},
    };
    for (const Case& c : cases) {
        const RCoord m = Box(c.size, c.size, 0, 10, 0, 5);
        EXPECT_DOUBLE_EQ(m.scale, 0.94 * c.size / 10) << c.size;
        EXPECT_NEAR(m.scale, c.scale, 1e-12);
        EXPECT_EQ(m.xOrigin, 0.0);
        // On the square canvas the shorter y span is shifted by (10 - 5) / 2 data units so that it
        // sits centred.
        EXPECT_DOUBLE_EQ(m.yOrigin, -2.5);
        EXPECT_EQ(m.calcPX(0), c.px0);
        EXPECT_EQ(m.calcPX(10), c.px10);
        EXPECT_EQ(m.calcPY(0), c.py0);
        EXPECT_EQ(m.calcPY(5), c.py5);
        EXPECT_EQ((m.calcPY(0) + m.calcPY(5)) / 2, c.size / 2); // centred vertically
        // Pixels are integers, so a round trip is only exact to within one pixel's worth of data
        // units.
        EXPECT_NEAR(m.calcX(m.calcPX(10)), 10, 1 / m.scale);
        EXPECT_NEAR(m.calcY(m.calcPY(5)), 5, 1 / m.scale);
    }
}

TEST(RCoord, TallDataFillsTheHeightAndCoincidingPointsSitInTheMiddle)
{
    // Here the height limits the scale: 0.94 * 200 / 4 = 47. The x span of 47 pixels is centred on
    // 200.
    const RCoord tall = Box(400, 200, 0, 1, 0, 4);
    EXPECT_DOUBLE_EQ(tall.scale, 0.94 * 200 / 4);
    EXPECT_EQ(tall.yOrigin, 0.0);
    EXPECT_EQ((tall.calcPX(0) + tall.calcPX(1)) / 2, 200);

    // A single point has zero span in both directions. The scale falls back to 1 and the point
    // lands at the canvas centre (150, 100).
    const RCoord one = Box(300, 200, 2, 2, 7, 7);
    EXPECT_EQ(one.scale, 1.0);
    EXPECT_EQ(one.calcPX(2), 150);
    EXPECT_EQ(one.calcPY(7), 100);

    RCoord none(100, 100); // no points: no scale, pixels map to 0
    none.calcScaleData();
    EXPECT_EQ(none.scale, 0.0);
    EXPECT_EQ(none.calcX(50), 0.0);
    EXPECT_EQ(none.calcY(50), 0.0);
}

// Points 1..6 of a small mesh: a triangle (1,2,3) and a quad (2,4,5,3) beside it.
struct SmallMesh {
    std::vector<RParam> points;
    std::vector<SPolygon> polygons;
    SmallMesh()
    {
        // Polygon vertices are 1-based indices into these points, and 0 fills the unused slots.
        // Point 6 at (9, 9) lies in no polygon.
        const double xy[][2] = {{0, 0}, {2, 0}, {0, 2}, {4, 0}, {4, 2}, {9, 9}};
        for (const auto& p : xy) {
            RParam r;
            r.value[1] = p[0];
            r.value[2] = p[1];
            points.push_back(r);
        }
        polygons.push_back(SPolygon {3, {1, 2, 3, 0}});
        polygons.push_back(SPolygon {4, {2, 4, 5, 3}});
        polygons.push_back(SPolygon {2, {1, 6, 0, 0}}); // degenerate: never found
        polygons.push_back(SPolygon {3, {1, 7, 3, 0}}); // names a missing point: never found
    }
};

TEST(PictureIndex, CellSearchFindsTrianglesAndQuadsStrictlyInside)
{
    SmallMesh mesh;
    TElementIndex index;
    index.Build(mesh.points.data(), 6, mesh.polygons.data(), 4);
    struct Case {
        double x, y;
        int element;
    };
    // A point counts only if it is strictly inside a polygon. Shared edges, corners and outer
    // edges all give -1, from the index and from the scan alike.
    const Case cases[] = {
        {0.5, 0.5, 0}, // triangle
        {3.5, 1.0, 1}, // quad
        {2.5, 1.8, 1}, // quad, right of the shared edge
        {1.0, 1.0, -1}, // on the shared edge
        {0.0, 0.0, -1}, // a corner
        {1.0, 0.0, -1}, // on the lower edge
        {5.0, 1.0, -1}, // outside
        {8.0, 8.0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(index.FindCell(c.x, c.y), c.element) << c.x << "," << c.y;
        EXPECT_EQ(FindCellScan(mesh.points.data(), 6, mesh.polygons.data(), 4, c.x, c.y), c.element);
    }
    // Usable is false both for the two-vertex polygon and for the polygon that names point 7 when
    // only 6 points exist.
    EXPECT_TRUE(index.Usable(1));
    EXPECT_FALSE(index.Usable(2));
    EXPECT_FALSE(index.Usable(3));
    EXPECT_EQ(index.Visible(3, 0.5, 10, 10), (std::vector<int> {1}));
}

TEST(PictureIndex, IndexAnswersWhatTheScanInTableOrderAnswers)
{
    // The fixed seed makes the mesh and the queries the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coord(0, 10);
    std::vector<RParam> points(300);
    for (RParam& p : points) {
        p.value[1] = coord(random);
        // The y values span only 0 to 3 while x spans 0 to 10.
        p.value[2] = coord(random) * 0.3; // flat data
    }
    // Overlapping random triangles and quads, some named twice.
    std::vector<SPolygon> polygons;
    std::uniform_int_distribution<int> vertex(1, 300);
    for (int e = 0; e < 400; ++e) {
        SPolygon p;
        // Every third polygon is a quad. Vertices are drawn independently, so one polygon can
        // repeat a point.
        p.vertexCount = e % 3 == 0 ? 4 : 3;
        for (int k = 0; k < p.vertexCount; ++k)
            p.vertices[k] = vertex(random);
        polygons.push_back(p);
    }
    TElementIndex cells;
    cells.Build(points.data(), 300, polygons.data(), 400);
    TPointIndex grid;
    grid.Build(points.data(), 300);
    for (int i = 0; i < 3000; ++i) {
        // The query box reaches past the data on every side, so misses are compared as well as
        // hits.
        const double x = coord(random) * 1.1 - 0.5;
        const double y = coord(random) * 0.35 - 0.2;
        // ASSERT stops at the first disagreement, so a fault reports a single query instead of
        // thousands.
        ASSERT_EQ(cells.FindCell(x, y), FindCellScan(points.data(), 300, polygons.data(), 400, x, y));
        for (double r : {0.01, 0.3, 3.0})
            ASSERT_EQ(grid.FindGrid(x, y, r), FindGridScan(points.data(), 300, x, y, r));
    }
}

TEST(PictureIndex, PointSearchTakesTheFirstPointStrictlyInsideTheRadius)
{
    std::vector<RParam> points(3);
    const double xy[][2] = {{1, 1}, {0, 0}, {0.5, 0}};
    for (int i = 0; i < 3; ++i) {
        points[static_cast<size_t>(i)].value[1] = xy[i][0];
        points[static_cast<size_t>(i)].value[2] = xy[i][1];
    }
    TPointIndex index;
    index.Build(points.data(), 3);
    // Point 1 is 0.2 away and point 2 is 0.3 away, so both lie within 0.5.
    EXPECT_EQ(index.FindGrid(0.2, 0, 0.5), 1); // both 1 and 2 are near: the first wins
    // Point 2 is exactly 0.5 away. The distance must be less than the radius, not equal to it.
    EXPECT_EQ(index.FindGrid(0.5, 0.5, 0.5), -1); // nothing strictly within
    // A zero radius finds nothing, even for a query that falls exactly on a point.
    EXPECT_EQ(index.FindGrid(1, 1, 0), -1);
    EXPECT_EQ(index.FindGrid(1, 1.2, 0.3), 0);
}

} // namespace
} // namespace korva
