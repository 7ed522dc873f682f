/*
 * Builds a uniform bucket grid over boxes and uses it for two lookups: element bounding boxes for
 * point-in-element tests, and zero-size point boxes for near-click searches. Build fills buckets
 * in item order and Query sorts its result, so the indexed lookups return the same first match as
 * the linear scans beside them. The indexes keep the caller's point and polygon pointers, so those
 * arrays must stay alive and unchanged after Build.
 */
#include "dialogs/PictureIndex.h"

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

bool Finite(const TBucketGrid::Box& b)
{
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

} // namespace

void TBucketGrid::Build(const std::vector<Box>& boxes)
{
    // The boxes are copied for Query's exact overlap test, and stamp_ gets one slot per item,
    // including the items that are left out.
    boxes_ = boxes;
    stamp_.assign(boxes.size(), 0);
    stampValue_ = 0;
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    size_t used = 0;
    for (const Box& b : boxes) {
        if (!Finite(b))
            continue;
        minX = std::min(minX, b.x0);
        minY = std::min(minY, b.y0);
        maxX = std::max(maxX, b.x1);
        maxY = std::max(maxY, b.y1);
        ++used;
    }
    cols_ = rows_ = 0;
    start_.clear();
    items_.clear();
    // With no finite box the grid stays empty (cols_ 0), and Bucket and Query return nothing.
    if (used == 0)
        return;
    const double w = maxX - minX;
    const double h = maxY - minY;
    // About one bucket per item, shaped after the data.
    const double cells = std::max<double>(1.0, static_cast<double>(used));
    double cols = 1, rows = 1;
    if (w > 0 && h > 0) {
        // cols * rows is about used and cols / rows follows w / h: 100 boxes spanning 40 by 10
        // give 20 columns and 5 rows. A spread with no height or no width puts all buckets in one
        // row or column.
        cols = std::sqrt(cells * w / h);
        rows = cells / std::max(cols, 1.0);
    } else if (w > 0) {
        cols = cells;
    } else if (h > 0) {
        rows = cells;
    }
    // Clamping, then truncating to int, keeps each side between 1 and 4096 buckets.
    cols_ = static_cast<int>(std::clamp(cols, 1.0, 4096.0));
    rows_ = static_cast<int>(std::clamp(rows, 1.0, 4096.0));
    x0_ = minX;
    y0_ = minY;
    // A zero extent keeps a unit cell, so Col and Row never divide by zero.
    cellW_ = w > 0 ? w / cols_ : 1.0;
    cellH_ = h > 0 ? h / rows_ : 1.0;

    const size_t buckets = static_cast<size_t>(cols_) * static_cast<size_t>(rows_);
    std::vector<int> counts(buckets + 1, 0);
    // Visits every bucket each finite box overlaps, in ascending item order; a box spanning
    // several buckets is listed in each.
    auto each = [&](auto&& visit) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            if (!Finite(b))
                continue;
            const int c0 = Col(b.x0), c1 = Col(b.x1), r0 = Row(b.y0), r1 = Row(b.y1);
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                    visit(static_cast<size_t>(r) * static_cast<size_t>(cols_) + static_cast<size_t>(c),
                        static_cast<int>(i));
        }
    };
    // The counting pass writes shifted by one, and the prefix sum turns counts into offsets:
    // start_[b] is where bucket b begins and counts[buckets] is the total number of listings.
    each([&](size_t bucket, int) { ++counts[bucket + 1]; });
    for (size_t b = 0; b < buckets; ++b)
        counts[b + 1] += counts[b];
    start_ = counts;
    items_.resize(static_cast<size_t>(counts[buckets]));
    // fill holds each bucket's write cursor. The second pass repeats the first pass's visit order,
    // so each bucket fills in ascending item order.
    std::vector<int> fill(counts.begin(), counts.end() - 1);
    each([&](size_t bucket, int item) { items_[static_cast<size_t>(fill[bucket]++)] = item; });
}

