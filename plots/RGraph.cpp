/*
 * Draws a line graph on an ROrvanePage: a frame, one horizontal axis, any number of vertical axes
 * placed leftwards one beside the other, and data sets drawn as clipped, styled polylines with
 * optional markers, curve labels and a legend column right of the frame. Axes and sets are set up
 * first through SetXAxis, AddYAxis, AddDataSet or AddDataSetFrom and SetData. DrawGraph then
 * stores the frame rectangle and its longer side (frameSize), rescales automatic or unusable axes
 * from the data, and draws the axes before the curves. All drawn lengths are options times
 * frameSize, and the by-index DrawSub and MarkSub read the frame and scales the last DrawGraph
 * left. A set made from a source holds no points: the source is run once for its count and
 * extents, and again each time the set is drawn.
 */
#include "plots/RGraph.h"

#include "pages/ROrvane.h"
#include "pages/RStyleLine.h"
#include "platform/NumberText.h"
#include "plots/RGraphCommon.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace korva {
namespace {

constexpr double kDegreesPerRadian = 57.2957795130823;
// A fixed scale from a document with more ticks than this is not drawn as given.
constexpr int kMaxMajorCount = 1000;
// More minor parts than this per interval would only blacken the axis.
constexpr double kMaxMinorParts = 100;
// Curve points closer than this fraction of the frame size to the straight run through their
// neighbours are left out of the display list (1.4 micrometres on a graph page).
constexpr double kRunTolerance = 1e-5;

// Sizes as fractions of frameSize, by index: 0 axis title height, 1 tick label height, 2 curve
// label height, 3 height of set names beside an axis, 4 axis offset from the frame with outward
// ticks, 5 major tick length and label gap, 6 minor tick length, 7 grid dash length. Index 8 goes
// unscaled to RStyleLine, and index 9 is the curve pen width.
const double kDefaultOptions[kGraphOptionCount] = {0.05, 0.035, 0.0245, 0.01715, 0.03, 0.015, 0.0075, 0.012, 0.6, 0.5};
// Red, green and blue shares from 0 to 1 per colour number; StyleCodes picks the number from a
// set's style.
const double kDefaultColors[kGraphColorCount][3] = {
    {0, 0, 0},
    {0, 0, 1},
    {0, 1, 0},
    {1, 0, 0},
    {1, 1, 0},
    {1, 0, 1},
    {0, 1, 1},
    {0.5, 0.5, 0},
    {0, 0.5, 0.5},
    {0.5, 0, 0.5},
};

// A scale that gives a finite, non-empty axis with a sane number of ticks.
bool UsableScale(const RScaleData& s)
{
    // The tick count bounds the work of drawing an axis, and the exponent bounds keep 10^exponent
    // a finite, non-zero double.
    if (s.majorCount < 1 || s.majorCount > kMaxMajorCount || s.exponent < -300 || s.exponent > 300)
        return false;
    // AxisMap divides by the span, so it must be finite and non-zero; for example majorCount 5,
    // interval 0.2 and exponent 0 give a span of 1.
    const double p = std::pow(10.0, s.exponent);
    const double span = s.majorCount * s.interval * p;
    return std::isfinite(s.min * p) && std::isfinite(span) && span != 0 && std::isfinite(s.interval);
}

// Page coordinate of a value along an axis: lo + (v' - min p) len / (n interval p).
struct AxisMap {
    double origin = 0;
    double slope = 0;
    int log = 0;

