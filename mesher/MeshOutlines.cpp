// Outlines: tracing the loop a new segment closes, and splitting the outline it cuts.
#include "mesher/RMeshEditor.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

// The point next to point at along a segment: its first or last test piece's other end, so that
// an arc leaves a point the way the crossing checks see it; the other end point for a straight
// segment or an arc without pieces.
std::pair<double, double> PieceNeighbour(const RMeshEditor& mesh, int segment, int at)
{
    const RSegment& s = mesh.segments[static_cast<size_t>(segment)];
    if (s.radius != 0.0) {
        const auto pieces = mesh.segmentPieces(s);
        if (pieces.size() >= 2)
            return at == s.start ? pieces[1] : pieces[pieces.size() - 2];
    }
    const RPoint& o = mesh.points[static_cast<size_t>(s.start + s.end - at)];
    return {o.x, o.y};
}

// The turn at cur from segment in to segment out. For straight segments this is the angle
// between the vectors from point to point; an arc is followed along its end piece, since its chord
// can pass another segment on the wrong side (an arc and a line between the same two points).
double TurnAngle(const RMeshEditor& mesh, int in, int cur, int out)
{
    const RPoint& c = mesh.points[static_cast<size_t>(cur)];
    const auto [ax, ay] = PieceNeighbour(mesh, in, cur);
    const auto [bx, by] = PieceNeighbour(mesh, out, cur);
    return RMeshEditor::getAngle(ax, ay, c.x, c.y, c.x, c.y, bx, by);
}

} // namespace

void RMeshEditor::ShowLostOutlineMessage() { UiServices::Instance().ShowMessage(QLatin1String(kLostOutlineMessage)); }

// Signed area of a closed walk that starts at point start, with arcs followed closely instead
// of by their chords.
double RMeshEditor::arcArea(const std::vector<int>& list, int start) const
{
    double area = 0.0;
    int v = start;
    for (const int number : list) {
        RSegment s = segments[static_cast<size_t>(number)];
        if (s.radius != 0.0) {
            s.divisions = 64;
            s.ratio = 0.0;
        }
        auto pieces = segmentPieces(s);
        if (v != s.start)
            std::reverse(pieces.begin(), pieces.end());
        for (size_t k = 1; k < pieces.size(); ++k)
            area += (pieces[k].first - pieces[k - 1].first) * (pieces[k - 1].second + pieces[k].second) / 2.0;
        v = s.start + s.end - v;
    }
    return area;
}

double RMeshEditor::getAngleByIP(int a, int b, int c, int d) const
{
    const RPoint& pa = points[static_cast<size_t>(a)];
    const RPoint& pb = points[static_cast<size_t>(b)];
    const RPoint& pc = points[static_cast<size_t>(c)];
    const RPoint& pd = points[static_cast<size_t>(d)];
    return getAngle(pa.x, pa.y, pb.x, pb.y, pc.x, pc.y, pd.x, pd.y);
}

int RMeshEditor::checkClosedPt(int a, int b, int /*c*/) { return b == a ? b : -1; }

void RMeshEditor::listHandle(const std::vector<int>& list, double& hx, double& hy) const
{
    double sx = 0.0, sy = 0.0, total = 0.0;
    for (const int number : list) {
        const RSegment& s = segments[static_cast<size_t>(number)];
        const RPoint& p1 = points[static_cast<size_t>(s.start)];
        const RPoint& p2 = points[static_cast<size_t>(s.end)];
        const double len = std::hypot(p1.x - p2.x, p1.y - p2.y);
        sx += len * s.handleX;
        sy += len * s.handleY;
        total += len;
    }
    hx = sx / total;
    hy = sy / total;
}

void RMeshEditor::getPathHandle(int outline)
{
    ROutline& o = outlines[static_cast<size_t>(outline)];
    listHandle(o.segments, o.handleX, o.handleY);
}

