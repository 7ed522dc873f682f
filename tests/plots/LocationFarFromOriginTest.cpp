// Point location in node sets far from the origin compared with their spacing: the search
// around a point's cell reaches as far as the tolerance tests' rounding can, which is that of
// the distances they measure and not of the coordinates.
#include "TriangulationAudit.h"
#include "TriangulationPoints.h"
#include "plots/RDelaunay.h"

#include <gtest/gtest.h>

#include <random>

using namespace korva;
using korva::testing::AuditTriangulation;
using korva::testing::Points;
using korva::testing::Tolerance;

namespace {

struct Triangulated {
    size_t cells = 0;
    long long visits = 0;
    std::string audit;
};

Triangulated Triangulate(const Points& p)
{
    RTriangleMesh mesh;
    mesh.tolerance = Tolerance(p);
    RDelaunay delaunay(&mesh);
    delaunay.CreateMeshByPoint(p.Size(), p.x.data(), p.y.data());
    return {mesh.cell.size(), delaunay.searchVisits, AuditTriangulation(mesh, p.x.data(), p.y.data(), p.Size())};
}

// The same sets at the origin and moved to where a unit in the last place is half the grid's
// spacing: the moved set gets as many cells, and its searches visit about as many cells as at
// the origin. A margin of 1e-12 of the largest coordinate (1,000 there) took in the whole set,
// and every search visited every cell.
TEST(LocationFarFromOrigin, SearchesStayAsLocalAsAtTheOrigin)
{
    const struct Case {
        const char* name;
        bool grid;
        double x0, y0;
    } cases[] = {
        {"grid at (1e15, -1e15)", true, 1e15, -1e15},
        {"grid at (-2e15, 5e14), a unit in the last place its spacing", true, -2e15, 5e14},
        {"random nodes at (1e15, 1e15)", false, 1e15, 1e15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points nearOrigin, far;
        if (c.grid) {
            // 41 x 41 nodes 0.25 apart: above the sets that go in as given.
            for (int j = 0; j < 41; ++j)
                for (int i = 0; i < 41; ++i) {
                    nearOrigin.Add(i * 0.25, j * 0.25);
                    far.Add(c.x0 + i * 0.25, c.y0 + j * 0.25);
                }
        } else {
            std::mt19937_64 random(3);
            std::uniform_real_distribution<double> u(0.0, 1000.0);
            for (int i = 0; i < 2000; ++i) {
                const double x = u(random), y = u(random);
                nearOrigin.Add(x, y);
                far.Add(c.x0 + x, c.y0 + y);
            }
        }
        const Triangulated a = Triangulate(nearOrigin);
        const Triangulated b = Triangulate(far);
        EXPECT_EQ(a.audit, "");
        EXPECT_EQ(b.audit, "");
        EXPECT_EQ(b.cells, a.cells);
        EXPECT_LE(b.visits, 2 * a.visits + far.Size()) << a.visits;
    }
}

} // namespace

namespace {

// Random nodes in boxes far longer than wide, the longest at the edge of the range: the walk to
// each next node crosses about as many cells as in a square. Ordered along the curve with each
// axis spread over its side, nodes next to each other in the order lay far apart along the long
// side, and a 1e60 x 1 box of 3,000 nodes took some thirty steps a walk.
TEST(LocationFarFromOrigin, WalksInBoxesFarLongerThanWide)
{
    const auto walk = [](double width, double height) {
        std::mt19937_64 random(9);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        Points p;
        for (int i = 0; i < 3000; ++i) {
            const double x = u(random) * width;
            p.Add(x, u(random) * height);
        }
        RTriangleMesh mesh;
        mesh.tolerance = 1e-10; // so that the thin boxes have cells
        RDelaunay delaunay(&mesh);
        delaunay.CreateMeshByPoint(p.Size(), p.x.data(), p.y.data());
        EXPECT_EQ(AuditTriangulation(mesh, p.x.data(), p.y.data(), p.Size()), "");
        return static_cast<double>(delaunay.walkSteps) / p.Size();
    };
    const double square = walk(1.0, 1.0);
    for (const double width : {1e4, 1e8, 1e60}) {
        SCOPED_TRACE(width);
        EXPECT_LE(walk(width, 1.0), 3.0 * square) << "steps a node in a square: " << square;
    }
}

} // namespace
