// Inputs that went wrong in use or under fuzzing: a document's out-of-range selection bits and a
// tall thin box of points.
#include "GraphPagesFixture.h"
#include "TriangulationCheck.h"
#include "TriangulationPoints.h"

#include <gtest/gtest.h>

#include <limits>

using namespace korva;
using namespace korva::test;
using korva::testing::CheckTriangulation;
using korva::testing::Points;
using korva::testing::Tolerance;
using korva::testing::Triangulate;

namespace {

class Regression : public PagesFixture { };

} // namespace

// A vertical-axis variable whose selectionParameters is -2147483648 overflowed a subtraction in the graph builder.
TEST_F(Regression, SelectionParametersMinus2147483648)
{
    const int v = store.AddVariable(3, 0, 1, 7); // over t and x
    for (double x : {1.0, 2.0})
        store.Add(v, 0, x, -1, x);
    for (int bits : {std::numeric_limits<int>::min(), -1, 8, 32, 1 | 64}) {
        SCOPED_TRACE(bits);
        SVaxisScalar u = Vertical(v, 0);
        u.selectionParameters = bits;
        u.selectionCount = 1;
        u.selections = Array<RSelection>({Selection(0, -1, -1, Format(-999, -999, -999, 2, "mine"))});
        Frame().graph.horizontalAxis = FixedAxis();
        Frame().graph.verticals = Array<SVaxisScalar>({u});
        const PageItems items = BuildNormal();
        ExpectMessage(items, "No selection");
        EXPECT_TRUE(CurveLines(items).empty());
    }
}

// A box of points 1 wide and 256512 high: a flip in its flat cells left two cells over one triangle.
TEST_F(Regression, PointsOfABoxOneWideAnd256512High)
{
    // A box 256512 high and 1 wide: the in-circle test of the flat cells asks for a flip whose
    // quadrilateral is not convex, which would leave two cells covering the same triangle.
    Points p;
    p.Add(0, 0);
    p.Add(1, 0);
    p.Add(0, 1);
    p.Add(0, 256512);
    p.Add(0, 2);
    RTriangleMesh mesh;
    mesh.tolerance = Tolerance(p);
    Triangulate(mesh, p);
    EXPECT_EQ(CheckTriangulation(mesh, false), "");
    EXPECT_EQ(mesh.cell.size(), 3u);
}