    // Folds the formula into one slope and origin. With min 0, interval 0.2, majorCount 5,
    // exponent 0, lo 10 and len 100, slope is 100 and origin 10, so the value 0.5 lands at 60. On
    // a logarithmic axis the scale is in powers of ten and the value goes through log10; a value
    // of zero or less gives a non-finite position, which DrawSub treats as a break.
    AxisMap(const RScaleData& s, int log, double lo, double len)
        : log(log)
    {
        const double p = std::pow(10.0, s.exponent);
        slope = len / (s.majorCount * s.interval * p);
        origin = lo - s.min * p * slope;
    }
    double operator()(double v) const { return origin + (log != 0 ? std::log10(v) : v) * slope; }
};

// Minor parts of a major interval, 0 when there are none to draw.
int MinorParts(int log, const RScaleData& s)
{
    // A logarithmic interval is one decade, parted at 2 to 9. A linear interval takes the rounded
    // ratio to the minor interval, e.g. 0.2 / 0.1 gives 2 parts; a zero or non-finite minor
    // interval makes a ratio that fails the range test, so no minor ticks are drawn.
    if (log != 0)
        return 9;
    const double m = std::floor(s.interval / s.minorInterval + 0.5);
    if (!(m >= 2 && m <= kMaxMinorParts))
        return 0;
    return static_cast<int>(m);
}

// Where minor tick i (from 2 to m) sits within its interval: (i - 1) / m on a linear axis, so m =
// 5 gives 0.2, 0.4, 0.6 and 0.8; log10(i) on a logarithmic one.
double MinorFraction(int log, int i, int m) { return log != 0 ? std::log10(static_cast<double>(i)) : (i - 1.0) / m; }

// The first call moves to a with code 3, the second draws to b with code 2, the pattern every
// outline here follows.
void Line(ROrvanePage* page, double xa, double ya, double xb, double yb)
{
    plotEx(page, xa, ya, 3);
    plotEx(page, xb, yb, 2);
}

// draw is one of the text writers of the same signature (symbolEx, rtsymbEx, mdsymbEx); the length
// handed on is the string's character count.
void Text(decltype(&symbolEx) draw, ROrvanePage* page, double x, double y, double height, const QString& text,
    double angle = 0)
{
    draw(page, x, y, height, text, angle, static_cast<int>(text.size()));
}

// A blank or empty name draws no legend entry and no name beside a vertical axis.
bool HasName(const RDataSet& set) { return !set.name.trimmed().isEmpty(); }

// Tick geometry of an axis: offset O from the frame, major and minor tick lengths (negative
// pointing away from the frame).
struct Ticks {
    double O;
    double T;
    double t;
    // The part of a major tick that reaches away from the frame, 0 for inward ticks; labels are
    // pushed outwards by it.
    double Tneg() const { return std::min(T, 0.0); }
    // Whether ticks point into the frame; only then are they mirrored on the opposite side when
    // the frame is drawn.
    bool inward;
};

// Flag 4 puts the axis options[4] frame sizes off the frame with ticks pointing away from it;
// otherwise the axis sits insideOffset off the frame with ticks pointing in. Major ticks are
// options[5] frame sizes long, minor ticks options[6].
Ticks TickGeometry(const double* options, double S, int flags, double insideOffset)
{
    const double G = options[5] * S;
    if ((flags & 4) != 0)
        return Ticks {options[4] * S, -G, -(options[6] * S), false};
    return Ticks {insideOffset, G, options[6] * S, true};
}

// Feeds a polyline to the dashed-line writer, leaving out points that lie within a tolerance of
// the straight run from the last kept point: a curve of a million points becomes about as many
// records as a page can show, and every point left out stays within twice the tolerance of the
// drawn line.
class RunWriter {
public:
    RunWriter(RStyleLine& line, int style, double tolerance)
        : line_(line)
        , style_(style)
        , tolerance_(tolerance)
    {
    }
    // The caller flushes the last run: a flush records, recording can run out of memory, and a
    // destructor reached by that exception must not throw again.
    ~RunWriter() = default;
    RunWriter(const RunWriter&) = delete;
    RunWriter& operator=(const RunWriter&) = delete;

    // Writes any pending run first, so that the move starts a new polyline from a written point.
    void MoveTo(double x, double y)
    {
        Flush();
        line_.MoveTo(x, y);
        sx_ = x;
        sy_ = y;
    }
    // A run from the last written point grows to cover this point when the point lies within the
    // tolerance of the run's line and no nearer along it than its farthest point so far; otherwise
    // the run is written and a new one starts at its end. With tolerance 1e-5, from (0,0) through
    // (1,0), the point (2, 1e-6) extends the run, while a following (1.5, 0) turns back along it,
    // so (2, 1e-6) is written and the run restarts there.
    void LineTo(double x, double y)
    {
        if (pending_) {
            const double vx = x - sx_, vy = y - sy_;
            if (hasDirection_) {
                const double along = vx * ux_ + vy * uy_;
                if (std::fabs(vx * uy_ - vy * ux_) <= tolerance_ && along >= reach_) {
                    ex_ = x;
                    ey_ = y;
                    reach_ = along;
                    return;
                }
                Flush();
            } else {
                // The run so far has no length: it takes this point's direction.
                Start(x, y);
                return;
            }
        }
        // With no run pending, the segment from the last written point opens one.
        Start(x, y);
    }
    // Writes the run's end in the set's line style and makes it the last written point; with no
    // run pending a second Flush writes nothing.
    void Flush()
    {
        if (!pending_)
            return;
        line_.LineTo(ex_, ey_, style_);
        sx_ = ex_;
        sy_ = ey_;
        pending_ = false;
    }

private:
    // The run's direction is the unit vector from the last written point; a zero-length start
    // leaves it without one until a later point gives it.
    void Start(double x, double y)
    {
        const double vx = x - sx_, vy = y - sy_;
        const double length = std::sqrt(vx * vx + vy * vy);
        hasDirection_ = length > 0;
        if (hasDirection_) {
            ux_ = vx / length;
            uy_ = vy / length;
        }
        reach_ = length;
        ex_ = x;
        ey_ = y;
        pending_ = true;
    }

    RStyleLine& line_;
    int style_;
    double tolerance_;
    double sx_ = 0, sy_ = 0; // last point written
    double ex_ = 0, ey_ = 0; // end of the run not yet written
    // Unit direction of the pending run, valid only while hasDirection_ is set.
    double ux_ = 0, uy_ = 0;
    // The farthest distance along the direction the run has reached; a point short of it would
    // turn the line back.
    double reach_ = 0;
    bool pending_ = false;
    bool hasDirection_ = false;
};

} // namespace

// Loads the default sizes and the colour table.
RGraph::RGraph()
{
    std::copy(std::begin(kDefaultOptions), std::end(kDefaultOptions), graphOptions);
    for (int i = 0; i < kGraphColorCount; ++i)
        for (int k = 0; k < 3; ++k)
            lineColors[i][k] = kDefaultColors[i][k];
}

void RGraph::SetXAxis(const QString& title, int log, int autoScale, int flags, const RScaleData& scale)
{
    xTitle = title;
    xLog = log;
    xAuto = autoScale;
    xFlags = flags;
    xScale = scale;
}

// The new axis goes last; the return is the axis count, one more than the new axis's index.
int RGraph::AddYAxis(int id, const QString& title, int log, int autoScale, int flags, const RScaleData& scale)
{
    RYAxis axis;
    axis.id = id;
    yAxes.push_back(axis);
    SetYAxis(static_cast<int>(yAxes.size()) - 1, title, log, autoScale, flags, scale);
    return static_cast<int>(yAxes.size());
}

