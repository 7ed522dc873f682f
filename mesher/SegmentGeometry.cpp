// Segment shapes, graded division points and the point-in-outline test of the mesh editor.
#include "mesher/OutlineWalk.h"
#include "mesher/RMeshEditor.h"

#include <cmath>

namespace korva {

namespace {

// The half turn a clamped arc cosine answers; 15 digits, as stored results expect.
constexpr double kHalfTurn = 3.14159265358979;

using outline_walk::ArcSweep;
using outline_walk::Rotate;

} // namespace

// Centre lies h = sqrt(r² − (len/2)²) from the chord's midpoint, to the right of the direction
// p1→p2 for a positive radius and to the left for a negative one. From (0,0) to (2,0) with radius
// √2: h = 1, centre (1,−1).
void RMeshEditor::segmentCenter(double x1, double y1, double x2, double y2, double radius, double& cx, double& cy)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double mx = 0.5 * (x1 + x2);
    const double my = 0.5 * (y1 + y2);
    // A chord beyond the diameter, radius 0 or coincident ends give the midpoint.
    if (0.5 * len > std::fabs(radius) || len == 0.0) {
        cx = mx;
        cy = my;
        return;
    }
    const double h = std::sqrt(radius * radius - 0.25 * len * len);
    if (radius > 0.0) {
        cx = mx + h * dy / len;
        cy = my - h * dx / len;
    } else {
        cx = mx - h * dy / len;
        cy = my + h * dx / len;
    }
}

// The arc's middle point is the midpoint moved by the sagitta |r| − h away from the centre; in the
// example above that is (1, √2 − 1).
void RMeshEditor::segmentHandle(double x1, double y1, double x2, double y2, double radius, double& hx, double& hy)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double mx = 0.5 * (x1 + x2);
    const double my = 0.5 * (y1 + y2);
    if (0.5 * len > std::fabs(radius) || len == 0.0) {
        hx = mx;
        hy = my;
        return;
    }
    const double h = std::sqrt(radius * radius - 0.25 * len * len);
    const double sagitta = std::fabs(radius) - h;
    if (radius > 0.0) {
        hx = mx - sagitta * dy / len;
        hy = my + sagitta * dx / len;
    } else {
        hx = mx + sagitta * dy / len;
        hy = my - sagitta * dx / len;
    }
}

// Gives the shorter arc, 2|r|·asin(len / 2|r|); radius 0 or a chord reaching the diameter gives
// the chord itself. Chord 2 with radius √2 gives π/√2 ≈ 2.221.
void RMeshEditor::segmentLength(double x1, double y1, double x2, double y2, double radius, double& length)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (radius == 0.0 || 0.5 * len >= std::fabs(radius)) {
        length = len;
        return;
    }
    length = 2.0 * std::fabs(radius) * std::asin(0.5 * len / std::fabs(radius));
}

double RMeshEditor::arccos(double c)
{
    // Rounding can push a cosine just past ±1, where std::acos would give NaN.
    if (c >= 1.0)
        return 0.0;
    if (c <= -1.0)
        return kHalfTurn;
    return std::acos(c);
}

// The sign comes from the cross product: negative when p3→p4 turns clockwise from p1→p2. (1,0) to
// (0,1) gives +π/2.
double RMeshEditor::getAngle(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    const double ux = x2 - x1;
    const double uy = y2 - y1;
    const double wx = x4 - x3;
    const double wy = y4 - y3;
    const double c = (ux * wx + uy * wy) / (std::sqrt(ux * ux + uy * uy) * std::sqrt(wx * wx + wy * wy));
    const double a = arccos(c);
    return ux * wy - uy * wx < 0.0 ? -a : a;
}

// f(0) = 0, f(1) = 1, and ratio 0 gives f(t) = t. The slope is (1+r)/(1−r) at the start and
// (1−r)/(1+r) at the end, so ratio 0.5 maps 0.25 to 0.5: long pieces first.
double RMeshEditor::calcGridPoint(double t, double ratio)
{
    return (ratio + 1.0) * t / ((2.0 * t - 1.0) * ratio + 1.0);
}

