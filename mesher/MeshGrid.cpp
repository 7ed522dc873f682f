// Bucket grid of the editor's points and segments.
#include "mesher/MeshGrid.h"

#include "mesher/RMeshEditor.h"

#include <algorithm>
#include <cmath>

namespace korva {

RMeshGrid::RMeshGrid(const RMeshEditor& editor)
    : editor_(editor)
{
    rebuild();
}

void RMeshGrid::rebuild()
{
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    bool any = false;
    for (const RPoint& p : editor_.points) {
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const size_t items = editor_.points.size() + editor_.segments.size();
    x0_ = x0;
    y0_ = y0;
    const double span = std::max(x1 - x0, y1 - y0);
    chooseSide(span);
    width_ = std::isfinite(span) && span > 0.0 ? span / side_ : 1.0;
    points_.clear();
    segments_.clear();
    wide_.clear();
    seen_.assign(editor_.segments.size(), 0);
    stamp_ = 0;
    builtFor_ = std::max<size_t>(items, 16);
    groups_.assign(static_cast<size_t>(std::max(editor_.groupCount, 0)), {});
    for (size_t p = 0; p < editor_.points.size(); ++p)
        filePoint(static_cast<int>(p));
    for (size_t s = 0; s < editor_.segments.size(); ++s)
        fileSegment(static_cast<int>(s));
}

void RMeshGrid::addPoint(int point)
{
    if (editor_.points.size() + editor_.segments.size() > 2 * builtFor_)
        rebuild();
    else
        filePoint(point);
}

void RMeshGrid::addSegment(int segment)
{
    if (editor_.points.size() + editor_.segments.size() > 2 * builtFor_) {
        rebuild();
        return;
    }
    seen_.resize(editor_.segments.size(), 0);
    fileSegment(segment);
}

// Starts from as many cells as items, as for a drawing that fills its box, and halves the cells
// while a point shares its cell with more than a few others on average (as along a curve) and
// the segments' boxes still fit in a few cells each.
void RMeshGrid::chooseSide(double span)
{
    const size_t items = editor_.points.size() + editor_.segments.size();
    side_ = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(items))), 1, 2048);
    if (!(std::isfinite(span) && span > 0.0) || editor_.points.size() < 64)
        return;
    constexpr int kMostSide = 1 << 24;
    std::unordered_map<std::uint64_t, int> counts;
    std::vector<std::pair<double, double>> boxes; // extents of the segments' boxes
    for (size_t s = 0; s < editor_.segments.size(); ++s) {
        double box[4];
        if (segmentBox(static_cast<int>(s), box))
            boxes.emplace_back(box[2] - box[0], box[3] - box[1]);
    }
    while (side_ < kMostSide / 2) {
        // Load: the points a point's cell holds, averaged over the points.
        counts.clear();
        const double width = span / side_;
        auto cell = [&](double v, double origin) {
            return static_cast<int>(std::clamp(std::floor((v - origin) / width), 0.0, side_ - 1.0));
        };
        for (const RPoint& p : editor_.points)
            ++counts[Key(cell(p.x, x0_), cell(p.y, y0_))];
        double load = 0.0;
        for (const auto& [key, n] : counts)
            load += static_cast<double>(n) * n;
        load /= static_cast<double>(editor_.points.size());
        if (load <= 4.0)
            return;
        // Twice as many cells a side must leave nearly every segment few cells to be filed in.
        const double finer = width / 2;
        size_t wide = 0;
        for (const auto& [w, h] : boxes)
            if ((w / finer + 2) * (h / finer + 2) > 64.0)
                ++wide;
        if (wide > 16 + boxes.size() / 64)
            return;
        side_ *= 2;
    }
}

int RMeshGrid::cellOf(double v, double origin) const
{
    // The cells are not bounded by the extent filed at the last rebuild: a drawing that grows
    // beyond it gets cells of its own instead of crowding the border ones. Too far to count (or
    // not a number): the farthest cell, or cell 0.
    const double c = std::floor((v - origin) / width_);
    if (!(c == c))
        return 0;
    return static_cast<int>(std::clamp(c, -1073741824.0, 1073741824.0));
}