void RGraph::SetYAxis(int index, const QString& title, int log, int autoScale, int flags, const RScaleData& scale)
{
    if (index < 0 || index >= static_cast<int>(yAxes.size()))
        return;
    RYAxis& axis = yAxes[static_cast<size_t>(index)];
    axis.title = title;
    axis.logScale = log;
    axis.autoScale = autoScale;
    axis.flags = flags;
    axis.scale = scale;
}

// An unknown id gives yAxes.size(), one past the last axis, which callers test against the size.
int RGraph::GetYAxisIndex(int id) const
{
    for (size_t i = 0; i < yAxes.size(); ++i)
        if (yAxes[i].id == id)
            return static_cast<int>(i);
    return static_cast<int>(yAxes.size());
}

// A negative count makes an empty set. The return is the set count, so the new set's index is the
// return minus 1.
int RGraph::AddDataSet(
    const QString& name, int yAxisId, int mark, int markerInterval, int style, double labelPosition, int count)
{
    RDataSet set;
    set.name = name;
    set.count = std::max(0, count);
    set.points.resize(static_cast<size_t>(set.count));
    set.yAxisId = yAxisId;
    set.mark = mark;
    set.markerInterval = markerInterval;
    set.style = style;
    set.labelPosition = labelPosition;
    dataSets.push_back(std::move(set));
    return static_cast<int>(dataSets.size());
}

int RGraph::AddDataSetFrom(const QString& name, int yAxisId, int mark, int markerInterval, int style,
    double labelPosition, RPointSource source)
{
    // The set starts empty; the single run of the source below counts its points and gathers, per
    // coordinate, the range of the finite values (extent[k][0]) and of the positive ones
    // (extent[k][1]), which DataRange reads in place of the points.
    const int number = AddDataSet(name, yAxisId, mark, markerInterval, style, labelPosition, 0);
    RDataSet& set = dataSets.back();
    long long count = 0;
    source([&](const RVector* points, size_t n) {
        count += static_cast<long long>(n);
        for (const RVector* v = points; v != points + n; ++v) {
            const double c[2] = {v->x, v->y};
            for (int k = 0; k < 2; ++k) {
                // Taken in the order DataRange takes the points, so that the same value wins
                // among equal ones.
                if (!std::isfinite(c[k]))
                    continue;
                for (int positive = 0; positive < 2; ++positive) {
                    if (positive != 0 && !(c[k] > 0))
                        continue;
                    RPointExtent& e = set.extent[k][positive];
                    e.lo = std::min(e.lo, c[k]);
                    e.hi = std::max(e.hi, c[k]);
                }
            }
        }
    });
    // The count is capped at INT_MAX because the set stores an int count.
    set.count = static_cast<int>(std::min<long long>(count, INT_MAX));
    // The source is kept after its first run; PointsOf runs it again whenever the set is drawn.
    set.source = std::move(source);
    return number;
}

// A sourced set's points are rebuilt into the one shared buffer drawn_, so the reference returned
// holds only until the next PointsOf call.
const std::vector<RVector>& RGraph::PointsOf(const RDataSet& set)
{
    if (!set.source)
        return set.points;
    drawn_.clear();
    drawn_.reserve(static_cast<size_t>(set.count));
    set.source([this](const RVector* points, size_t n) { drawn_.insert(drawn_.end(), points, points + n); });
    return drawn_;
}

// set is a 0-based index, not the number AddDataSet returns; indices outside the sets or their
// points are ignored.
void RGraph::SetData(int set, int point, RVector v)
{
    if (set < 0 || set >= static_cast<int>(dataSets.size()))
        return;
    RDataSet& d = dataSets[static_cast<size_t>(set)];
    if (point < 0 || point >= d.count)
        return;
    d.points[static_cast<size_t>(point)] = v;
}

int RGraph::SetGraphOption(int option, double value)
{
    // Rejects an unknown option and any value that is negative, NaN or infinite, the test !(value
    // >= 0) catching NaN; 0 means taken, 1 refused.
    if (option < 0 || option >= kGraphOptionCount || !(value >= 0) || !std::isfinite(value))
        return 1;
    // Dash lengths must advance along the line.
    if ((option == 7 || option == 8) && value == 0)
        return 1;
    graphOptions[option] = value;
    return 0;
}

double RGraph::GetGraphOption(int option) const
{
    if (option < 0 || option >= kGraphOptionCount)
        return 0.0;
    return graphOptions[option];
}

TColor RGraph::GetLineColor(int index) const
{
    // An index out of range takes the nearest colour; each share is rounded into 0..255, e.g. 0.5
    // gives trunc(128.0) = 128.
    const double* c = lineColors[std::clamp(index, 0, kGraphColorCount - 1)];
    auto component = [](double f) { return static_cast<int>(std::trunc(255 * f + 0.5)); };
    return RGBColor(component(c[0]), component(c[1]), component(c[2]));
}

void RGraph::DeleteDataSet(int set)
{
    if (set < 0 || set >= static_cast<int>(dataSets.size()))
        return;
    const size_t i = static_cast<size_t>(set);
    // The last set moves into the gap, so set order is not kept and the last set takes this index.
    if (i + 1 != dataSets.size())
        dataSets[i] = std::move(dataSets.back());
    dataSets.pop_back();
}

