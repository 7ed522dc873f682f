// Checks that keep the edited geometry valid (no coincident points, no point on a foreign
// segment, no crossings) and the joining of point groups.
#include "mesher/MeshGrid.h"
#include "mesher/MeshPredicates.h"
#include "mesher/RMeshEditor.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

using meshpredicates::DotSign;
using meshpredicates::Orient;

// A point for which this holds is left out of the point-on-segment and crossing checks below.
bool MovesWithSelection(const RPoint& p) { return p.selected && p.mark == -2; }

// How far beyond a box the grid is asked to look: the tolerance, and room for the rounding of
// the distances the checks compute.
double GridMargin(double tol, double a, double b, double c, double d)
{
    // For example, tol 0.01 with coordinates up to 1000 gives 0.02 + 1e-9.
    return 2.0 * tol + 1e-12 * std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
}

// Calls test(i) for every number below count, or, with a grid, for the candidates it gave, in
// number order; stops at the first true.
template <typename Test> bool AnyOf(const std::vector<int>* candidates, size_t count, Test test)
{
    if (candidates) {
        for (const int i : *candidates)
            if (test(static_cast<size_t>(i)))
                return true;
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        if (test(i))
            return true;
    return false;
}

} // namespace

void RMeshEditor::deselect(int mask)
{
    // Bit 1 clears points, bit 2 segments and bit 4 outlines; 7 clears all three.
    if (mask & 1)
        for (RPoint& p : points)
            p.selected = false;
    if (mask & 2)
        for (RSegment& s : segments)
            s.selected = false;
    if (mask & 4)
        for (ROutline& o : outlines)
            o.selected = false;
}

bool RMeshEditor::crossCheck(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    // True only for a proper crossing, where each segment's ends lie strictly on opposite sides of
    // the other's line. Touching or collinear segments give false.
    return Orient(x1, y1, x2, y2, x4, y4) * Orient(x1, y1, x2, y2, x3, y3) < 0
        && Orient(x3, y3, x4, y4, x2, y2) * Orient(x3, y3, x4, y4, x1, y1) < 0;
}

bool RMeshEditor::RadiusFits(const RSegment& s) const
{
    // Radius 0 is a straight segment. Otherwise half the chord must not exceed |radius|: a chord
    // of 10 with radius 4 gives 5 > 4 and fails.
    if (s.radius == 0.0)
        return true;
    const RPoint& a = points[static_cast<size_t>(s.start)];
    const RPoint& b = points[static_cast<size_t>(s.end)];
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The arc's centre would stand nowhere: the segment's shape would not be the arc drawn.
    return !(0.5 * std::sqrt(dx * dx + dy * dy) > std::fabs(s.radius));
}

int RMeshEditor::isConnect(int p1, int p2) const
{
    // Returns the kind of the first segment that joins the two points in either direction, or -1
    // if none does.
    for (const RSegment& s : segments)
        if ((s.start == p1 && s.end == p2) || (s.start == p2 && s.end == p1))
            return s.kind;
    return -1;
}

bool RMeshEditor::existingPt(double x, double y, int exclude) const
{
    // True when a point other than exclude lies strictly within the tolerance of (x, y). A grid,
    // if present, narrows the candidates.
    std::vector<int> near;
    if (grid)
        grid->pointsNear(x, y, x, y, GridMargin(mesh.tolerance, x, y, 0.0, 0.0), near);
    return AnyOf(grid ? &near : nullptr, points.size(), [&](size_t i) {
        if (static_cast<int>(i) == exclude)
            return false;
        const double dx = points[i].x - x, dy = points[i].y - y;
        return std::sqrt(dx * dx + dy * dy) < mesh.tolerance;
    });
}

bool RMeshEditor::isOnline(double x, double y) const { return isOnline(x, y, mesh.tolerance); }

bool RMeshEditor::isOnline(double x, double y, double tol) const
{
    std::vector<int> near;
    if (grid)
        grid->segmentsNear(x, y, x, y, GridMargin(tol, x, y, 0.0, 0.0), near);
    return AnyOf(grid ? &near : nullptr, segments.size(), [&](size_t i) { return isOnSegment(&segments[i], x, y, tol); });
}

bool RMeshEditor::isOnlineBySeg(int segment, double x, double y) const
{
    return isOnSegment(&segments[static_cast<size_t>(segment)], x, y);
}

bool RMeshEditor::isOnSegment(const RSegment* s, double x, double y) const
{
    return isOnSegment(s, x, y, mesh.tolerance);
}

