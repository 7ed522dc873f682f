// The closed boundary paths of a drawing: checking and chaining them, and telling inside from
// outside by how many of them wind around a point.
#include "mesher/OutlineWalk.h"
#include "mesher/ROutlineMesher.h"
#include "plots/ExactPredicates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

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

// Whether a path winds around (x, y): the angles its pieces are seen under from the point add
// up to a whole turn.
bool PathWinds(const RMeshEditor& m, const std::vector<int>& list, double x, double y)
{
    if (list.empty())
        return false;
    const RPoint& p0 = m.points[static_cast<size_t>(m.segments[static_cast<size_t>(list[0])].start)];
    double qx = p0.x, qy = p0.y, sum = 0.0;
    const bool closed = WalkPath(m, list, [&](double nx, double ny) {
        sum += RMeshEditor::getAngle(x, y, qx, qy, x, y, nx, ny);
        qx = nx;
        qy = ny;
    });
    return closed && std::fabs(sum) > kHalfTurn;
}

double SquaredDistanceToPiece(double x, double y, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0, ex = x - x0, ey = y - y0;
    const double length = dx * dx + dy * dy;
    double t = length > 0.0 ? (ex * dx + ey * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double fx = ex - t * dx, fy = ey - t * dy;
    return fx * fx + fy * fy;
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
    for (const RPath& path : editor.paths)
        if (PathWinds(editor, path.segments, x, y))
            ++count;
    return count;
}

RPathIndex::RPathIndex(const RMeshEditor& editor, Loops loops)
    : editor_(editor)
    , paths_(editor.paths)
    , loops_(loops)
{
    Build();
}

RPathIndex::RPathIndex(const RMeshEditor& editor, const std::vector<RPath>& paths)
    : editor_(editor)
    , paths_(paths)
{
    Build();
}

void RPathIndex::Build()
{
    const RMeshEditor& editor = editor_;
    const bool outlines = loops_ == Loops::Outlines;
    const size_t paths = outlines ? editor.outlines.size() : paths_.size();
    winding_.assign(paths, 0);
    close_.assign(paths, 0);
    seen_.assign(paths, 0);
    pathPieces_.assign(paths, 0);
    gap_.assign(paths, Piece {});
    double scale = 0.0;
    for (size_t i = 0; i < paths; ++i) {
        const std::vector<int>& list = outlines ? editor.outlines[i].segments : paths_[i].segments;
        // The outline test answers no for a list of fewer than two segments.
        if (list.empty() || (outlines && list.size() < 2))
            continue;
        const size_t first = pieces_.size();
        const int start = outlines ? editor.outlineStart(list) : editor.segments[static_cast<size_t>(list[0])].start;
        const RPoint& p0 = editor.points[static_cast<size_t>(start)];
        double qx = p0.x, qy = p0.y;
        auto step = [&](double nx, double ny) {
            pieces_.push_back(Piece {qx, qy, nx, ny, static_cast<int>(i)});
            qx = nx;
            qy = ny;
        };
        // The outline test does not ask its walk to end where it began: its gap is closed as a
        // path's is.
        const bool closed = outlines ? outline_walk::Walk(editor, list, start, step) : WalkPath(editor, list, step);
        // An open path winds around nothing; an outline that does not chain is left to its test.
        if (!closed) {
            pieces_.resize(first);
            if (outlines) {
                unwalked_.push_back(static_cast<int>(i));
                pathPieces_[i] = list.size();
                continue;
            }
        }
        pathPieces_[i] = pieces_.size() - first;
        gap_[i] = Piece {qx, qy, p0.x, p0.y, static_cast<int>(i)};
        // The crossings must count the gap too, or a point level with it (between the heights
        // of its two ends) would be counted out of a path that winds around it.
        if (closed && (qx != p0.x || qy != p0.y)) {
            pieces_.push_back(gap_[i]);
            pieces_.back().closing = true;
        }
    }
    if (pieces_.empty())
        return;
    double xLow = pieces_[0].x0, xHigh = xLow;
    yLow_ = yHigh_ = pieces_[0].y0;
    for (const Piece& p : pieces_) {
        xLow = std::min({xLow, p.x0, p.x1});
        xHigh = std::max({xHigh, p.x0, p.x1});
        yLow_ = std::min({yLow_, p.y0, p.y1});
        yHigh_ = std::max({yHigh_, p.y0, p.y1});
    }
    scale = std::max({std::fabs(xLow), std::fabs(xHigh), std::fabs(yLow_), std::fabs(yHigh_), xHigh - xLow,
        yHigh_ - yLow_});
    // Away from the pieces by more than this, the rounding in the angle sum stays far below the
    // half turn that decides it, so counting crossings gives the same answer; the full test
    // is kept for the drawings where that could fail (no height, huge or broken coordinates).
    near_ = 1e-8 * scale;
    scale_ = scale;
    // Below this size the squares in the angle test could underflow.
    closeByCrossings_ = scale > 1e-100;
    const int rows = static_cast<int>(std::min<size_t>(pieces_.size(), 1u << 22));
    rowHeight_ = (yHigh_ - yLow_) / rows;
    if (!(scale < 1e150) || !(rowHeight_ > 0.0) || pieces_.size() > (1u << 28)) {
        plain_ = true;
        return;
    }
    rowStart_.assign(static_cast<size_t>(rows) + 1, 0);
    auto span = [&](const Piece& p, int& a, int& b) {
        a = RowOf(std::min(p.y0, p.y1) - near_);
        b = RowOf(std::max(p.y0, p.y1) + near_);
    };
    for (const Piece& p : pieces_) {
        int a, b;
        span(p, a, b);
        for (int r = a; r <= b; ++r)
            ++rowStart_[static_cast<size_t>(r) + 1];
    }
    for (size_t r = 1; r < rowStart_.size(); ++r)
        rowStart_[r] += rowStart_[r - 1];
    rowPieces_.resize(static_cast<size_t>(rowStart_.back()));
    std::vector<int> fill(rowStart_.begin(), rowStart_.end() - 1);
    for (size_t i = 0; i < pieces_.size(); ++i) {
        int a, b;
        span(pieces_[i], a, b);
        for (int r = a; r <= b; ++r)
            rowPieces_[static_cast<size_t>(fill[static_cast<size_t>(r)]++)] = static_cast<int>(i);
    }
}

int RPathIndex::RowOf(double y) const
{
    const double r = std::floor((y - yLow_) / rowHeight_);
    const int last = static_cast<int>(rowStart_.size()) - 2;
    if (!(r > 0.0))
        return 0;
    return r >= last ? last : static_cast<int>(r);
}

bool RPathIndex::FullTest(size_t loop, double x, double y) const
{
    ++fullTests_;
    work_ += static_cast<long long>(pathPieces_[loop]);
    return loops_ == Loops::Outlines ? editor_.isInbound(x, y, static_cast<int>(loop))
                                     : PathWinds(editor_, paths_[loop].segments, x, y);
}

template <typename Visit> void RPathIndex::Around(double x, double y, Visit visit) const
{
    if (plain_) {
        for (size_t i = 0; i < pathPieces_.size(); ++i)
            if (FullTest(i, x, y))
                visit(static_cast<int>(i));
        return;
    }
    for (const int loop : unwalked_)
        if (FullTest(static_cast<size_t>(loop), x, y))
            visit(loop);
    // No piece reaches a point beyond the rows (or one that is not a number: the full test's
    // sum is not a number either), so no path winds around it.
    if (pieces_.empty() || !(y >= yLow_ - near_ && y <= yHigh_ + near_) || !std::isfinite(x))
        return;
    const int row = RowOf(y);
    const double near2 = near_ * near_;
    touched_.clear();
    auto touch = [&](size_t path) {
        if (!seen_[path]) {
            seen_[path] = 1;
            touched_.push_back(static_cast<int>(path));
        }
    };
    for (int k = rowStart_[static_cast<size_t>(row)]; k < rowStart_[static_cast<size_t>(row) + 1]; ++k) {
        const Piece& p = pieces_[static_cast<size_t>(rowPieces_[static_cast<size_t>(k)])];
        const size_t path = static_cast<size_t>(p.path);
        ++work_;
        if (close_[path])
            continue;
        if (SquaredDistanceToPiece(x, y, p.x0, p.y0, p.x1, p.y1) <= near2) {
            close_[path] = 1;
            touch(path);
            continue;
        }
        const bool up = p.y0 <= y && y < p.y1;
        const bool down = p.y1 <= y && y < p.y0;
        if ((up || down) && p.x0 + (y - p.y0) * (p.x1 - p.x0) / (p.y1 - p.y0) > x) {
            winding_[path] += up ? 1 : -1;
            touch(path);
        }
    }
    for (const int path : touched_) {
        const size_t i = static_cast<size_t>(path);
        bool winds = winding_[i] != 0;
        if (close_[i]) {
            const int answer = CloseWinds(i, row, x, y);
            winds = answer < 0 ? FullTest(i, x, y) : answer == 1;
        }
        close_[i] = 0;
        seen_[i] = 0;
        winding_[i] = 0;
        if (winds)
            visit(path);
    }
}

int RPathIndex::enclosePath(double x, double y) const
{
    int count = 0;
    Around(x, y, [&](int) { ++count; });
    return count;
}

int RPathIndex::innermostOutline(double x, double y) const
{
    int chosen = -1;
    double best = 1e30;
    Around(x, y, [&](int o) {
        const double size = std::fabs(editor_.outlines[static_cast<size_t>(o)].area);
        if (size < best || (size == best && o < chosen)) {
            best = size;
            chosen = o;
        }
    });
    return chosen;
}

// The full test adds up, in doubles, the angles the pieces are seen under, and answers whether
// the sum exceeds a half turn. That sum is the true one, 2 pi times the winding number less the
// closing gap's angle, plus what each piece's angle is off by: for a piece far from the point no
// more than kFarError, for a near one anything (its angle comes out with the wrong sign when the
// point lies within a rounding of its line). So the near pieces' angles are taken as the full
// test computes them, their true angles from the exact side the point lies on, and the winding
// number is counted exactly from the crossings of a ray: together they give the full test's sum
// within a small bound, and its answer, from the row's pieces alone. A point on a piece is taken
// as the crossings take it, as if a hair to its right and above; the piece's true angle is then
// a half turn, signed as that side. Only a sum within the bound of a half turn, a point on two
// pieces or on the gap, or distances below the range the bound holds in are left to the full test.
int RPathIndex::CloseWinds(size_t path, int row, double x, double y) const
{
    constexpr double kFarError = 3e-7;
    constexpr double kErrorBudget = 0.5;
    // What a near piece's true angle, found from rounded differences and exact sides, is off by.
    constexpr double kNearError = 1e-13;
    constexpr double kTurn = 2.0 * std::numbers::pi;
    const double pieces = static_cast<double>(pathPieces_[path]);
    double error = pieces * kFarError;
    if (!closeByCrossings_ || !(error < kErrorBudget))
        return -1;
    const double near2 = near_ * near_;
    int winding = 0;
    int onPieces = 0;
    // The full test's angles of the near pieces less their true angles, and the gap's angle.
    double off = 0.0;
    // The true angle a piece is seen under, its sign from the exact side; false where the
    // differences are too small for that.
    auto trueAngle = [&](const Piece& p, int side, double& angle) {
        const double ux = p.x0 - x, uy = p.y0 - y, wx = p.x1 - x, wy = p.y1 - y;
        if (!(ux * ux + uy * uy >= 1e-200 && wx * wx + wy * wy >= 1e-200))
            return false;
        const double size = std::atan2(std::fabs(ux * wy - uy * wx), ux * wx + uy * wy);
        angle = side * size;
        error += kNearError;
        return true;
    };
    for (int k = rowStart_[static_cast<size_t>(row)]; k < rowStart_[static_cast<size_t>(row) + 1]; ++k) {
        const Piece& p = pieces_[static_cast<size_t>(rowPieces_[static_cast<size_t>(k)])];
        if (static_cast<size_t>(p.path) != path || p.closing)
            continue;
        ++work_;
        const double o = Orient2d(p.x0, p.y0, p.x1, p.y1, x, y);
        const bool on = o == 0.0 && x >= std::min(p.x0, p.x1) && x <= std::max(p.x0, p.x1)
            && y >= std::min(p.y0, p.y1) && y <= std::max(p.y0, p.y1);
        if (!on) {
            if (p.y0 <= y && y < p.y1 && o > 0.0)
                ++winding;
            else if (p.y1 <= y && y < p.y0 && o < 0.0)
                --winding;
        }
        if (!on && SquaredDistanceToPiece(x, y, p.x0, p.y0, p.x1, p.y1) > near2)
            continue;
        const double seen = RMeshEditor::getAngle(x, y, p.x0, p.y0, x, y, p.x1, p.y1);
        // At a corner the full test's sum is not a number, and no path winds around that.
        if (std::isnan(seen))
            return 0;
        double angle = 0.0;
        if (on) {
            if (++onPieces > 1)
                return -1;
            // A hair to the right and above, as the crossings count it.
            const int side = p.y1 != p.y0 ? (p.y1 > p.y0 ? -1 : 1) : (p.x1 > p.x0 ? 1 : -1);
            angle = side * std::numbers::pi;
            error += kNearError;
        } else if (!trueAngle(p, o > 0.0 ? 1 : o < 0.0 ? -1 : 0, angle)) {
            return -1;
        }
        off += seen - angle;
    }
    // The closing gap is no piece of the full test, but its crossing tells the winding of a
    // closed line.
    const Piece& gap = gap_[path];
    if (gap.x0 != gap.x1 || gap.y0 != gap.y1) {
        ++work_;
        const double o = Orient2d(gap.x0, gap.y0, gap.x1, gap.y1, x, y);
        double angle = 0.0;
        if (o == 0.0 && x >= std::min(gap.x0, gap.x1) && x <= std::max(gap.x0, gap.x1)
            && y >= std::min(gap.y0, gap.y1) && y <= std::max(gap.y0, gap.y1))
            return -1;
        if (gap.y0 <= y && y < gap.y1 && o > 0.0)
            ++winding;
        else if (gap.y1 <= y && y < gap.y0 && o < 0.0)
            --winding;
        if (!trueAngle(gap, o > 0.0 ? 1 : o < 0.0 ? -1 : 0, angle))
            return -1;
        off -= angle;
    }
    const double sum = std::fabs(kTurn * winding + off);
    if (!(error < kErrorBudget) || std::fabs(sum - kHalfTurn) <= error)
        return -1;
    return sum > kHalfTurn ? 1 : 0;
}

int ROutlineMesher::CheckPath()
{
    editor.deselect(7);
    using Kind = PathProblem::Kind;
    pathProblems.clear();
    if (editor.segments.empty())
        pathProblems.push_back({Kind::NoSegment, {}, {}});
    int problems = editor.segments.empty() ? 1 : 0;
    TBoundaryLoops found = FindBoundaryLoops(editor);
    editor.paths = std::move(found.paths);
    for (RSegment& s : editor.segments)
        s.visited = s.kind == 1 ? 1 : 0;
    for (PathProblem& problem : found.problems) {
        if (problem.kind == Kind::OpenChain)
            for (const int p : problem.points)
                editor.points[static_cast<size_t>(p)].selected = true;
        else
            for (const int s : problem.segments)
                editor.segments[static_cast<size_t>(s)].selected = true;
        ++problems;
        pathProblems.push_back(std::move(problem));
    }

    const RPathIndex index(editor);
    // Inner lines, and boundary segments that bound nothing, must lie inside.
    std::vector<char> inner(editor.segments.size(), 0);
    for (size_t i = 0; i < editor.segments.size(); ++i)
        inner[i] = editor.segments[i].kind == 0 ? 1 : 0;
    for (const int s : found.unbounding)
        inner[static_cast<size_t>(s)] = 1;
    for (size_t i = 0; i < editor.segments.size(); ++i) {
        RSegment& s = editor.segments[i];
        if (inner[i] && index.enclosePath(s.handleX, s.handleY) % 2 == 0) {
            ++problems;
            s.selected = true;
            pathProblems.push_back({Kind::InnerLineOutside, {}, {static_cast<int>(i)}});
        }
    }

    freePoints.clear();
    outsidePoints.clear();
    for (size_t p = 0; p < editor.points.size(); ++p) {
        RPoint& point = editor.points[p];
        if (!point.segments.empty())
            continue;
        if (index.enclosePath(point.x, point.y) % 2 == 1) {
            freePoints.push_back(static_cast<int>(p));
        } else {
            ++problems;
            point.selected = true;
            outsidePoints.push_back(static_cast<int>(p));
            pathProblems.push_back({Kind::PointOutside, {static_cast<int>(p)}, {}});
        }
    }
    pathPieceTests += index.work();
    return problems;
}

void ROutlineMesher::removeOuterTriangle()
{
    const RPathIndex index(editor);
    size_t i = 0;
    while (i < mesh.cell.size()) {
        const RCellTriangle& c = mesh.cell[i];
        double gx = 0.0, gy = 0.0;
        for (const int n : c.node) {
            gx += mesh.gridPoint[static_cast<size_t>(n)].x;
            gy += mesh.gridPoint[static_cast<size_t>(n)].y;
        }
        if (index.enclosePath(gx / 3.0, gy / 3.0) % 2 == 1)
            ++i;
        else
            DeleteCell(static_cast<int>(i));
    }
    pathPieceTests += index.work();
}

} // namespace korva