void RGraph::DeleteYAxis(int index)
{
    const int count = static_cast<int>(yAxes.size());
    if (index < 0 || index >= count)
        return;
    // Deletes the sets whose yAxisId equals the index, going backwards because each deletion moves
    // the last set into the gap and the moved set has then been looked at already.
    for (int s = static_cast<int>(dataSets.size()) - 1; s >= 0; --s)
        if (dataSets[static_cast<size_t>(s)].yAxisId == index)
            DeleteDataSet(s);
    const int last = count - 1;
    // The last axis's settings move into the gap, and the sets naming the last axis by number are
    // renumbered to the gap.
    if (index != last) {
        const RYAxis moved = yAxes[static_cast<size_t>(last)];
        SetYAxis(index, moved.title, moved.logScale, moved.autoScale, moved.flags, moved.scale);
        for (RDataSet& d : dataSets)
            if (d.yAxisId == last)
                d.yAxisId = index;
    }
    yAxes.pop_back();
}

void RGraph::StyleCodes(int style, int& color, int& lineStyle)
{
    if (style < 0) {
        color = 0;
        lineStyle = 0;
        return;
    }
    // style is lineStyle * 100 + colour: 215 gives colour 15 and line style 2. A colour past the
    // table is folded into 1..9 by (c - 1) % 9 + 1, so 15 would become 6; line styles stop at 8,
    // and a negative style gives 0 for both.
    color = style % 100;
    if (color >= kGraphColorCount)
        color = (color - 1) % 9 + 1;
    lineStyle = std::min(style / 100, 8);
}

int RGraph::AxisOfSet(const RDataSet& set) const
{
    // -1 when there are no vertical axes; a set whose id matches no axis goes on the first axis.
    if (yAxes.empty())
        return -1;
    const int index = GetYAxisIndex(set.yAxisId);
    return index < static_cast<int>(yAxes.size()) ? index : 0;
}

int RGraph::ClipLine(
    double xa, double ya, double xb, double yb, int& inside, double& ax, double& ay, double& bx, double& by) const
{
    // inside says whether a lies in the frame and is updated to whether b does. Returns 0 when
    // both lie inside, 1 when leaving (b moved to the exit), 2 when entering (a moved to the
    // entry), 3 when both ends are outside and the segment crosses the frame (a and b moved to the
    // crossings), and -1 or -2 when nothing is to be drawn.
    const double x1 = frameX1, y1 = frameY1, x2 = frameX2, y2 = frameY2;
    ax = xa;
    ay = ya;
    bx = xb;
    by = yb;
    const double dx = xb - xa;
    const double dy = yb - ya;
    const double len = std::sqrt(dx * dx + dy * dy);
    // Unit direction, used to measure distances along the segment from either end.
    const double ux = dx / len;
    const double uy = dy / len;
    // Crossings with the sides in the order left, right, bottom, top.
    auto crossing = [&](int side, double& cx, double& cy) {
        if (side < 2) {
            cx = side == 0 ? x1 : x2;
            cy = yb + (cx - xb) * dy / dx;
        } else {
            cy = side == 2 ? y1 : y2;
            cx = xb + (cy - yb) * dx / dy;
        }
    };
    auto beyond = [&](double x, double y, int side) {
        switch (side) {
        case 0:
            return x < x1;
        case 1:
            return x > x2;
        case 2:
            return y < y1;
        default:
            return y > y2;
        }
    };
    const bool bInside = x1 <= xb && xb <= x2 && y1 <= yb && yb <= y2;
    if (inside != 0) {
        if (bInside)
            return 0;
        // Leaving: b is beyond one or two sides, and the segment exits through the side line it
        // crosses first, the smallest distance from a.
        double best = std::numeric_limits<double>::infinity();
        for (int side = 0; side < 4; ++side) {
            if (!beyond(xb, yb, side))
                continue;
            double cx, cy;
            crossing(side, cx, cy);
            const double d = (cx - xa) * ux + (cy - ya) * uy;
            if (d < best) {
                best = d;
                bx = cx;
                by = cy;
            }
        }
        inside = 0;
        return 1;
    }
    if (bInside) {
        // Entering: of the side lines a is beyond, the entry is the last one crossed, the smallest
        // distance back from b.
        double best = std::numeric_limits<double>::infinity();
        for (int side = 0; side < 4; ++side) {
            if (!beyond(xa, ya, side))
                continue;
            double cx, cy;
            crossing(side, cx, cy);
            const double d = (xb - cx) * ux + (yb - cy) * uy;
            if (d < best) {
                best = d;
                ax = cx;
                ay = cy;
            }
        }
        inside = 1;
        return 2;
    }
    // Both ends outside: a zero-length segment cannot cross the frame.
    if (!(len > 0))
        return -1;
    int found = 0;
    for (int side = 0; side < 4; ++side) {
        // A side parallel to the segment has no crossing.
        if ((side < 2 && dx == 0) || (side >= 2 && dy == 0))
            continue;
        double cx, cy;
        crossing(side, cx, cy);
        const bool onSide = side < 2 ? (y1 <= cy && cy <= y2) : (x1 <= cx && cx <= x2);
        const double d = (cx - xa) * ux + (cy - ya) * uy;
        // Keeps crossings within the side's extent and within the segment, the first as a and the
        // second as b; a crossing through a corner counts for both sides it touches, and any count
        // but two answers -2.
        if (!onSide || !(d >= 0 && d <= len))
            continue;
        if (found == 0) {
            ax = cx;
            ay = cy;
        } else if (found == 1) {
            bx = cx;
            by = cy;
        }
        ++found;
    }
    if (found == 0)
        return -1;
    return found == 2 ? 3 : -2;
}