bool RMeshEditor::isOnSegment(const RSegment* s, double x, double y, double tol) const
{
    // Tests each piece of the segment's polyline: the point is hit if it lies within tol of either
    // end, or if its perpendicular foot falls strictly inside the piece at a distance under tol.
    // Zero-length pieces get only the end test, and a segment with fewer than two pieces is never
    // hit.
    const auto pieces = segmentPieces(*s);
    for (size_t k = 1; k < pieces.size(); ++k) {
        const auto [ax, ay] = pieces[k - 1];
        const auto [bx, by] = pieces[k];
        if (std::hypot(ax - x, ay - y) < tol || std::hypot(bx - x, by - y) < tol)
            return true;
        const double len = std::hypot(bx - ax, by - ay);
        if (!(len > 0.0))
            continue;
        const double ux = (bx - ax) / len, uy = (by - ay) / len;
        const double t = (x - ax) * ux + (y - ay) * uy;
        if (t > 0.0 && t < len && std::fabs((x - ax) * uy - (y - ay) * ux) < tol)
            return true;
    }
    return false;
}

bool RMeshEditor::isCrossingSegment(const RSegment* a, const RSegment* b) const
{
    const auto pa = segmentPieces(*a);
    const auto pb = segmentPieces(*b);
    const int na = static_cast<int>(pa.size()) - 1;
    const int nb = static_cast<int>(pb.size()) - 1;
    for (int i = 0; i < na; ++i) {
        const auto [px, py] = pa[static_cast<size_t>(i)];
        const auto [qx, qy] = pa[static_cast<size_t>(i) + 1];
        for (int j = 0; j < nb; ++j) {
            // Pairs of pieces that meet at an endpoint shared by the two segments are skipped, so
            // segments joined at a point do not count as crossing there.
            if ((i == 0 && j == 0 && a->start == b->start) || (i == 0 && j == nb - 1 && a->start == b->end)
                || (i == na - 1 && j == 0 && a->end == b->start) || (i == na - 1 && j == nb - 1 && a->end == b->end))
                continue;
            const auto [rx, ry] = pb[static_cast<size_t>(j)];
            const auto [sx, sy] = pb[static_cast<size_t>(j) + 1];
            const int side1 = Orient(px, py, qx, qy, sx, sy) * Orient(px, py, qx, qy, rx, ry);
            const int side2 = Orient(rx, ry, sx, sy, qx, qy) * Orient(rx, ry, sx, sy, px, py);
            // Ends strictly on both sides of each other cross even when every span test is 0
            // (equal pieces crossing at right angles at their common midpoint).
            if (side1 < 0 && side2 < 0)
                return true;
            // A positive product means one piece lies wholly on one side of the other's line. A
            // pair that remains touches or lies on one line, and counts as crossing when any
            // DotSign test is negative.
            if (side1 > 0 || side2 > 0)
                continue;
            const bool inside = DotSign(px, py, rx, ry, sx, sy) < 0 || DotSign(qx, qy, sx, sy, rx, ry) < 0
                || DotSign(rx, ry, px, py, qx, qy) < 0 || DotSign(sx, sy, qx, qy, px, py) < 0;
            if (inside)
                return true;
        }
    }
    return false;
}

void RMeshEditor::countConnection(int point, int& total, int& kindOne) const
{
    // total counts every segment at the point; kindOne counts those of kind 1.
    const RPoint& p = points[static_cast<size_t>(point)];
    total = static_cast<int>(p.segments.size());
    kindOne = 0;
    for (const int s : p.segments)
        if (segments[static_cast<size_t>(s)].kind == 1)
            ++kindOne;
}

bool RMeshEditor::SegmentTotalCheck(const RSegment* s, int exclude)
{
    // Runs three checks in order: the radius, a point on the segment, then a crossing. The first
    // failure shows its message. The grid is asked for candidates in the box around the segment's
    // pieces, widened by GridMargin. PointTotalCheck passes the checked segment's own index as
    // exclude.
    if (!RadiusFits(*s)) {
        UiServices::Instance().ShowMessage(QStringLiteral("The Radius is too small for the Segment."));
        return false;
    }
    std::vector<int> nearPoints, nearSegments;
    if (grid) {
        const auto pieces = segmentPieces(*s);
        if (!pieces.empty()) {
            double x0 = pieces[0].first, y0 = pieces[0].second, x1 = x0, y1 = y0;
            for (const auto& [x, y] : pieces) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
            const double margin = GridMargin(mesh.tolerance, x0, y0, x1, y1);
            grid->pointsNear(x0, y0, x1, y1, margin, nearPoints);
            grid->segmentsNear(x0, y0, x1, y1, margin, nearSegments);
        }
    }
    const bool pointOn = AnyOf(grid ? &nearPoints : nullptr, points.size(), [&](size_t i) {
        const int n = static_cast<int>(i);
        // The segment's own ends and points moving with the selection are not tested.
        return n != s->start && n != s->end && !MovesWithSelection(points[i])
            && isOnSegment(s, points[i].x, points[i].y);
    });
    if (pointOn) {
        UiServices::Instance().ShowMessage(QStringLiteral("There is a POINT on the Segment."));
        return false;
    }
    const bool crossing = AnyOf(grid ? &nearSegments : nullptr, segments.size(), [&](size_t j) {
        if (static_cast<int>(j) == exclude)
            return false;
        const RSegment& other = segments[j];
        return !MovesWithSelection(points[static_cast<size_t>(other.start)])
            && !MovesWithSelection(points[static_cast<size_t>(other.end)]) && isCrossingSegment(s, &other);
    });
    if (crossing) {
        UiServices::Instance().ShowMessage(QStringLiteral("Crossing!"));
        return false;
    }
    return true;
}

