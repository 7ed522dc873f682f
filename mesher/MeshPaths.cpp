// The closed boundary paths of a drawing: checking and chaining them, and telling inside from
// outside by how many of them wind around a point.
#include "mesher/ROutlineMesher.h"

#include <cmath>

namespace korva {

namespace {

constexpr double kHalfTurn = 3.14159265358979;

// Calls step(x, y) for the points a path passes after its first point, walking each segment
// from the end it is reached at; returns false when the list does not close.
template <typename Step> bool WalkPath(const RMeshEditor& m, const std::vector<int>& list, Step step)
{
    if (list.empty())
        return false;
    const int first = m.segments[static_cast<size_t>(list[0])].start;
    int current = first;
    for (const int number : list) {
        const RSegment& s = m.segments[static_cast<size_t>(number)];
        if (s.start != current && s.end != current)
            return false;
        const int next = s.start + s.end - current;
        const bool backwards = current != s.start;
        const RPoint& from = m.points[static_cast<size_t>(current)];
        const RPoint& to = m.points[static_cast<size_t>(next)];
        if (s.radius == 0.0 || s.divisions < 1) {
            step(to.x, to.y);
        } else {
            const RPoint& p1 = m.points[static_cast<size_t>(s.start)];
            const RPoint& p2 = m.points[static_cast<size_t>(s.end)];
            double cx, cy;
            RMeshEditor::segmentCenter(p1.x, p1.y, p2.x, p2.y, s.radius, cx, cy);
            double theta
                = RMeshEditor::arccos(((p2.x - cx) * (p1.x - cx) + (p2.y - cy) * (p1.y - cy)) / (s.radius * s.radius));
            double ratio = s.ratio;
            if (backwards) {
                theta = -theta;
                ratio = -ratio;
            }
            const double dx = from.x - cx, dy = from.y - cy;
            for (int k = 1; k <= s.divisions; ++k) {
                const double a = RMeshEditor::calcGridPoint(static_cast<double>(k) / s.divisions, ratio) * theta;
                if (s.radius > 0.0)
                    step(cx + dx * std::cos(a) + dy * std::sin(a), cy - dx * std::sin(a) + dy * std::cos(a));
                else
                    step(cx + dx * std::cos(a) - dy * std::sin(a), cy + dx * std::sin(a) + dy * std::cos(a));
            }
        }
        current = next;
    }
    return current == first;
}

// Whether a path through its division points encloses no more than a strip as wide as the
// tolerance.
bool EnclosesNothing(const RMeshEditor& m, const std::vector<int>& list)
{
    const RPoint& p0 = m.points[static_cast<size_t>(m.segments[static_cast<size_t>(list[0])].start)];
    double qx = p0.x, qy = p0.y, area = 0.0, length = 0.0;
    WalkPath(m, list, [&](double x, double y) {
        area += (x - qx) * (qy + y) / 2.0;
        length += std::hypot(x - qx, y - qy);
        qx = x;
        qy = y;
    });
    return !(std::fabs(area) > m.mesh.tolerance * length);
}

} // namespace

int ROutlineMesher::getSubScr(const int* nodes, int node)
{
    for (int i = 0; i < 3; ++i)
        if (nodes[i] == node)
            return i;
    return -1;
}

int ROutlineMesher::enclosePath(double x, double y) const
{
    int count = 0;
    for (const RPath& path : editor.paths) {
        if (path.segments.empty())
            continue;
        const RPoint& p0
            = editor.points[static_cast<size_t>(editor.segments[static_cast<size_t>(path.segments[0])].start)];
        double qx = p0.x, qy = p0.y, sum = 0.0;
        const bool closed = WalkPath(editor, path.segments, [&](double nx, double ny) {
            sum += RMeshEditor::getAngle(x, y, qx, qy, x, y, nx, ny);
            qx = nx;
            qy = ny;
        });
        if (closed && std::fabs(sum) > kHalfTurn)
            ++count;
    }
    return count;
}

int ROutlineMesher::CheckPath()
{
    editor.deselect(7);
    int problems = editor.segments.empty() ? 1 : 0;
    editor.paths.clear();
    for (RSegment& s : editor.segments)
        s.visited = 0;

    // The path each segment was put in while its chain is built, so that a chain running into
    // a loop that misses its first point is caught instead of followed for ever.
    std::vector<int> inPath(editor.segments.size(), -1);
    for (size_t i = 0; i < editor.segments.size(); ++i) {
        if (editor.segments[i].kind != 1 || editor.segments[i].visited != 0)
            continue;
        const int pathNumber = static_cast<int>(editor.paths.size());
        editor.paths.push_back(RPath {});
        const int first = editor.segments[i].start;
        int end = editor.segments[i].end;
        int current = static_cast<int>(i);
        bool keep = true;
        for (;;) {
            editor.paths.back().segments.push_back(current);
            editor.segments[static_cast<size_t>(current)].visited = 1;
            inPath[static_cast<size_t>(current)] = pathNumber;
            if (end == first)
                break;
            int next = -1;
            for (const int t : editor.points[static_cast<size_t>(end)].segments)
                if (t != current && editor.segments[static_cast<size_t>(t)].kind == 1) {
                    next = t;
                    break;
                }
            if (next < 0) {
                editor.points[static_cast<size_t>(end)].selected = true;
                editor.points[static_cast<size_t>(first)].selected = true;
                keep = false;
                break;
            }
            if (inPath[static_cast<size_t>(next)] == pathNumber) {
                editor.segments[static_cast<size_t>(next)].selected = true;
                keep = false;
                break;
            }
            end = editor.segments[static_cast<size_t>(next)].start + editor.segments[static_cast<size_t>(next)].end
                - end;
            current = next;
        }
        // A closed chain that encloses nothing cannot bound cells.
        if (keep && EnclosesNothing(editor, editor.paths.back().segments)) {
            for (const int s : editor.paths.back().segments)
                editor.segments[static_cast<size_t>(s)].selected = true;
            keep = false;
        }
        if (!keep) {
            ++problems;
            for (const int s : editor.paths.back().segments)
                inPath[static_cast<size_t>(s)] = -2;
            editor.paths.pop_back();
        }
    }

    for (RSegment& s : editor.segments)
        if (s.kind == 0 && enclosePath(s.handleX, s.handleY) % 2 == 0) {
            ++problems;
            s.selected = true;
        }

    freePoints.clear();
    for (size_t p = 0; p < editor.points.size(); ++p) {
        RPoint& point = editor.points[p];
        if (!point.segments.empty())
            continue;
        if (enclosePath(point.x, point.y) % 2 == 1) {
            freePoints.push_back(static_cast<int>(p));
        } else {
            ++problems;
            point.selected = true;
        }
    }
    return problems;
}

void ROutlineMesher::removeOuterTriangle()
{
    size_t i = 0;
    while (i < mesh.cell.size()) {
        const RCellTriangle& c = mesh.cell[i];
        double gx = 0.0, gy = 0.0;
        for (const int n : c.node) {
            gx += mesh.gridPoint[static_cast<size_t>(n)].x;
            gy += mesh.gridPoint[static_cast<size_t>(n)].y;
        }
        if (enclosePath(gx / 3.0, gy / 3.0) % 2 == 1)
            ++i;
        else
            DeleteCell(static_cast<int>(i));
    }
}

} // namespace korva