bool RGraph::DataRange(bool horizontal, int axis, int log, double& lo, double& hi) const
{
    // Gathers the finite values of one coordinate into lo..hi, only the positive ones on a
    // logarithmic axis; false when there are none, since lo then stays +inf and hi -inf.
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (const RDataSet& set : dataSets) {
        if (!horizontal) {
            // The sets named by the axis's id, and on the first axis those naming no axis.
            if (set.yAxisId != yAxes[static_cast<size_t>(axis)].id && AxisOfSet(set) != axis)
                continue;
        }
        if (set.source) {
            // Sourced sets use the extents made when they were added, indexed
            // [coordinate][positive only].
            const RPointExtent& e = set.extent[horizontal ? 0 : 1][log != 0 ? 1 : 0];
            lo = std::min(lo, e.lo);
            hi = std::max(hi, e.hi);
            continue;
        }
        for (const RVector& v : set.points) {
            const double c = horizontal ? v.x : v.y;
            // A logarithmic axis can only show positive values.
            if (!std::isfinite(c) || (log != 0 && !(c > 0)))
                continue;
            lo = std::min(lo, c);
            hi = std::max(hi, c);
        }
    }
    return lo <= hi;
}

void RGraph::DrawPowerOfTen(ROrvanePage* page, int exponent, double x, double y)
{
    // Exponent 0 draws nothing and 1 only "x10"; any other also draws the exponent, raised half a
    // height at 0.7 of the size.
    const double hC = graphOptions[2] * frameSize;
    if (exponent != 0 && exponent != 1)
        Text(symbolEx, page, x, y + 0.5 * hC, 0.7 * hC, QFormatC(" %d", exponent));
    if (exponent != 0)
        Text(rtsymbEx, page, x, y, hC, QStringLiteral("x10"));
}

int RGraph::DrawGraph(
    ROrvanePage* page, double x1, double y1, double x2, double y2, int drawX, int drawY, int drawFrame)
{
    frameX1 = x1;
    frameY1 = y1;
    frameX2 = x2;
    frameY2 = y2;
    this->drawX = drawX;
    this->drawY = drawY;
    this->drawFrame = drawFrame;
    frameSize = std::max(x2 - x1, y2 - y1);

    // Outline at width 1.5 with pen 0, then back to pen 1.
    if (drawFrame != 0) {
        pl_SetWidthEx(page, 1.5);
        newpenEx(page, 0);
        plotEx(page, x1, y1, 3);
        plotEx(page, x1, y2, 2);
        plotEx(page, x2, y2, 2);
        plotEx(page, x2, y1, 2);
        plotEx(page, x1, y1, 2);
        newpenEx(page, 1);
    }

    // A fixed scale that gives no usable axis (typed in, or read from a document) is replaced
    // by the automatic one, so that ticks and curves stay finite.
    double lo, hi;
    if (xAuto != 0 || !UsableScale(xScale)) {
        // With no data to show, the range 1..1 is handed to AutoScaling.
        if (!DataRange(true, 0, xLog, lo, hi))
            lo = hi = 1;
        AutoScaling(lo, hi, xLog, 5, &xScale);
    }
    if (drawX != 0)
        DrawXAxis(page);

    // D is how far left of the frame's left edge the next vertical axis goes; each DrawYAxis
    // returns it moved past its own labels and title, so the axes stand side by side.
    double D = 0;
    for (size_t j = 0; j < yAxes.size(); ++j) {
        RYAxis& axis = yAxes[j];
        if (axis.autoScale != 0 || !UsableScale(axis.scale)) {
            if (!DataRange(false, static_cast<int>(j), axis.logScale, lo, hi))
                lo = hi = 1;
            AutoScaling(lo, hi, axis.logScale, 5, &axis.scale);
        }
        if (drawY != 0)
            D = DrawYAxis(page, static_cast<int>(j), D);
    }

    // The legend column runs down from the frame's top; DrawSub and MarkSub draw each set's sample
    // at the current legendY before the name lowers it by one label height.
    legendY = y2;
    const double hC = graphOptions[2] * frameSize;
    for (size_t s = 0; s < dataSets.size(); ++s) {
        const RDataSet& set = dataSets[s];
        // With no vertical axis to map onto, nothing of the set is drawn.
        if (AxisOfSet(set) < 0)
            continue;
        // One fetch of the points serves both the curve and the markers.
        const std::vector<RVector>& points = PointsOf(set);
        DrawSub(page, set, points);
        if (set.mark != 0)
            MarkSub(page, set, points);
        // A label position above 1 means a legend entry right of the frame in place of a label on
        // the curve.
        if (set.labelPosition > 1 && HasName(set)) {
            pl_SetRGBEx(page, 0, 0, 0);
            newpenEx(page, 0);
            plfontEx(page, 4);
            Text(symbolEx, page, x2 + 0.22 * (x2 - x1), legendY - hC, hC, set.name);
            plfontEx(page, 1);
            legendY -= hC;
        }
    }
    return 0;
}

