#include "MeshTestSupport.h"
#include "mesher/OutlineWalk.h"

#include <cmath>
#include <random>

using namespace korva;
using korva::testing::Build;
using korva::testing::TestEditor;
using korva::testing::TestMesher;

namespace {

using List = std::vector<int>;

// Outer square 0..4, a hole 1..3 inside it and an island 1.5..2.5 inside the hole.
const char* kNested = "point 0 0\npoint 4 0\npoint 4 4\npoint 0 4\nline 0 1\nline 1 2\nline 2 3\nline 3 0\n"
                      "point 1 1\npoint 3 1\npoint 3 3\npoint 1 3\nline 4 5\nline 5 6\nline 6 7\nline 7 4\n"
                      "point 1.5 1.5\npoint 2.5 1.5\npoint 2.5 2.5\npoint 1.5 2.5\n"
                      "line 8 9\nline 9 10\nline 10 11\nline 11 8\n";

TEST(MeshPaths, SquareIsOnePath)
{
    TestEditor m(0);
    Build(m, korva::testing::kUnitSquare);
    TestMesher d(m);
    EXPECT_EQ(d.CheckPath(), 0);
    ASSERT_EQ(m.paths.size(), 1u);
    EXPECT_EQ(m.paths[0].segments, (List {0, 1, 2, 3}));
    for (const RSegment& s : m.segments)
        EXPECT_EQ(s.visited, 1);
    EXPECT_TRUE(d.freePoints.empty());
}

TEST(MeshPaths, WindingCountsHolesAndIslands)
{
    TestEditor m(0);
    Build(m, kNested);
    TestMesher d(m);
    ASSERT_EQ(d.CheckPath(), 0);
    EXPECT_EQ(m.paths.size(), 3u);
    struct Case {
        double x, y;
        int count;
    };
    const Case cases[] = {{-1, 2, 0}, {0.5, 2, 1}, {1.2, 2, 2}, {2, 2, 3}, {3.5, 3.5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(d.enclosePath(c.x, c.y), c.count) << c.x << ", " << c.y;

    // Cells keep where their centroid is inside an odd number of paths.
    std::vector<double> x, y;
    for (const RPoint& p : m.points) {
        x.push_back(p.x);
        y.push_back(p.y);
    }
    d.delaunay.CreateMeshByPoint(static_cast<int>(x.size()), x.data(), y.data());
    const size_t before = m.mesh.cell.size();
    d.removeOuterTriangle();
    EXPECT_LT(m.mesh.cell.size(), before);
    EXPECT_FALSE(m.mesh.cell.empty());
    for (const RCellTriangle& c : m.mesh.cell) {
        double gx = 0, gy = 0;
        for (const int n : c.node) {
            gx += m.mesh.gridPoint[static_cast<size_t>(n)].x / 3;
            gy += m.mesh.gridPoint[static_cast<size_t>(n)].y / 3;
        }
        EXPECT_EQ(d.enclosePath(gx, gy) % 2, 1) << gx << ", " << gy;
    }
}

TEST(MeshPaths, ArcPathsWindTheirWay)
{
    TestEditor m(0);
    // A circle of two arcs, one of them walked backwards by the chain.
    Build(m, "point -1 0\npoint 1 0\narc 0 1 1 div=6 ratio=0.2\narc 0 1 -1 div=6\n");
    TestMesher d(m);
    EXPECT_EQ(d.CheckPath(), 0);
    EXPECT_EQ(d.enclosePath(0, 0.9), 1);
    EXPECT_EQ(d.enclosePath(0, -0.9), 1);
    EXPECT_EQ(d.enclosePath(0, 1.1), 0);
}

// A star-shaped polygon of n corners about (cx, cy), radii between r0 and r1, as a script whose
// points are numbered from first.
QString StarPolygon(std::mt19937& random, int n, int first, double cx, double cy, double r0, double r1)
{
    std::uniform_real_distribution<double> radius(r0, r1);
    QString script;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n, r = radius(random);
        script += QStringLiteral("point %1 %2\n").arg(cx + r * std::cos(a), 0, 'g', 17).arg(cy + r * std::sin(a), 0, 'g', 17);
    }
    for (int i = 0; i < n; ++i)
        script += QStringLiteral("line %1 %2\n").arg(first + i).arg(first + (i + 1) % n);
    return script;
}

// The indexed test must answer as the full one everywhere, on and next to the boundary most of
// all: at corners, on pieces, and a hair's breadth either side of them at every scale.
TEST(MeshPaths, IndexAnswersAsTheFullTest)
{
    std::mt19937 random(30);
    struct Drawing {
        QString script;
        double scale;
    };
    std::vector<Drawing> drawings = {{QString::fromLatin1(kNested), 4.0},
        {QStringLiteral("point -1 0\npoint 1 0\narc 0 1 1 div=6 ratio=0.2\narc 0 1 -1 div=6\n"), 2.0},
        {QStringLiteral("point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\nline 0 1 div=4\nline 1 2\nline 2 3\nline 3 0\n"),
            1.0},
        // Corners bent by a hair, as a finely divided curve has them: the cell over three such
        // nodes has its centroid within a rounding of the pieces, yet far from the half turn.
        {QStringLiteral("point 0 0\npoint 0.5 1e-10\npoint 1 0\npoint 1 0.5\npoint 1.000000000003 1\n"
                        "point 0 1\npoint 1e-12 0.5\nline 0 1\nline 1 2\nline 2 3\nline 3 4\nline 4 5\n"
                        "line 5 6\nline 6 0\n"),
            1.0}};
    const double offsets[][3] = {{0, 0, 1}, {1e6, -3e6, 1e-3}, {-2.5, 7.0, 1e5}, {5.5e12, 0, 1}};
    for (int k = 0; k < 8; ++k) {
        const double* o = offsets[k % 4];
        const int n = 5 + k * 7;
        QString script = StarPolygon(random, n, 0, o[0], o[1], 0.5 * o[2], o[2]);
        if (k % 2 == 1)
            script += StarPolygon(random, 3 + k, n, o[0], o[1], 0.05 * o[2], 0.3 * o[2]);
        drawings.push_back({script, o[2]});
    }
    for (const Drawing& drawing : drawings) {
        TestEditor m(0);
        Build(m, drawing.script);
        TestMesher d(m);
        ASSERT_EQ(d.CheckPath(), 0) << drawing.script.toStdString();
        const RPathIndex index(m);
        double xLow = 1e300, xHigh = -1e300, yLow = 1e300, yHigh = -1e300;
        for (const RPoint& p : m.points) {
            xLow = std::min(xLow, p.x);
            xHigh = std::max(xHigh, p.x);
            yLow = std::min(yLow, p.y);
            yHigh = std::max(yHigh, p.y);
        }
        std::vector<std::pair<double, double>> probes;
        std::uniform_real_distribution<double> u(-0.2, 1.2), t(0.0, 1.0);
        for (int i = 0; i < 300; ++i)
            probes.emplace_back(xLow + u(random) * (xHigh - xLow), yLow + u(random) * (yHigh - yLow));
        // The centroid of each corner's two pieces.
        for (size_t i = 0; i < m.points.size(); ++i) {
            const RPoint& p = m.points[i];
            if (p.segments.size() != 2)
                continue;
            auto other = [&](int segment) -> const RPoint& {
                const RSegment& s = m.segments[static_cast<size_t>(segment)];
                return m.points[static_cast<size_t>(s.start + s.end) - i];
            };
            const RPoint &a = other(p.segments[0]), &b = other(p.segments[1]);
            probes.emplace_back((a.x + p.x + b.x) / 3, (a.y + p.y + b.y) / 3);
        }
        for (const RSegment& s : m.segments) {
            const RPoint& a = m.points[static_cast<size_t>(s.start)];
            const RPoint& b = m.points[static_cast<size_t>(s.end)];
            const double length = std::hypot(b.x - a.x, b.y - a.y), nx = (a.y - b.y) / length, ny = (b.x - a.x) / length;
            probes.emplace_back(a.x, a.y);
            // Around a corner, where the pieces are seen under any angle from close by.
            for (const double r : {1e-9, 3e-12, 1e-14})
                for (int i = 0; i < 8; ++i) {
                    const double angle = 2.0 * M_PI * (i + 0.3) / 8;
                    probes.emplace_back(
                        a.x + r * drawing.scale * std::cos(angle), a.y + r * drawing.scale * std::sin(angle));
                }
            for (const double along : {0.5, t(random)})
                for (const double side : {0.0, 1e-15, -1e-13, 1e-10, -1e-9, 1e-8, -1e-7, 1e-5, -1e-3}) {
                    const double h = side * drawing.scale;
                    probes.emplace_back(a.x + along * (b.x - a.x) + h * nx, a.y + along * (b.y - a.y) + h * ny);
                }
            // Points on the true arc lie next to the pieces it is walked by.
            if (s.radius != 0.0) {
                double cx, cy;
                RMeshEditor::segmentCenter(a.x, a.y, b.x, b.y, s.radius, cx, cy);
                for (int i = 0; i < 24; ++i) {
                    const double angle = 2.0 * M_PI * i / 24;
                    probes.emplace_back(cx + std::fabs(s.radius) * std::cos(angle), cy + std::fabs(s.radius) * std::sin(angle));
                }
            }
        }
        int inside = 0;
        for (const auto& [x, y] : probes) {
            const int full = d.enclosePath(x, y);
            inside += full > 0;
            ASSERT_EQ(index.enclosePath(x, y), full) << drawing.script.toStdString() << "\n" << x << ", " << y;
        }
        EXPECT_GT(inside, 0);
    }
}

// Long finely divided outlines, where a cell of the coarse mesh over three successive nodes has
// its centroid within a rounding of the path and sees a piece under nearly a half turn: the
// indexed test answers as the full angle sum there too, and on pieces, at corners, an ulp beside
// them and a hair off them, without taking the full sum for any of these points.
TEST(MeshPaths, IndexAnswersAsTheAngleSumBesideLongPaths)
{
    std::mt19937 random(57);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Drawing {
        QString script;
        double scale;
    };
    std::vector<Drawing> drawings;
    // Round to a rounding, and so fine that three successive corners lie within one of a line.
    drawings.push_back({StarPolygon(random, 12000, 0, 0.0, 0.0, 1.0, 1.0), 1.0});
    drawings.push_back({StarPolygon(random, 9000, 0, 3e5, -7e5, 1e3, 1e3), 1e3});
    for (int k = 0; k < 4; ++k) {
        const double scale = std::pow(10.0, -3.0 + 2.0 * k), cx = (k % 3) * 1e3 * scale, cy = -0.5 * scale;
        QString script = StarPolygon(random, 400 + 300 * k, 0, cx, cy, 0.999 * scale, scale);
        if (k % 2 == 1)
            script += StarPolygon(random, 200, 400 + 300 * k, cx, cy, 0.3 * scale, 0.3001 * scale);
        drawings.push_back({script, scale});
    }
    // Circles of arcs finely divided, one graded, one walked backwards by the chain.
    drawings.push_back({QStringLiteral("point -1 0\npoint 1 0\narc 0 1 1 div=1000 ratio=0.3\narc 0 1 -1 div=700\n"), 1.0});
    drawings.push_back({QString::fromLatin1(korva::testing::kCircleWithHole).replace("div=40", "div=900"), 3.0});
    long long probes = 0;
    for (const Drawing& drawing : drawings) {
        const std::string head = drawing.script.left(120).toStdString();
        TestEditor m(0);
        TMeshScriptLimits limits;
        limits.keepUndo = false;
        ASSERT_EQ(RunMeshScript(m, drawing.script, limits).errors, 0) << head;
        TestMesher d(m);
        ASSERT_EQ(d.CheckPath(), 0) << head;
        const RPathIndex index(m);
        std::vector<std::pair<double, double>> points;
        for (const RSegment& s : m.segments)
            for (int k = 0; k <= s.divisions; ++k) {
                double x, y;
                ROutlineMesher::DivisionPoint(m, s, k, x, y);
                points.emplace_back(x, y);
            }
        // The reference walks the whole path for each point: a sample of the pieces.
        const size_t stride = std::max<size_t>(1, points.size() / 150);
        for (size_t i = 0; i + 2 < points.size(); i += stride) {
            const auto [ax, ay] = points[i];
            const auto [bx, by] = points[i + 1];
            const auto [qx, qy] = points[i + 2];
            const double length = std::hypot(bx - ax, by - ay), nx = (ay - by) / length, ny = (bx - ax) / length;
            const double t = unit(random), mx = 0.5 * (ax + bx), my = 0.5 * (ay + by);
            std::vector<std::pair<double, double>> at = {{(ax + bx + qx) / 3.0, (ay + by + qy) / 3.0}, {ax, ay},
                {std::nextafter(ax, 1e300), ay}, {ax, std::nextafter(ay, -1e300)}, {ax + t * (bx - ax), ay + t * (by - ay)},
                {mx, my}, {std::nextafter(mx, 1e300), my}, {mx, std::nextafter(my, 1e300)}};
            for (const double h : {1e-16, -1e-15, 1e-13, -1e-11, 1e-9})
                at.emplace_back(mx + h * drawing.scale * nx, my + h * drawing.scale * ny);
            for (const auto& [x, y] : at) {
                ++probes;
                ASSERT_EQ(index.enclosePath(x, y), d.enclosePath(x, y)) << head << "\n" << x << ", " << y;
            }
        }
        EXPECT_EQ(index.fullTests(), 0) << head;
    }
    EXPECT_GT(probes, 10000);
}

// The outline a refinement node lies in, as the refinements found it before the index: the
// smallest by size of those whose angle sum says they wind around the point, the first of equal
// ones.
int InnermostByAngleSums(const RMeshEditor& m, double x, double y)
{
    int chosen = -1;
    double best = 1e30;
    for (size_t o = 0; o < m.outlines.size(); ++o)
        if (std::fabs(m.outlines[o].area) < best && m.isInbound(x, y, static_cast<int>(o))) {
            best = std::fabs(m.outlines[o].area);
            chosen = static_cast<int>(o);
        }
    return chosen;
}

// A circle of n points and as many lines about (cx, cy), cut into four outlines by inner lines
// from its first point to the points at each quarter, as a script whose points are numbered from
// first. The inner lines, divided about as finely as the circle, come first, so that each quarter
// is closed by a line of its own: the outline of quarter q has the attribute 10 + q.
QString CutCircle(int n, int first, double cx, double cy, double r)
{
    QString script;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        script += QStringLiteral("point %1 %2\n").arg(cx + r * std::cos(a), 0, 'g', 17).arg(cy + r * std::sin(a), 0, 'g', 17);
    }
    for (const int k : {n / 4, n / 2, 3 * n / 4})
        script += QStringLiteral("line %1 %2 kind=0 div=%3\n").arg(first).arg(first + k).arg(n / 4);
    for (int i = 0; i < n; ++i)
        script += QStringLiteral("line %1 %2 region=%3\n").arg(first + i).arg(first + (i + 1) % n).arg(10 + 4 * i / n);
    return script;
}

// The refinements tell which outline a new node lies in from the outlines filed in rows: the same
// outline as the angle sums over every outline, on circles cut by inner lines, stars with holes
// and circles of arcs, at every scale; at the centroids of three successive points of an outline's
// walk, on its pieces and an ulp beside them, a hair off them, and at the segments' division
// points, which an arc's walk can miss by a rounding.
TEST(MeshPaths, OutlineIndexAnswersAsTheAngleSums)
{
    std::mt19937 random(61);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Drawing {
        QString script;
        double scale;
    };
    std::vector<Drawing> drawings;
    drawings.push_back({CutCircle(3000, 0, 0.0, 0.0, 1.0), 1.0});
    drawings.push_back({CutCircle(800, 0, 3e5, -7e5, 1e3) + StarPolygon(random, 300, 800, 3e5 + 400, -7e5 + 100, 100, 150), 1e3});
    for (int k = 0; k < 3; ++k) {
        const double scale = std::pow(10.0, -3.0 + 3.0 * k), cx = (k % 2) * 1e3 * scale, cy = -0.5 * scale;
        QString script = StarPolygon(random, 500 + 300 * k, 0, cx, cy, 0.999 * scale, scale);
        script += StarPolygon(random, 200, 500 + 300 * k, cx, cy, 0.3 * scale, 0.3001 * scale);
        script += StarPolygon(random, 50, 700 + 300 * k, cx, cy, 0.1 * scale, 0.12 * scale);
        drawings.push_back({script, scale});
    }
    drawings.push_back({QStringLiteral("point -1 0\npoint 1 0\narc 0 1 1 div=1000 ratio=0.3 region=4\n"
                                       "arc 0 1 -1 div=700 region=5\nline 0 1 kind=0 region=6\n"),
        1.0});
    drawings.push_back({QString::fromLatin1(korva::testing::kCircleWithHole).replace("div=40", "div=900"), 3.0});
    long long probes = 0, fullTests = 0;
    for (const Drawing& drawing : drawings) {
        const std::string head = drawing.script.left(120).toStdString();
        TestEditor m(0);
        TMeshScriptLimits limits;
        limits.keepUndo = false;
        ASSERT_EQ(RunMeshScript(m, drawing.script, limits).errors, 0) << head;
        ASSERT_GE(m.outlines.size(), 2u) << head;
        const RPathIndex index(m, RPathIndex::Loops::Outlines);
        std::vector<std::pair<double, double>> points;
        for (const ROutline& o : m.outlines) {
            const int first = m.outlineStart(o.segments);
            points.emplace_back(m.points[static_cast<size_t>(first)].x, m.points[static_cast<size_t>(first)].y);
            outline_walk::Walk(m, o.segments, first, [&](double x, double y) { points.emplace_back(x, y); });
        }
        for (const RSegment& s : m.segments)
            for (int k = 0; k <= s.divisions; ++k) {
                double x, y;
                ROutlineMesher::DivisionPoint(m, s, k, x, y);
                points.emplace_back(x, y);
            }
        // The reference walks every outline for each point: a sample of the pieces.
        const size_t stride = std::max<size_t>(1, points.size() / 200);
        for (size_t i = 0; i + 2 < points.size(); i += stride) {
            const auto [ax, ay] = points[i];
            const auto [bx, by] = points[i + 1];
            const auto [qx, qy] = points[i + 2];
            const double length = std::hypot(bx - ax, by - ay);
            if (!(length > 0.0))
                continue;
            const double nx = (ay - by) / length, ny = (bx - ax) / length;
            const double t = unit(random), mx = 0.5 * (ax + bx), my = 0.5 * (ay + by);
            std::vector<std::pair<double, double>> at = {{(ax + bx + qx) / 3.0, (ay + by + qy) / 3.0}, {ax, ay},
                {std::nextafter(ax, 1e300), ay}, {ax, std::nextafter(ay, -1e300)}, {ax + t * (bx - ax), ay + t * (by - ay)},
                {mx, my}, {std::nextafter(mx, 1e300), my}, {mx, std::nextafter(my, -1e300)}};
            for (const double h : {1e-16, -1e-15, 1e-13, -1e-11, 1e-9, -1e-6, 1e-2})
                at.emplace_back(mx + h * drawing.scale * nx, my + h * drawing.scale * ny);
            for (const auto& [x, y] : at) {
                ++probes;
                ASSERT_EQ(index.innermostOutline(x, y), InnermostByAngleSums(m, x, y)) << head << "\n" << x << ", " << y;
            }
        }
        fullTests += index.fullTests();
    }
    EXPECT_GT(probes, 10000);
    // Points on two pieces of an outline (at a corner, or on an inner line that its walk passes
    // both ways) are left to the angle sum; few are.
    EXPECT_LT(fullTests, probes / 10);
}

// A grid of n by n unit squares drawn line by line, each square an outline of its own, all of
// one size.
QString SquareGrid(int n)
{
    QString script;
    const auto at = [n](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            script += QStringLiteral("point %1 %2\n").arg(i).arg(j);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i < n; ++i)
            script
                += QStringLiteral("line %1 %2 kind=%3\n").arg(at(i, j)).arg(at(i + 1, j)).arg(j == 0 || j == n ? 1 : 0);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j)
            script
                += QStringLiteral("line %1 %2 kind=%3\n").arg(at(i, j)).arg(at(i, j + 1)).arg(i == 0 || i == n ? 1 : 0);
    return script;
}

