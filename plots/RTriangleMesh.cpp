#include "plots/RTriangleMesh.h"

#include <cmath>

namespace korva {

RTriangleMesh::RTriangleMesh(int undoDepth_)
    // A ring of one slot would overwrite its only snapshot when undo saves the present state,
    // so a depth of 1 gets a second slot.
    : undoDepth(undoDepth_ == 1 ? 2 : undoDepth_)
{
    if (undoDepth > 0)
        undoRing.resize(static_cast<size_t>(undoDepth));
}

RTriangleMesh::~RTriangleMesh() = default;

bool RTriangleMesh::isSamePt(double x1, double y1, double x2, double y2) const
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy) < tolerance;
}

bool RTriangleMesh::isOnSimpleLine(double x, double y, double x1, double y1, double x2, double y2) const
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0.0))
        return false;
    const double ux = dx / len;
    const double uy = dy / len;
    const double t = (x - x1) * ux + (y - y1) * uy;
    if (!(t > 0.0 && t < len))
        return false;
    return std::fabs((x - x1) * uy - (y - y1) * ux) < tolerance;
}

} // namespace korva