// Straight distance between piece k's graded ends (k from 1): the chord times the graded share, or
// on an arc 2|r|·sin(theta·delta/2). A chord of 10 in 4 even divisions gives 2.5.
double RMeshEditor::calcDeltaLength(int k, int segment) const
{
    const RSegment& s = segments[static_cast<size_t>(segment)];
    const RPoint& p1 = points[static_cast<size_t>(s.start)];
    const RPoint& p2 = points[static_cast<size_t>(s.end)];
    const double n = s.divisions;
    const double delta = calcGridPoint(k / n, s.ratio) - calcGridPoint((k - 1) / n, s.ratio);
    if (s.radius == 0.0)
        return std::hypot(p2.x - p1.x, p2.y - p1.y) * delta;
    double cx, cy, theta;
    ArcSweep(p1.x, p1.y, p2.x, p2.y, s.radius, cx, cy, theta);
    return 2.0 * std::fabs(s.radius) * std::sin(theta * delta / 2.0);
}

// Arcs yield divisions + 1 points by rotating the start's offset from the centre through the
// graded share of theta, turning the way the radius sign picks; straight segments yield their two
// ends only.
std::vector<std::pair<double, double>> RMeshEditor::segmentPieces(const RSegment& s) const
{
    const RPoint& p1 = points[static_cast<size_t>(s.start)];
    const RPoint& p2 = points[static_cast<size_t>(s.end)];
    std::vector<std::pair<double, double>> out;
    if (s.radius == 0.0) {
        out.emplace_back(p1.x, p1.y);
        out.emplace_back(p2.x, p2.y);
        return out;
    }
    if (s.divisions < 1)
        return out;
    double cx, cy, theta;
    ArcSweep(p1.x, p1.y, p2.x, p2.y, s.radius, cx, cy, theta);
    const double vx = p1.x - cx;
    const double vy = p1.y - cy;
    out.reserve(static_cast<size_t>(s.divisions) + 1);
    for (int k = 0; k <= s.divisions; ++k) {
        double rx, ry;
        Rotate(vx, vy, calcGridPoint(static_cast<double>(k) / s.divisions, s.ratio) * theta, s.radius > 0.0, rx, ry);
        out.emplace_back(cx + rx, cy + ry);
    }
    return out;
}

// Sums the signed angles that each walked step subtends at (x,y): about ±2π inside and 0 outside,
// so half a turn divides them. A point on a vertex makes the sum NaN, which reads as outside.
bool RMeshEditor::isInbound(double x, double y, int outline) const
{
    const std::vector<int>& list = outlines[static_cast<size_t>(outline)].segments;
    if (list.size() < 2)
        return false;
    const int first = outlineStart(list);

    double qx = points[static_cast<size_t>(first)].x;
    double qy = points[static_cast<size_t>(first)].y;
    double sum = 0.0;
    outline_walk::Walk(*this, list, first, [&](double nx, double ny) {
        const double ax = qx - x, ay = qy - y, bx = nx - x, by = ny - y;
        const double a = arccos((ax * bx + ay * by) / (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by)));
        sum += ax * by - ay * bx < 0.0 ? -a : a;
        qx = nx;
        qy = ny;
    });
    return std::fabs(sum) > kHalfTurn;
}

// Picks the end of the first segment that is not shared with the second.
int RMeshEditor::outlineStart(const std::vector<int>& list) const
{
    const RSegment& s0 = segments[static_cast<size_t>(list[0])];
    const RSegment& s1 = segments[static_cast<size_t>(list[1])];
    const int first = (s0.start == s1.start || s0.start == s1.end) ? s0.end : s0.start;
    if (!(s0.end == s1.start || s0.end == s1.end))
        return first;
    // The first two segments join the same two points (a loop of two hanging at the start):
    // the start is the end from which the whole list can be walked.
    int v = first;
    // Each segment must hold the current point, and its other end (start + end − v) comes next.
    // For (3,7),(7,3),(3,9): from 7 the third segment misses 7, so 3 is returned.
    for (const int number : list) {
        const RSegment& s = segments[static_cast<size_t>(number)];
        if (s.start != v && s.end != v)
            return s0.start + s0.end - first;
        v = s.start + s.end - v;
    }
    return first;
}

} // namespace korva