void RGraph::DrawXAxis(ROrvanePage* page)
{
    const double x1 = frameX1, y1 = frameY1, x2 = frameX2, y2 = frameY2;
    const double S = frameSize, W = x2 - x1;
    const double* o = graphOptions;
    const double hA = o[0] * S, hL = o[1] * S;
    const Ticks tk = TickGeometry(o, S, xFlags, 0);
    // yA is the axis line, O below the frame; yB, the labels' reference, is lowered further by any
    // outward tick.
    const double yA = y1 - tk.O;
    const double yB = yA + tk.Tneg();
    const int n = xScale.majorCount;

    // With inward ticks and the frame drawn, the axis line would lie on the frame's bottom edge,
    // so only then is it left out.
    if (!(drawFrame == 1 && tk.inward)) {
        pl_SetWidthEx(page, 1.5);
        newpenEx(page, 0);
        plotEx(page, x1, yA + tk.T, 3);
        plotEx(page, x1, yA, 2);
        plotEx(page, x2, yA, 2);
        plotEx(page, x2, yA + tk.T, 2);
        newpenEx(page, 1);
    }
    plfontEx(page, 3);
    // Tick labels show the scale's mantissas, min + k * interval, and the shared power of ten is
    // drawn once by DrawPowerOfTen; on a logarithmic axis each label is a "10" with the value as
    // its exponent above it.
    auto label = [&](int k) {
        const double X = x1 + W * k / n;
        const QString text = GeneralFormat(xScale.min + k * xScale.interval);
        if (xLog != 0) {
            Text(rtsymbEx, page, X + 0.5 * hL, yB - (o[5] + 1.1 * o[1]) * S, 0.7 * hL, QStringLiteral("10"));
            Text(symbolEx, page, X + 0.5 * hL, yB - (o[5] + 0.6 * o[1]) * S, 0.7 * hL, text);
        } else {
            Text(mdsymbEx, page, X, yB - (o[5] + o[1]) * S, hL, text);
        }
    };
    // The end labels are drawn here and only interior ticks in the loop; the end ticks are part of
    // the axis outline.
    label(0);
    label(n);
    // Inward ticks are repeated on the top edge when the frame is drawn.
    const bool mirror = drawFrame != 0 && tk.inward;
    for (int k = 1; k < n; ++k) {
        const double X = x1 + W * k / n;
        Line(page, X, yA, X, yA + tk.T);
        label(k);
        if ((xFlags & 1) != 0) {
            pl_SetWidthEx(page, 0.25);
            newpenEx(page, 0);
            dashEx(page, X, y1, X, y2, o[7] * S);
            newpenEx(page, 1);
        }
        if (mirror)
            Line(page, X, y2 + tk.O, X, y2 + tk.O - tk.T);
    }
    // Minor ticks at MinorFraction within each of the n intervals; none when MinorParts answers 0.
    if ((xFlags & 2) != 0) {
        const int m = MinorParts(xLog, xScale);
        for (int j = 0; j < n && m >= 2; ++j)
            for (int i = 2; i <= m; ++i) {
                const double X = x1 + W * j / n + MinorFraction(xLog, i, m) * W / n;
                Line(page, X, yA, X, yA + tk.t);
                if (mirror)
                    Line(page, X, y2 + tk.O, X, y2 + tk.O - tk.t);
            }
    }
    DrawPowerOfTen(page, xScale.exponent, x1 + 0.95 * W, y1 - tk.O - 3 * o[1] * S);
    plfontEx(page, 2);
    Text(mdsymbEx, page, (x1 + x2) / 2, yB - (o[5] + o[1]) * S - 1.2 * hA, hA, xTitle);
    plfontEx(page, 1);
}