int TBucketGrid::Col(double x) const
{
    // Positions outside the grid clamp to the edge bucket; the right edge x0_ + w would give cols_
    // and is clamped to the last column.
    const double c = std::floor((x - x0_) / cellW_);
    return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(cols_ - 1)));
}

int TBucketGrid::Row(double y) const
{
    const double r = std::floor((y - y0_) / cellH_);
    return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(rows_ - 1)));
}

const int* TBucketGrid::Bucket(double x, double y, int& count) const
{
    count = 0;
    if (cols_ == 0 || !std::isfinite(x) || !std::isfinite(y))
        return nullptr;
    // Points outside the grid rectangle are refused here, because Col and Row would otherwise
    // clamp them into an edge bucket.
    if (x < x0_ || y < y0_ || x > x0_ + cellW_ * cols_ || y > y0_ + cellH_ * rows_)
        return nullptr;
    const size_t b = static_cast<size_t>(Row(y)) * static_cast<size_t>(cols_) + static_cast<size_t>(Col(x));
    count = start_[b + 1] - start_[b];
    return items_.data() + start_[b];
}

std::vector<int> TBucketGrid::Query(double x0, double y0, double x1, double y1) const
{
    std::vector<int> found;
    // The negated comparisons also make a rectangle with a NaN edge return nothing.
    if (cols_ == 0 || !(x1 >= x0_) || !(y1 >= y0_) || !(x0 <= x0_ + cellW_ * cols_) || !(y0 <= y0_ + cellH_ * rows_))
        return found;
    // Each query takes a new stamp value, so an item met in several buckets is checked once. When
    // the counter wraps to 0, all stamps are cleared so old marks cannot match. Query writes these
    // mutable stamps even though it is const.
    if (++stampValue_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        stampValue_ = 1;
    }
    const int c0 = Col(x0), c1 = Col(x1), r0 = Row(y0), r1 = Row(y1);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const size_t b = static_cast<size_t>(r) * static_cast<size_t>(cols_) + static_cast<size_t>(c);
            for (int k = start_[b]; k < start_[b + 1]; ++k) {
                const int item = items_[static_cast<size_t>(k)];
                if (stamp_[static_cast<size_t>(item)] == stampValue_)
                    continue;
                stamp_[static_cast<size_t>(item)] = stampValue_;
                const Box& box = boxes_[static_cast<size_t>(item)];
                // Sharing a bucket does not mean overlap, so the stored box is tested exactly;
                // touching edges count.
                if (box.x1 >= x0 && box.x0 <= x1 && box.y1 >= y0 && box.y0 <= y1)
                    found.push_back(item);
            }
        }
    }
    // Buckets are walked by row and column, not by item number, so the result is sorted to make it
    // ascending.
    std::sort(found.begin(), found.end());
    return found;
}

