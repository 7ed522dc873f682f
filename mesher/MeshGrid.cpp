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
    side_ = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(items))), 1, 2048);
    x0_ = x0;
    y0_ = y0;
    const double span = std::max(x1 - x0, y1 - y0);
    width_ = std::isfinite(span) && span > 0.0 ? span / side_ : 1.0;
    const size_t cells = static_cast<size_t>(side_) * static_cast<size_t>(side_);
    points_.assign(cells, {});
    segments_.assign(cells, {});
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

int RMeshGrid::cellOf(double v, double origin) const
{
    const double c = std::floor((v - origin) / width_);
    // Out of the filed extent (or too far to count): the border cell.
    if (!(c >= 0.0))
        return 0;
    if (c >= side_ - 1)
        return side_ - 1;
    return static_cast<int>(c);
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
    points_[static_cast<size_t>(cellOf(p.y, y0_) * side_ + cellOf(p.x, x0_))].push_back(point);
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
    const long cells = static_cast<long>(r[2] - r[0] + 1) * (r[3] - r[1] + 1);
    if (cells > 4L * side_) {
        wide_.push_back(segment);
        return;
    }
    for (int cy = r[1]; cy <= r[3]; ++cy)
        for (int cx = r[0]; cx <= r[2]; ++cx)
            segments_[static_cast<size_t>(cy * side_ + cx)].push_back(segment);
}

void RMeshGrid::pointsNear(double x0, double y0, double x1, double y1, double margin, std::vector<int>& out) const
{
    out.clear();
    int r[4];
    cellRange(x0 - margin, y0 - margin, x1 + margin, y1 + margin, r);
    for (int cy = r[1]; cy <= r[3]; ++cy)
        for (int cx = r[0]; cx <= r[2]; ++cx)
            for (const int p : points_[static_cast<size_t>(cy * side_ + cx)]) {
                const RPoint& q = editor_.points[static_cast<size_t>(p)];
                if (q.x >= x0 - margin && q.x <= x1 + margin && q.y >= y0 - margin && q.y <= y1 + margin)
                    out.push_back(p);
            }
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
    for (int cy = r[1]; cy <= r[3]; ++cy)
        for (int cx = r[0]; cx <= r[2]; ++cx)
            for (const int s : segments_[static_cast<size_t>(cy * side_ + cx)])
                take(s);
    for (const int s : wide_)
        take(s);
    std::sort(out.begin(), out.end());
}

} // namespace korva