double RGraph::DrawYAxis(ROrvanePage* page, int j, double D)
{
    const RYAxis& axis = yAxes[static_cast<size_t>(j)];
    const double x1 = frameX1, y1 = frameY1, x2 = frameX2, y2 = frameY2;
    const double S = frameSize, H = y2 - y1;
    const double* o = graphOptions;
    const double hA = o[0] * S, hL = o[1] * S, hN = o[3] * S, G = o[5] * S;
    // An axis after the first keeps a gap G from the place D gives it, even with inward ticks.
    const Ticks tk = TickGeometry(o, S, axis.flags, j == 0 ? 0 : G);
    // Xa is the axis line, D plus the offset left of the frame; Xl, the labels' reference, lies
    // further left by any outward tick.
    const double Xa = x1 + D - tk.O;
    const double Xl = Xa + tk.Tneg();
    const int n = axis.scale.majorCount;

    // Only the first axis can lie on the frame's left edge.
    if (!(j == 0 && drawFrame == 1 && tk.inward)) {
        pl_SetWidthEx(page, 1.5);
        newpenEx(page, 0);
        plotEx(page, Xa + tk.T, y2, 3);
        plotEx(page, Xa, y2, 2);
        plotEx(page, Xa, y1, 2);
        plotEx(page, Xa + tk.T, y1, 2);
        newpenEx(page, 1);
    }
    plfontEx(page, 3);
    // The widest room this axis takes left of Xa, from label widths, gaps and outward ticks; a
    // logarithmic axis measures only its first "10".
    double lwmax = 0;
    auto label = [&](int k) {
        const double Y = y1 + H * k / n;
        const QString text = GeneralFormat(axis.scale.min + k * axis.scale.interval);
        if (axis.logScale != 0) {
            Text(symbolEx, page, Xl - G - 2.1 * hL, Y, 0.7 * hL, text);
            Text(rtsymbEx, page, Xl - G - 2.1 * hL, Y - 0.5 * hL, 0.7 * hL, QStringLiteral("10"));
            if (k == 0)
                lwmax = std::max(
                    lwmax, pl_TextWidthEx(page, QStringLiteral("10"), 1, 0.7 * hL) + 2.1 * hL + G - tk.Tneg());
        } else {
            Text(rtsymbEx, page, Xl - G, Y - 0.5 * hL, hL, text);
            lwmax = std::max(lwmax, pl_TextWidthEx(page, text, 1, hL) + 2 * G - tk.Tneg());
        }
    };
    label(0);
    label(n);
    const bool mirror = drawFrame != 0 && tk.inward;
    for (int k = 1; k < n; ++k) {
        const double Y = y1 + H * k / n;
        Line(page, Xa, Y, Xa + tk.T, Y);
        label(k);
        if ((axis.flags & 1) != 0) {
            pl_SetWidthEx(page, 0.25);
            newpenEx(page, 0);
            dashEx(page, x1, Y, x2, Y, o[7] * S);
            newpenEx(page, 1);
        }
        if (mirror)
            Line(page, x2 + tk.O, Y, x2 + tk.O - tk.T, Y);
    }
    if ((axis.flags & 2) != 0) {
        const int m = MinorParts(axis.logScale, axis.scale);
        for (int j2 = 0; j2 < n && m >= 2; ++j2)
            for (int i = 2; i <= m; ++i) {
                const double Y = y1 + H * j2 / n + MinorFraction(axis.logScale, i, m) * H / n;
                Line(page, Xa, Y, Xa + tk.t, Y);
                if (mirror)
                    Line(page, x2 + tk.O, Y, x2 + tk.O - tk.t, Y);
            }
    }
    DrawPowerOfTen(page, axis.scale.exponent, Xa - G, y2 + 0.6 * hL);
    // With two or more vertical axes, the names of the sets on this axis go under it at 60
    // degrees, two name heights apart.
    if (yAxes.size() >= 2) {
        plfontEx(page, 4);
        double c = -1.5 * hN;
        for (const RDataSet& set : dataSets) {
            if (AxisOfSet(set) != j || !HasName(set))
                continue;
            Text(rtsymbEx, page, Xa - G - hN, y1 + c, hN, set.name, 60);
            c -= 2 * hN;
        }
        plfontEx(page, 1);
    }
    // The title stands at the left edge of the labels, turned 90 degrees, and widens the axis by
    // 1.2 title heights.
    if (!axis.title.trimmed().isEmpty()) {
        plfontEx(page, 2);
        Text(mdsymbEx, page, Xa - lwmax, (y1 + y2) / 2, hA, axis.title, 90);
        plfontEx(page, 1);
        lwmax += 1.2 * hA;
    }
    // The next axis's D: this axis's left edge.
    return D - lwmax;
}

void RGraph::DrawSub(ROrvanePage* page, int set)
{
    // Draws one set by 0-based index with the frame and scales of the last DrawGraph.
    if (set < 0 || set >= static_cast<int>(dataSets.size()))
        return;
    const RDataSet& d = dataSets[static_cast<size_t>(set)];
    DrawSub(page, d, PointsOf(d));
}

void RGraph::MarkSub(ROrvanePage* page, int set)
{
    if (set < 0 || set >= static_cast<int>(dataSets.size()))
        return;
    const RDataSet& d = dataSets[static_cast<size_t>(set)];
    MarkSub(page, d, PointsOf(d));
}