// Where the outline index and the angle sums come nearest to parting: outlines of one size side
// by side, where a point on a side two of them share lies in both and the first of them is the
// answer (the index visits them in an order of its own), and points level with a corner of a
// walk, a few ulps to either side, where only the exact side of the pieces meeting there places
// the point (from a rounded cross product the index put (1.6e-15, -1), level with the lowest
// corner of the inner circle of the circle with a hole, inside that circle). Every corner of each
// walk is probed so.
TEST(MeshPaths, OutlineIndexAnswersAsTheAngleSumsOnSharedSidesAndBesideCorners)
{
    const struct {
        const char* what;
        QString script;
        double step; // of a lattice of probes over the drawing, 0 for none
    } drawings[] = {
        {"a grid of 6 by 6 squares", SquareGrid(6), 1.0 / 8},
        {"a circle cut into quarters", CutCircle(120, 0, 0.0, 0.0, 1.0), 0.0},
        {"a circle of two arcs and a line across",
            QStringLiteral("point -1 0\npoint 1 0\narc 0 1 1 div=8 region=4\n"
                           "arc 0 1 -1 div=8 region=5\nline 0 1 kind=0 region=6\n"),
            0.0},
        {"the circle with a hole", QString::fromLatin1(korva::testing::kCircleWithHole), 0.0},
    };
    for (const auto& drawing : drawings) {
        SCOPED_TRACE(drawing.what);
        TestEditor m(0);
        TMeshScriptLimits limits;
        limits.keepUndo = false;
        ASSERT_EQ(RunMeshScript(m, drawing.script, limits).errors, 0);
        ASSERT_GE(m.outlines.size(), 2u);
        const RPathIndex index(m, RPathIndex::Loops::Outlines);
        std::vector<std::pair<double, double>> probes;
        const auto ulps = [](double v, int k) {
            for (int i = 0; i < std::abs(k); ++i)
                v = std::nextafter(v, k > 0 ? 1e300 : -1e300);
            return v;
        };
        for (const ROutline& o : m.outlines) {
            const int first = m.outlineStart(o.segments);
            std::vector<std::pair<double, double>> corners {
                {m.points[static_cast<size_t>(first)].x, m.points[static_cast<size_t>(first)].y}};
            outline_walk::Walk(m, o.segments, first, [&](double x, double y) { corners.emplace_back(x, y); });
            for (const auto& [x, y] : corners) {
                for (const int k : {0, -1, 1, -3, 3, -16, 16})
                    probes.emplace_back(ulps(x, k), y);
                for (const int k : {-1, 1})
                    probes.emplace_back(x, ulps(y, k));
            }
        }
        if (drawing.step > 0.0) {
            double xLow = 1e300, xHigh = -1e300, yLow = 1e300, yHigh = -1e300;
            for (const RPoint& p : m.points) {
                xLow = std::min(xLow, p.x);
                xHigh = std::max(xHigh, p.x);
                yLow = std::min(yLow, p.y);
                yHigh = std::max(yHigh, p.y);
            }
            for (double x = xLow; x <= xHigh; x += drawing.step)
                for (double y = yLow; y <= yHigh; y += drawing.step)
                    probes.emplace_back(x, y);
        }
        int shared = 0;
        for (const auto& [x, y] : probes) {
            const int wanted = InnermostByAngleSums(m, x, y);
            ASSERT_EQ(index.innermostOutline(x, y), wanted) << x << ", " << y;
            // Another outline of the same size around the point, after the one chosen.
            for (size_t o = static_cast<size_t>(wanted) + 1; wanted >= 0 && o < m.outlines.size(); ++o)
                if (std::fabs(m.outlines[o].area) == std::fabs(m.outlines[static_cast<size_t>(wanted)].area)
                    && m.isInbound(x, y, static_cast<int>(o))) {
                    ++shared;
                    break;
                }
        }
        if (drawing.step > 0.0) {
            EXPECT_GT(shared, 100) << "points in two squares";
        }
    }
}

