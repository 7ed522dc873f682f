/*
 * Provides the distance tests of the mesh: whether two points coincide and whether a point lies on
 * a segment. The instance forms pass the mesh's tolerance to the static forms.
 */
#include "plots/RTriangleMesh.h"

#include <cmath>

namespace korva {

RTriangleMesh::RTriangleMesh() = default;

RTriangleMesh::~RTriangleMesh() = default;

bool RTriangleMesh::isSamePt(double x1, double y1, double x2, double y2) const
{
    return isSamePt(x1, y1, x2, y2, tolerance);
}

bool RTriangleMesh::isOnSimpleLine(double x, double y, double x1, double y1, double x2, double y2) const
{
    return isOnSimpleLine(x, y, x1, y1, x2, y2, tolerance);
}

bool RTriangleMesh::isSamePt(double x1, double y1, double x2, double y2, double tol)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy) < tol;
}

bool RTriangleMesh::isOnSimpleLine(double x, double y, double x1, double y1, double x2, double y2, double tol)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    // A zero-length segment, or one with a NaN coordinate, never counts as containing a point.
    if (!(len > 0.0))
        return false;
    const double ux = dx / len;
    const double uy = dy / len;
    // t is the projection onto the unit direction, and the cross product below is the
    // perpendicular distance. For segment (0,0)-(2,0) and point (1,0.5) with tol 1, t=1 is inside
    // and the distance 0.5 is below tol, giving true. The endpoints themselves (t=0 or t=len) give
    // false.
    const double t = (x - x1) * ux + (y - y1) * uy;
    if (!(t > 0.0 && t < len))
        return false;
    return std::fabs((x - x1) * uy - (y - y1) * ux) < tol;
}

} // namespace korva
