#pragma once
// Spatial indexes behind the selection editor's picture: which element holds a point, which
// grid point lies near a click, and what is inside the visible part of the picture. Both
// answer what a scan in table order would (the lowest-numbered match) without the scan.
#include "loader/DataStoreRecords.h"

#include <vector>

namespace korva {

// A uniform bucket grid over boxes; each bucket lists its items in ascending order.
class TBucketGrid {
public:
    struct Box {
        double x0, y0, x1, y1;
    };
    // Items whose box is not finite are left out.
    void Build(const std::vector<Box>& boxes);
    // Items whose box meets the rectangle, ascending, each once.
    std::vector<int> Query(double x0, double y0, double x1, double y1) const;
    // The bucket holding a point, or nullptr outside the grid.
    const int* Bucket(double x, double y, int& count) const;
    bool Empty() const { return cols_ == 0; }

private:
    int Col(double x) const;
    int Row(double y) const;

    double x0_ = 0, y0_ = 0, cellW_ = 1, cellH_ = 1;
    int cols_ = 0, rows_ = 0;
    std::vector<int> start_; // bucket b holds items_[start_[b] .. start_[b + 1])
    std::vector<int> items_;
    std::vector<Box> boxes_;
    mutable std::vector<unsigned> stamp_;
    mutable unsigned stampValue_ = 0;
};

// Elements of 3 or 4 vertices (vertex v is point v - 1); others are never found.
class TElementIndex {
public:
    void Build(const RParam* points, int pointCount, const SPolygon* polygons, int elementCount);
    // The lowest-numbered element holding (x, y) strictly inside, -1 none.
    int FindCell(double x, double y) const;
    // Elements whose bounding box meets the rectangle, ascending.
    std::vector<int> Visible(double x0, double y0, double x1, double y1) const { return grid_.Query(x0, y0, x1, y1); }
    // Whether an element can be drawn and found: 3 or 4 vertices, all naming points.
    bool Usable(int element) const;

private:
    const RParam* points_ = nullptr;
    const SPolygon* polygons_ = nullptr;
    int pointCount_ = 0;
    int elementCount_ = 0;
    TBucketGrid grid_;
};

// Strictly inside a convex polygon of 3 or 4 corners (either orientation).
bool InsideConvex(const double (*corners)[2], int count, double x, double y);
// The same scan in table order the index replaces, kept as its reference.
int FindCellScan(const RParam* points, int pointCount, const SPolygon* polygons, int elementCount, double x, double y);

class TPointIndex {
public:
    void Build(const RParam* points, int pointCount);
    // The lowest-numbered point with squared distance below r * r, -1 none.
    int FindGrid(double x, double y, double r) const;
    std::vector<int> Visible(double x0, double y0, double x1, double y1) const { return grid_.Query(x0, y0, x1, y1); }

private:
    const RParam* points_ = nullptr;
    int pointCount_ = 0;
    TBucketGrid grid_;
};

int FindGridScan(const RParam* points, int pointCount, double x, double y, double r);

} // namespace korva