// The walk keeps to the sharpest turn of its direction at every branching point. A nested
// search per branching point would never fall back to a later candidate (a face walk always
// comes round to its goal or circles for ever), so the walk is a plain loop. It ends where the
// face closes: back at the goal point and about to leave it along the segment it started on
// (a face can pass its goal more than once, with a loop or a line hanging there). It gives up
// once it has run along more segment sides than the drawing has, which only a circling walk does.
int RMeshEditor::searchClosedPath(int goal, int segment, int point, int direction)
{
    std::vector<int>& list = direction > 0 ? closedPathPlus : closedPathMinus;
    double& area = direction > 0 ? closedAreaPlus : closedAreaMinus;
    auto other = [this](int s, int p) {
        const RSegment& r = segments[static_cast<size_t>(s)];
        return r.start + r.end - p;
    };
    auto addStep = [&](int a, int b) {
        const RPoint& pa = points[static_cast<size_t>(a)];
        const RPoint& pb = points[static_cast<size_t>(b)];
        area += (pb.x - pa.x) * (pa.y + pb.y) / 2.0;
    };
    // The segment the walk leaves cur by, having come along in.
    auto choose = [&](int cur, int in) {
        const std::vector<int>& at = points[static_cast<size_t>(cur)].segments;
        if (at.size() == 2)
            return at[0] == in ? at[1] : at[0];
        if (at.size() < 2)
            return in; // a dead end: back along it
        // The first candidate, in list order, of the smallest angle x direction.
        int next = in;
        double best = 0.0;
        bool found = false;
        for (const int candidate : at) {
            if (candidate == in)
                continue;
            const double key = TurnAngle(*this, in, cur, candidate) * direction;
            if (!found || key < best) {
                best = key;
                next = candidate;
                found = true;
            }
        }
        return next;
    };

    int seg = segment;
    int pt = point;
    int prev = other(seg, pt);
    if (pt == goal) {
        list.push_back(seg);
        addStep(prev, goal);
        return goal;
    }
    const size_t limit = 2 * segments.size() + 2;
    for (size_t steps = 0; steps <= limit; ++steps) {
        const int cur = pt;
        if (!list.empty() && list.back() == seg)
            list.pop_back();
        else
            list.push_back(seg);
        addStep(prev, cur);
        const int next = choose(cur, seg);
        const int nextPoint = other(next, cur);
        prev = cur;
        seg = next;
        pt = nextPoint;
        if (nextPoint == goal && choose(goal, next) == segment) {
            // Coming back from a line hanging at the goal takes it off the list as anywhere.
            if (list.back() == next)
                list.pop_back();
            else
                list.push_back(next);
            addStep(prev, goal);
            return goal;
        }
    }
    return -1;
}

void RMeshEditor::createOutline(int segment, int attribute)
{
    const RSegment s = segments[static_cast<size_t>(segment)];
    closedPathPlus.clear();
    closedAreaPlus = 0.0;
    const bool plusFailed = searchClosedPath(s.start, segment, s.end, +1) < 0;
    if (plusFailed)
        ShowLostOutlineMessage();
    closedPathMinus.clear();
    closedAreaMinus = 0.0;
    const bool minusFailed = searchClosedPath(s.start, segment, s.end, -1) < 0;
    if (minusFailed)
        ShowLostOutlineMessage();
    // A walk that gave up holds no loop; an outline made of it would not close.
    if (plusFailed || minusFailed)
        return;

    // A loop whose chords enclose nothing (two arcs, or an arc and a line, between the same two
    // points) is told apart by the area its arcs bound.
    if (closedAreaPlus == 0.0)
        closedAreaPlus = arcArea(closedPathPlus, s.start);
    if (closedAreaMinus == 0.0)
        closedAreaMinus = arcArea(closedPathMinus, s.start);

    if (closedAreaPlus * closedAreaMinus > 0.0) {
        bool plus = std::fabs(closedAreaMinus) > std::fabs(closedAreaPlus);
        // Equal chord areas from different walks: a loop hanging on the outside walk encloses
        // nothing by its chords (two segments between the same points), but its arcs do.
        if (std::fabs(closedAreaMinus) == std::fabs(closedAreaPlus) && closedPathPlus != closedPathMinus)
            plus = std::fabs(arcArea(closedPathMinus, s.start)) > std::fabs(arcArea(closedPathPlus, s.start));
        ROutline o;
        o.segments = plus ? closedPathPlus : closedPathMinus;
        o.area = plus ? closedAreaPlus : closedAreaMinus;
        listHandle(o.segments, o.handleX, o.handleY);
        o.attribute = attribute;
        o.selected = true;
        outlines.push_back(std::move(o));
        return;
    }

    int chosen = -1;
    for (size_t i = 0; i < outlines.size(); ++i) {
        if (!isInbound(s.handleX, s.handleY, static_cast<int>(i)))
            continue;
        if (chosen < 0 || std::fabs(outlines[i].area) < std::fabs(outlines[static_cast<size_t>(chosen)].area))
            chosen = static_cast<int>(i);
    }
    if (chosen < 0) {
        ShowLostOutlineMessage();
        return;
    }
    ROutline& cut = outlines[static_cast<size_t>(chosen)];
    cut.segments = closedPathPlus;
    cut.area = closedAreaPlus;
    listHandle(cut.segments, cut.handleX, cut.handleY);
    cut.selected = true;
    ROutline o;
    o.segments = closedPathMinus;
    o.area = closedAreaMinus;
    listHandle(o.segments, o.handleX, o.handleY);
    o.attribute = cut.attribute;
    o.selected = true;
    outlines.push_back(std::move(o));
}

} // namespace korva
