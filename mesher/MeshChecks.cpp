// Checks that keep the edited geometry valid (no coincident points, no point on a foreign
// segment, no crossings) and the joining of point groups.
#include "mesher/MeshPredicates.h"
#include "mesher/RMeshEditor.h"
#include "platform/UiServices.h"

#include <cmath>

namespace korva {

namespace {

using meshpredicates::DotSign;
using meshpredicates::Orient;

bool MovesWithSelection(const RPoint& p) { return p.selected && p.mark == -2; }

} // namespace

void RMeshEditor::deselect(int mask)
{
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
    return Orient(x1, y1, x2, y2, x4, y4) * Orient(x1, y1, x2, y2, x3, y3) < 0
        && Orient(x3, y3, x4, y4, x2, y2) * Orient(x3, y3, x4, y4, x1, y1) < 0;
}

bool RMeshEditor::RadiusFits(const RSegment& s) const
{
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
    for (const RSegment& s : segments)
        if ((s.start == p1 && s.end == p2) || (s.start == p2 && s.end == p1))
            return s.kind;
    return -1;
}

bool RMeshEditor::existingPt(double x, double y, int exclude) const
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (static_cast<int>(i) == exclude)
            continue;
        const double dx = points[i].x - x, dy = points[i].y - y;
        if (std::sqrt(dx * dx + dy * dy) < mesh.tolerance)
            return true;
    }
    return false;
}

bool RMeshEditor::isOnline(double x, double y) const { return isOnline(x, y, mesh.tolerance); }

bool RMeshEditor::isOnline(double x, double y, double tol) const
{
    for (const RSegment& s : segments)
        if (isOnSegment(&s, x, y, tol))
            return true;
    return false;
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
    const RPoint& p = points[static_cast<size_t>(point)];
    total = static_cast<int>(p.segments.size());
    kindOne = 0;
    for (const int s : p.segments)
        if (segments[static_cast<size_t>(s)].kind == 1)
            ++kindOne;
}

bool RMeshEditor::SegmentTotalCheck(const RSegment* s, int exclude)
{
    if (!RadiusFits(*s)) {
        UiServices::Instance().ShowMessage(QStringLiteral("The Radius is too small for the Segment."));
        return false;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const int n = static_cast<int>(i);
        if (n == s->start || n == s->end || MovesWithSelection(points[i]))
            continue;
        if (isOnSegment(s, points[i].x, points[i].y)) {
            UiServices::Instance().ShowMessage(QStringLiteral("There is a POINT on the Segment."));
            return false;
        }
    }
    for (size_t j = 0; j < segments.size(); ++j) {
        if (static_cast<int>(j) == exclude)
            continue;
        const RSegment& other = segments[j];
        if (MovesWithSelection(points[static_cast<size_t>(other.start)])
            || MovesWithSelection(points[static_cast<size_t>(other.end)]))
            continue;
        if (isCrossingSegment(s, &other)) {
            UiServices::Instance().ShowMessage(QStringLiteral("Crossing!"));
            return false;
        }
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
        if (points[static_cast<size_t>(s.start)].selected || points[static_cast<size_t>(s.end)].selected)
            continue;
        if (isOnSegment(&s, x, y)) {
            UiServices::Instance().ShowMessage(QStringLiteral("The Point is on the Segment."));
            return false;
        }
    }
    RPoint& p = points[static_cast<size_t>(point)];
    const double oldX = p.x, oldY = p.y;
    p.x = x;
    p.y = y;
    p.mark = -1;
    // A copy: the checks below read the table while this loop runs.
    const std::vector<int> list = p.segments;
    for (const int g : list) {
        RSegment& s = segments[static_cast<size_t>(g)];
        const int other = s.start + s.end - point;
        if (MovesWithSelection(points[static_cast<size_t>(other)]))
            continue;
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
    const int g1 = points[static_cast<size_t>(p1)].group;
    const int g2 = points[static_cast<size_t>(p2)].group;
    if (g1 == g2) {
        deselect(7);
        createOutline(static_cast<int>(segments.size()) - 1, attribute);
        return;
    }
    for (RPoint& p : points)
        if (p.group == g2)
            p.group = g1;
    for (RPoint& p : points)
        if (p.group == groupCount - 1)
            p.group = g2;
    --groupCount;
}

} // namespace korva