// Each refinement gives a node it adds the attribute of the outline it lies in: on a circle cut
// into four quarters with attributes of their own, every node a refinement added (where smoothing
// left it, within its quarter) carries the attribute the angle sums find there.
TEST(MeshPaths, RefinedNodesTakeTheAttributeOfTheirOutline)
{
    for (const int variant : {1, 2, 3}) {
        SCOPED_TRACE(variant);
        TestEditor m(0);
        Build(m, CutCircle(120, 0, 0.0, 0.0, 1.0));
        ASSERT_EQ(m.outlines.size(), 4u);
        TestMesher d(m);
        ASSERT_EQ(d.CheckPath(), 0);
        d.roughMesh();
        const size_t coarse = m.mesh.gridPoint.size();
        korva::testing::Refine(d, variant);
        ASSERT_EQ(d.meshProblems, 0);
        ASSERT_GT(m.mesh.gridPoint.size(), coarse + 100);
        std::set<int> seen;
        for (size_t n = coarse; n < m.mesh.gridPoint.size(); ++n) {
            const RGridPoint& g = m.mesh.gridPoint[n];
            const int o = InnermostByAngleSums(m, g.x, g.y);
            ASSERT_GE(o, 0) << n;
            ASSERT_EQ(g.outline, m.outlines[static_cast<size_t>(o)].attribute) << n;
            seen.insert(g.outline);
        }
        EXPECT_EQ(seen, (std::set<int> {10, 11, 12, 13}));
    }
}

