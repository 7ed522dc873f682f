#pragma once
// The walk over an outline's list that the point-in-outline test adds its angles along, shared
// by that test and by the index that answers it for many points, so that both see the same
// points to the last bit.
#include "mesher/RMeshEditor.h"

#include <cmath>
#include <vector>

namespace korva::outline_walk {

// v turned by phi: clockwise for a positive radius, counter-clockwise otherwise.
inline void Rotate(double vx, double vy, double phi, bool clockwise, double& rx, double& ry)
{
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    if (clockwise) {
        rx = vx * c + vy * s;
        ry = vy * c - vx * s;
    } else {
        rx = vx * c - vy * s;
        ry = vy * c + vx * s;
    }
}

// Centre and sweep of an arc from (x1, y1) to (x2, y2).
inline void ArcSweep(double x1, double y1, double x2, double y2, double radius, double& cx, double& cy, double& theta)
{
    RMeshEditor::segmentCenter(x1, y1, x2, y2, radius, cx, cy);
    theta = RMeshEditor::arccos(((x1 - cx) * (x2 - cx) + (y1 - cy) * (y2 - cy)) / (radius * radius));
}

// Calls step(x, y) for the points the walk passes after point `first`: each segment from the end
// it is reached at, a line to its far end, an arc through its division points turned from that
// end. The whole list is walked (it can pass its first point more than once: a loop hanging
// there). False, the walk stopped, when a segment does not touch the point the walk has reached.
template <typename Step> bool Walk(const RMeshEditor& m, const std::vector<int>& list, int first, Step step)
{
    int v = first;
    for (const int number : list) {
        const RSegment& s = m.segments[static_cast<size_t>(number)];
        if (s.start != v && s.end != v)
            return false;
        const int far = s.start + s.end - v;
        const RPoint& pf = m.points[static_cast<size_t>(far)];
        if (s.radius == 0.0) {
            step(pf.x, pf.y);
        } else {
            const RPoint& p1 = m.points[static_cast<size_t>(s.start)];
            const RPoint& p2 = m.points[static_cast<size_t>(s.end)];
            double cx, cy, theta;
            ArcSweep(p1.x, p1.y, p2.x, p2.y, s.radius, cx, cy, theta);
            const bool forward = v == s.start;
            const double th = forward ? theta : -theta;
            const double g = forward ? s.ratio : -s.ratio;
            const RPoint& pv = m.points[static_cast<size_t>(v)];
            for (int j = 1; j <= s.divisions; ++j) {
                double rx, ry;
                Rotate(pv.x - cx, pv.y - cy, RMeshEditor::calcGridPoint(static_cast<double>(j) / s.divisions, g) * th,
                    s.radius > 0.0, rx, ry);
                step(cx + rx, cy + ry);
            }
        }
        v = far;
    }
    return true;
}

} // namespace korva::outline_walk
