// Checks that keep the edited geometry valid (no coincident points, no point on a foreign
// segment, no crossings) and the joining of point groups.
#include "mesher/RMeshEditor.h"
#include "platform/UiServices.h"

#include <cmath>

namespace korva {

namespace {

inline double Cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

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
    const double dx = x2 - x1, dy = y2 - y1;
    const double ex = x4 - x3, ey = y4 - y3;
    return ((x4 - x1) * dy - (y4 - y1) * dx) * ((x3 - x1) * dy - (y3 - y1) * dx) < 0.0
        && ((x2 - x3) * ey - (y2 - y3) * ex) * ((x1 - x3) * ey - (y1 - y3) * ex) < 0.0;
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
            const double side1 = Cross(qx - px, qy - py, sx - px, sy - py) * Cross(qx - px, qy - py, rx - px, ry - py);
            const double side2 = Cross(sx - rx, sy - ry, qx - rx, qy - ry) * Cross(sx - rx, sy - ry, px - rx, py - ry);
            // Ends strictly on both sides of each other cross even when every span test is 0
            // (equal pieces crossing at right angles at their common midpoint).
            if (side1 < 0.0 && side2 < 0.0)
                return true;
            const bool sides1 = side1 <= 0.0;
            const bool sides2 = side2 <= 0.0;
            const bool inside = (rx - px) * (sx - px) + (ry - py) * (sy - py) < 0.0
                || (sx - qx) * (rx - qx) + (sy - qy) * (ry - qy) < 0.0
                || (px - rx) * (qx - rx) + (py - ry) * (qy - ry) < 0.0
                || (qx - sx) * (px - sx) + (qy - sy) * (py - sy) < 0.0;
            if (sides1 && sides2 && inside)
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