bool InsideConvex(const double (*corners)[2], int count, double x, double y)
{
    int sign = 0;
    for (int i = 0; i < count; ++i) {
        const double* a = corners[i];
        const double* b = corners[(i + 1) % count];
        // Cross product of the vectors from the point to a and to b. Inside a convex polygon every
        // edge gives the same sign, whichever the corner orientation. For the triangle (0,0),
        // (1,0), (0,1) and the point (0.25, 0.25), the first edge gives 0.25.
        const double c = (a[0] - x) * (b[1] - y) - (a[1] - y) * (b[0] - x);
        const int s = c > 0 ? 1 : (c < 0 ? -1 : 0);
        if (s == 0)
            return false; // on an edge or its line: in no element
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

namespace {

bool UsablePolygon(const SPolygon& p, int pointCount)
{
    if (p.vertexCount != 3 && p.vertexCount != 4)
        return false;
    for (int k = 0; k < p.vertexCount; ++k)
        if (p.vertices[k] < 1 || p.vertices[k] > pointCount)
            return false;
    return true;
}

int Corners(const RParam* points, const SPolygon& p, double (*corners)[2])
{
    for (int k = 0; k < p.vertexCount; ++k) {
        // Vertices are one-based, so vertex v reads point v - 1; x is value[1] and y is value[2].
        // Every caller passes only polygons that passed UsablePolygon.
        const RParam& v = points[p.vertices[k] - 1];
        corners[k][0] = v.value[1];
        corners[k][1] = v.value[2];
    }
    return p.vertexCount;
}

} // namespace

void TElementIndex::Build(const RParam* points, int pointCount, const SPolygon* polygons, int elementCount)
{
    points_ = points;
    pointCount_ = pointCount;
    polygons_ = polygons;
    elementCount_ = std::max(elementCount, 0);
    std::vector<TBucketGrid::Box> boxes(static_cast<size_t>(elementCount_));
    for (int e = 0; e < elementCount_; ++e) {
        TBucketGrid::Box& box = boxes[static_cast<size_t>(e)];
        if (!UsablePolygon(polygons[e], pointCount)) {
            // An unusable element gets a NaN box, so the grid drops it while item numbers stay
            // equal to element numbers.
            box = {NAN, NAN, NAN, NAN};
            continue;
        }
        double c[4][2];
        const int n = Corners(points, polygons[e], c);
        box = {c[0][0], c[0][1], c[0][0], c[0][1]};
        for (int k = 1; k < n; ++k) {
            box.x0 = std::min(box.x0, c[k][0]);
            box.x1 = std::max(box.x1, c[k][0]);
            box.y0 = std::min(box.y0, c[k][1]);
            box.y1 = std::max(box.y1, c[k][1]);
        }
    }
    grid_.Build(boxes);
}

bool TElementIndex::Usable(int element) const
{
    return element >= 0 && element < elementCount_ && UsablePolygon(polygons_[element], pointCount_);
}

int TElementIndex::FindCell(double x, double y) const
{
    int count = 0;
    const int* bucket = grid_.Bucket(x, y, count);
    // Any element containing the point has a box containing it, so it is listed in this bucket.
    // The bucket is ascending, so the first hit equals FindCellScan's answer.
    for (int k = 0; k < count; ++k) {
        const int e = bucket[k];
        double c[4][2];
        const int n = Corners(points_, polygons_[e], c);
        if (InsideConvex(c, n, x, y))
            return e;
    }
    return -1;
}

int FindCellScan(const RParam* points, int pointCount, const SPolygon* polygons, int elementCount, double x, double y)
{
    for (int e = 0; e < elementCount; ++e) {
        if (!UsablePolygon(polygons[e], pointCount))
            continue;
        double c[4][2];
        const int n = Corners(points, polygons[e], c);
        if (InsideConvex(c, n, x, y))
            return e;
    }
    return -1;
}

void TPointIndex::Build(const RParam* points, int pointCount)
{
    points_ = points;
    pointCount_ = std::max(pointCount, 0);
    std::vector<TBucketGrid::Box> boxes(static_cast<size_t>(pointCount_));
    for (int i = 0; i < pointCount_; ++i) {
        const double x = points[i].value[1];
        const double y = points[i].value[2];
        boxes[static_cast<size_t>(i)] = {x, y, x, y};
    }
    grid_.Build(boxes);
}

int TPointIndex::FindGrid(double x, double y, double r) const
{
    // Written negated, so a NaN or non-positive radius returns -1.
    if (!(r > 0))
        return -1;
    int best = -1;
    const double r2 = r * r;
    // The square query only prefilters; the strict circle test below decides.
    for (int i : grid_.Query(x - r, y - r, x + r, y + r)) {
        const double dx = points_[i].value[1] - x;
        const double dy = points_[i].value[2] - y;
        if (dx * dx + dy * dy < r2) {
            best = i;
            break; // ascending: the first hit is the lowest-numbered
        }
    }
    return best;
}

int FindGridScan(const RParam* points, int pointCount, double x, double y, double r)
{
    for (int i = 0; i < pointCount; ++i) {
        const double dx = points[i].value[1] - x;
        const double dy = points[i].value[2] - y;
        if (dx * dx + dy * dy < r * r)
            return i;
    }
    return -1;
}

} // namespace korva