// Each problem the path check counted, as "kind: points / segments".
QStringList ProblemsFound(const ROutlineMesher& d)
{
    using Kind = ROutlineMesher::PathProblem::Kind;
    QStringList found;
    for (const ROutlineMesher::PathProblem& p : d.pathProblems) {
        const char* kind = p.kind == Kind::NoSegment ? "no segment"
            : p.kind == Kind::OpenChain              ? "open"
            : p.kind == Kind::ChainMeetsItself       ? "meets itself"
            : p.kind == Kind::EnclosesNothing        ? "encloses nothing"
            : p.kind == Kind::InnerLineOutside       ? "inner line outside"
                                                     : "point outside";
        QStringList points, segments;
        for (const int i : p.points)
            points.append(QString::number(i));
        for (const int i : p.segments)
            segments.append(QString::number(i));
        found.append(QStringLiteral("%1: %2 / %3").arg(kind, points.join(' '), segments.join(' ')));
    }
    return found;
}

TEST(MeshPaths, Problems)
{
    struct Case {
        const char* what;
        QString script;
        int problems;
        List selectedPoints, selectedSegments;
        size_t paths;
        QStringList found; // each problem with its items, in the check's order
    };
    const Case cases[] = {
        {"nothing drawn", "", 1, {}, {}, 0, {"no segment:  / "}},
        {"points only", "point 0 0\n", 2, {0}, {}, 0, {"no segment:  / ", "point outside: 0 / "}},
        // Where the chain stopped, then its first point.
        {"an open chain", "point 0 0\npoint 1 0\npoint 1 1\nline 0 1\nline 1 2\n", 1, {0, 2}, {}, 0,
            {"open: 2 0 / "}},
        {"two open chains",
            "point 0 0\npoint 1 0\npoint 1 1\nline 0 1\nline 1 2\npoint 5 0\npoint 6 0\nline 3 4\n", 2, {0, 2, 3, 4},
            {}, 0, {"open: 2 0 / ", "open: 4 3 / "}},
        // Two squares sharing a side are no problem: one path runs round both.
        {"a shared side",
            "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\npoint 2 0\npoint 2 1\n"
            "line 1 2\nline 2 5\nline 5 4\nline 4 1\nline 0 1\nline 2 3\nline 3 0\n",
            0, {}, {}, 1, {}},
        // A chain found from a middle segment is followed back to its other end: one problem,
        // named from the end its segments are drawn from.
        {"an open chain from its middle", "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\nline 1 2\nline 2 3\nline 0 1\n",
            1, {0, 3}, {}, 0, {"open: 3 0 / "}},
        // Where more than two boundary segments meet: a line that hangs from a corner ends
        // without closing (named from the corner); a line that joins two squares bounds nothing
        // and is an inner line, here outside; one that joins an island to its outline is an inner
        // line inside; a half circle of one division along a side, as the mesh takes it, bounds
        // nothing with it.
        {"a line hanging from a corner", QString(korva::testing::kUnitSquare) + "point 2 2\nline 2 4\n", 1, {2, 4},
            {}, 1, {"open: 4 2 / "}},
        {"a line joining two squares",
            QString(korva::testing::kUnitSquare)
                + "point 3 0\npoint 4 0\npoint 4 1\npoint 3 1\nline 4 5\nline 5 6\nline 6 7\nline 7 4\nline 1 4\n",
            1, {}, {8}, 2, {"inner line outside:  / 8"}},
        {"a line joining an island", QString(kNested).left(QString(kNested).indexOf("point 1.5")) + "line 0 4\n", 0, {},
            {}, 2, {}},
        {"a half circle of one division along a side",
            "point 0 0\npoint 1 1\npoint 1 0\nline 0 1\nline 1 2\nline 2 0\narc 0 1 0.7071067811865476 div=1\n", 1,
            {}, {0, 3}, 1, {"encloses nothing: 0 / 0 3"}},
        {"an inner line in a hole",
            QString(kNested).replace("line 11 8\n", "line 11 8\npoint 1.2 1.2\npoint 1.3 1.2\nline 12 13 kind=0\n"), 1,
            {}, {12}, 3, {"inner line outside:  / 12"}},
        {"a point outside, a point inside", QString(korva::testing::kUnitSquare) + "point 2 2\npoint 0.5 0.5\n", 1, {4},
            {}, 1, {"point outside: 4 / "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEditor m(0);
        Build(m, c.script);
        for (RSegment& s : m.segments)
            s.selected = true; // cleared first
        TestMesher d(m);
        EXPECT_EQ(d.CheckPath(), c.problems);
        List points, segments;
        for (size_t i = 0; i < m.points.size(); ++i)
            if (m.points[i].selected)
                points.push_back(static_cast<int>(i));
        for (size_t i = 0; i < m.segments.size(); ++i)
            if (m.segments[i].selected)
                segments.push_back(static_cast<int>(i));
        EXPECT_EQ(points, c.selectedPoints);
        EXPECT_EQ(segments, c.selectedSegments);
        EXPECT_EQ(m.paths.size(), c.paths);
        EXPECT_EQ(ProblemsFound(d), c.found);
    }
    {
        // A line and an arc of one division along it: closed, but enclosing nothing.
        TestEditor m(0);
        Build(m, "point 0 0\npoint 2 0\nline 0 1\n");
        RSegment arc = m.segments[0];
        arc.start = 1;
        arc.end = 0;
        arc.radius = 5;
        m.segments.push_back(arc);
        m.points[0].segments.push_back(1);
        m.points[1].segments.push_back(1);
        TestMesher d(m);
        EXPECT_EQ(d.CheckPath(), 1);
        EXPECT_TRUE(m.paths.empty());
        EXPECT_TRUE(m.segments[0].selected && m.segments[1].selected);
        EXPECT_EQ(ProblemsFound(d), QStringList {"encloses nothing: 0 / 0 1"});
    }
    {
        // A free point outside the outline is a problem the check names, with the line that made it.
        TestEditor m(0);
        Build(m, QString(korva::testing::kUnitSquare) + "point 0.5 0.5\n# a comment\npoint 2 0.5\n");
        TestMesher d(m);
        EXPECT_EQ(d.CheckPath(), 1);
        EXPECT_EQ(d.freePoints, (List {4}));
        EXPECT_EQ(d.outsidePoints, (List {5}));
        EXPECT_EQ(m.points[5].sourceLine, 11);
    }
    TestEditor m(0);
    Build(m, QString(korva::testing::kUnitSquare) + "point 0.5 0.5\npoint 0.7 0.5\n");
    TestMesher d(m);
    EXPECT_EQ(d.CheckPath(), 0);
    EXPECT_EQ(d.freePoints, (List {4, 5}));
    EXPECT_TRUE(d.outsidePoints.empty());
}

TEST(MeshPaths, NodeLookUp)
{
    const int nodes[] = {5, 7, 5};
    EXPECT_EQ(ROutlineMesher::getSubScr(nodes, 5), 0);
    EXPECT_EQ(ROutlineMesher::getSubScr(nodes, 9), -1);
}

} // namespace