void RGraph::DrawSub(ROrvanePage* page, const RDataSet& d, const std::vector<RVector>& points)
{
    // No more points are drawn than d.count says or than the points hold.
    const int count = static_cast<int>(std::min(points.size(), static_cast<size_t>(std::max(d.count, 0))));
    const int axis = AxisOfSet(d);
    if (axis < 0)
        return;
    const RYAxis& ya = yAxes[static_cast<size_t>(axis)];
    const double x1 = frameX1, y1 = frameY1, x2 = frameX2, y2 = frameY2;
    const double W = x2 - x1, hC = graphOptions[2] * frameSize;
    const AxisMap mapX(xScale, xLog, x1, W);
    const AxisMap mapY(ya.scale, ya.logScale, y1, y2 - y1);
    // Dash pattern from option 8; the set's style gives the colour and the line style.
    RStyleLine line(page, graphOptions[8]);
    int c, ls;
    StyleCodes(d.style, c, ls);
    pl_SetWidthEx(page, graphOptions[9]);
    pl_SetRGBEx(page, lineColors[c][0], lineColors[c][1], lineColors[c][2]);
    newpenEx(page, 0);

    // A negative mark draws markers only, no line.
    const bool drawLine = d.mark >= 0;
    // A label on the curve needs a position from 0 to 1 and at least two points.
    const bool wantLabel = d.labelPosition >= 0 && d.labelPosition <= 1 && count >= 2;
    // Drawn pieces with the running length at their ends, kept only for the label search.
    struct Piece {
        double ax, ay, bx, by, run;
    };
    std::vector<Piece> pieces;
    if (wantLabel)
        pieces.reserve(static_cast<size_t>(count));
    double total = 0;
    RunWriter run(line, ls, kRunTolerance * frameSize);
    // Whether the previous point lay in the frame, as ClipLine takes and updates it.
    int inside = 0;
    double px = 0, py = 0;
    bool previousFinite = false;
    for (int i = 0; i < count; ++i) {
        const double X = mapX(points[static_cast<size_t>(i)].x);
        const double Y = mapY(points[static_cast<size_t>(i)].y);
        // A point with no page position (a non-positive value on a logarithmic axis) breaks
        // the curve.
        const bool finite = std::isfinite(X) && std::isfinite(Y);
        // The first point, and the first after a break, open a run only when inside the frame;
        // when outside, the next segment is clipped and enters through a move if it crosses.
        if (i == 0 || !previousFinite) {
            inside = 0;
            if (finite && x1 <= X && X <= x2 && y1 <= Y && Y <= y2) {
                if (drawLine)
                    run.MoveTo(X, Y);
                inside = 1;
            }
        } else if (finite) {
            double ax = px, ay = py, bx = X, by = Y;
            // Inside to inside needs no clipping.
            const int r = inside != 0 && x1 <= X && X <= x2 && y1 <= Y && Y <= y2
                ? 0
                : ClipLine(px, py, X, Y, inside, ax, ay, bx, by);
            // r of 2 or 3 means the segment enters the frame here, so the pen moves to the entry
            // first; 0 and 1 go on from the previous point, already drawn; a negative r draws
            // nothing.
            if (r >= 0) {
                if (drawLine) {
                    if (r >= 2)
                        run.MoveTo(ax, ay);
                    run.LineTo(bx, by);
                }
                // Pieces are the clipped ones, so the label is placed on the visible part of the
                // curve.
                if (wantLabel) {
                    total += std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
                    pieces.push_back(Piece {ax, ay, bx, by, total});
                }
            }
        }
        // The unclipped position is kept, since the next segment starts from it.
        px = X;
        py = Y;
        previousFinite = finite;
    }

    // The last run is written here, not in RunWriter's destructor.
    run.Flush();
    if (wantLabel) {
        // The label goes at labelPosition of the drawn length: with pieces 3 and 5 long and
        // position 0.5, the target 4 falls in the second piece (running end 8), 4 back from its
        // end, i.e. 1 into it. It is lifted 0.3 label heights to the left of the direction and
        // turned to the piece's angle; a curve with no drawn length gets no label, since no
        // running end exceeds 0.
        const double target = d.labelPosition * total;
        for (const Piece& p : pieces) {
            if (!(p.run > target))
                continue;
            const double length = std::hypot(p.bx - p.ax, p.by - p.ay);
            const double ux = (p.bx - p.ax) / length;
            const double uy = (p.by - p.ay) / length;
            const double back = p.run - target;
            const double qx = p.bx - ux * back - 0.3 * hC * uy;
            const double qy = p.by - uy * back + 0.3 * hC * ux;
            const double angle = std::atan2(p.by - p.ay, p.bx - p.ax) * kDegreesPerRadian;
            pl_SetRGBEx(page, 0, 0, 0);
            newpenEx(page, 0);
            plfontEx(page, 4);
            Text(mdsymbEx, page, qx, qy, hC, d.name, angle);
            plfontEx(page, 1);
            pl_SetRGBEx(page, lineColors[c][0], lineColors[c][1], lineColors[c][2]);
            newpenEx(page, 0);
            break;
        }
    }
    // Legend sample from 0.05 to 0.2 frame widths right of the frame, half a label height below
    // legendY; MarkSub puts the marker at its middle, 0.125.
    if (d.labelPosition > 1 && HasName(d) && drawLine) {
        RStyleLine sample(page, graphOptions[8]);
        sample.MoveTo(x2 + 0.05 * W, legendY - 0.5 * hC);
        sample.LineTo(x2 + 0.2 * W, legendY - 0.5 * hC, ls);
    }
    newpenEx(page, 1);
    pl_SetRGBEx(page, 0, 0, 0);
}

void RGraph::MarkSub(ROrvanePage* page, const RDataSet& d, const std::vector<RVector>& points)
{
    // A long long count and index keep i += step from overflowing an int.
    const long long count = static_cast<long long>(std::min(points.size(), static_cast<size_t>(std::max(d.count, 0))));
    const int axis = AxisOfSet(d);
    if (axis < 0)
        return;
    const RYAxis& ya = yAxes[static_cast<size_t>(axis)];
    const double x1 = frameX1, y1 = frameY1, x2 = frameX2, y2 = frameY2;
    const double W = x2 - x1, hC = graphOptions[2] * frameSize;
    const AxisMap mapX(xScale, xLog, x1, W);
    const AxisMap mapY(ya.scale, ya.logScale, y1, y2 - y1);
    // Marker numbers above the last figure draw the last one.
    const int m = d.mark == INT_MIN ? mkMaxPTN : std::min(std::abs(d.mark), mkMaxPTN);
    // Every step-th point from the first gets a marker; an interval below 1 marks every point.
    const long long step = std::max(1, d.markerInterval);
    int c, ls;
    StyleCodes(d.style, c, ls);
    pl_SetRGBEx(page, lineColors[c][0], lineColors[c][1], lineColors[c][2]);
    newpenEx(page, 0);
    for (long long i = 0; i < count; i += step) {
        const double X = mapX(points[static_cast<size_t>(i)].x);
        const double Y = mapY(points[static_cast<size_t>(i)].y);
        // A marker whose centre lies outside the frame is left out.
        if (x1 <= X && X <= x2 && y1 <= Y && Y <= y2)
            symbolEx(page, X, Y, 0.5 * hC, QString(), 0, -m);
    }
    if (d.labelPosition > 1 && HasName(d))
        symbolEx(page, x2 + 0.125 * W, legendY - 0.5 * hC, 0.5 * hC, QString(), 0, -m);
    newpenEx(page, 1);
    pl_SetRGBEx(page, 0, 0, 0);
}

} // namespace korva