void RMeshGrid::cellRange(double x0, double y0, double x1, double y1, int range[4]) const
{
    range[0] = cellOf(x0, x0_);
    range[1] = cellOf(y0, y0_);
    range[2] = cellOf(x1, x0_);
    range[3] = cellOf(y1, y0_);
}

void RMeshGrid::filePoint(int point)
{
    const RPoint& p = editor_.points[static_cast<size_t>(point)];
    if (p.group >= 0) {
        if (static_cast<size_t>(p.group) >= groups_.size())
            groups_.resize(static_cast<size_t>(p.group) + 1);
        groups_[static_cast<size_t>(p.group)].push_back(point);
    }
    points_[Key(cellOf(p.x, x0_), cellOf(p.y, y0_))].push_back(point);
}

bool RMeshGrid::segmentBox(int segment, double box[4]) const
{
    const auto pieces = editor_.segmentPieces(editor_.segments[static_cast<size_t>(segment)]);
    if (pieces.empty())
        return false;
    box[0] = box[2] = pieces[0].first;
    box[1] = box[3] = pieces[0].second;
    for (const auto& [x, y] : pieces) {
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
    }
    return true;
}

void RMeshGrid::fileSegment(int segment)
{
    double box[4];
    if (!segmentBox(segment, box))
        return; // an arc without pieces touches nothing
    int r[4];
    cellRange(box[0], box[1], box[2], box[3], r);
    const long long cells = (static_cast<long long>(r[2]) - r[0] + 1) * (static_cast<long long>(r[3]) - r[1] + 1);
    if (cells > (side_ <= 2048 ? 4LL * side_ : 256LL)) {
        wide_.push_back(segment);
        return;
    }
    for (int cy = r[1]; cy <= r[3]; ++cy)
        for (int cx = r[0]; cx <= r[2]; ++cx)
            segments_[Key(cx, cy)].push_back(segment);
}

// Calls f with each filed cell in the range; a range of more cells than are filed goes through
// the filed ones instead of looking each of its cells up.
template <class F>
void RMeshGrid::forCells(const std::unordered_map<std::uint64_t, std::vector<int>>& cells, const int r[4], F f)
{
    const long long area = (static_cast<long long>(r[2]) - r[0] + 1) * (static_cast<long long>(r[3]) - r[1] + 1);
    if (area > static_cast<long long>(cells.size())) {
        for (const auto& [key, list] : cells) {
            const int cx = static_cast<int>(key & 0xffffffffu), cy = static_cast<int>(key >> 32);
            if (cx >= r[0] && cx <= r[2] && cy >= r[1] && cy <= r[3])
                f(list);
        }
        return;
    }
    for (int cy = r[1]; cy <= r[3]; ++cy)
        for (int cx = r[0]; cx <= r[2]; ++cx) {
            const auto it = cells.find(Key(cx, cy));
            if (it != cells.end())
                f(it->second);
        }
}

void RMeshGrid::pointsNear(double x0, double y0, double x1, double y1, double margin, std::vector<int>& out) const
{
    out.clear();
    int r[4];
    cellRange(x0 - margin, y0 - margin, x1 + margin, y1 + margin, r);
    auto takeCell = [&](const std::vector<int>& list) {
        for (const int p : list) {
            const RPoint& q = editor_.points[static_cast<size_t>(p)];
            if (q.x >= x0 - margin && q.x <= x1 + margin && q.y >= y0 - margin && q.y <= y1 + margin)
                out.push_back(p);
        }
    };
    forCells(points_, r, takeCell);
    std::sort(out.begin(), out.end());
}

void RMeshGrid::segmentsNear(double x0, double y0, double x1, double y1, double margin, std::vector<int>& out) const
{
    out.clear();
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
    auto take = [&](int s) {
        int& mark = seen_[static_cast<size_t>(s)];
        if (mark != stamp_) {
            mark = stamp_;
            out.push_back(s);
        }
    };
    int r[4];
    cellRange(x0 - margin, y0 - margin, x1 + margin, y1 + margin, r);
    forCells(segments_, r, [&](const std::vector<int>& list) {
        for (const int s : list)
            take(s);
    });
    for (const int s : wide_)
        take(s);
    std::sort(out.begin(), out.end());
}

} // namespace korva