bool RMeshEditor::PointTotalCheck(double x, double y, int point, int flip)
{
    if (existingPt(x, y, point)) {
        UiServices::Instance().ShowMessage(QStringLiteral("There is a POINT at the coordinates."));
        return false;
    }
    for (const RSegment& s : segments) {
        // Segments with a selected end point are not tested here.
        if (points[static_cast<size_t>(s.start)].selected || points[static_cast<size_t>(s.end)].selected)
            continue;
        if (isOnSegment(&s, x, y)) {
            UiServices::Instance().ShowMessage(QStringLiteral("The Point is on the Segment."));
            return false;
        }
    }
    RPoint& p = points[static_cast<size_t>(point)];
    const double oldX = p.x, oldY = p.y;
    // The point is moved before its segments are checked, because the checks read its coordinates.
    // On a failure the old coordinates are put back.
    p.x = x;
    p.y = y;
    p.mark = -1;
    // A copy: the checks below read the table while this loop runs.
    const std::vector<int> list = p.segments;
    for (const int g : list) {
        RSegment& s = segments[static_cast<size_t>(g)];
        // start + end minus this point gives the other end: start 3, end 8 and point 8 give 3.
        const int other = s.start + s.end - point;
        if (MovesWithSelection(points[static_cast<size_t>(other)]))
            continue;
        // With flip nonzero, each selected segment reverses its radius sign before it is checked.
        if (flip != 0 && s.selected)
            s.radius = -s.radius;
        if (!SegmentTotalCheck(&s, g)) {
            RPoint& back = points[static_cast<size_t>(point)];
            back.x = oldX;
            back.y = oldY;
            return false;
        }
    }
    return true;
}

void RMeshEditor::NewConnection(int p1, int p2, int attribute)
{
    // When both points share a group, everything is deselected and an outline is built from the
    // last segment in the table. Otherwise group g2 is merged into g1 and the last group is
    // renumbered to g2, which keeps the numbers 0..groupCount-1. With five groups, g1 1 and g2 3,
    // group 3 becomes 1 and group 4 becomes 3.
    const int g1 = points[static_cast<size_t>(p1)].group;
    const int g2 = points[static_cast<size_t>(p2)].group;
    if (g1 == g2) {
        deselect(7);
        createOutline(static_cast<int>(segments.size()) - 1, attribute);
        return;
    }
    const int last = groupCount - 1;
    // The grid's member lists are used only when there is one list for each group.
    if (grid && static_cast<int>(grid->groupMembers().size()) == groupCount) {
        // The same moves as the scans below, over the members only.
        std::vector<std::vector<int>>& members = grid->groupMembers();
        std::vector<int> moved = std::move(members[static_cast<size_t>(g2)]);
        members[static_cast<size_t>(g2)].clear();
        for (const int p : moved)
            points[static_cast<size_t>(p)].group = g1;
        std::vector<int>& into = members[static_cast<size_t>(g1)];
        into.insert(into.end(), moved.begin(), moved.end());
        std::vector<int> lastMembers = std::move(members[static_cast<size_t>(last)]);
        members[static_cast<size_t>(last)].clear();
        for (const int p : lastMembers)
            points[static_cast<size_t>(p)].group = g2;
        members[static_cast<size_t>(g2)] = std::move(lastMembers);
        // The last list, now moved to g2 or left empty, is dropped.
        members.pop_back();
        --groupCount;
        return;
    }
    // The scans must run in this order. When g1 is the last group, the merged points end up
    // numbered g2; the reverse order would leave them on the number being dropped.
    for (RPoint& p : points)
        if (p.group == g2)
            p.group = g1;
    for (RPoint& p : points)
        if (p.group == last)
            p.group = g2;
    --groupCount;
}

} // namespace korva
