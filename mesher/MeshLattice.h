#pragma once
// The lattice of interior nodes that the outline mesher's first refinement offers: rows 0.866 h
// apart from the bottom of the drawing's box, points h apart along a row, every other row
// shifted by h / 2, each coordinate reached by adding its step again and again. Only the points
// that can fall in a cell of the mesh are visited, in the same order, so that a drawing of parts
// far apart costs what its parts cost and not what the empty box between them holds.
#include "plots/RTriangleMesh.h"

#include <vector>

namespace korva {

// Adds d (above 0) to s until s reaches target, as `while (s < target) s += d;` does, and
// answers how many additions that took. Within a run of doubles of one spacing every addition
// after the first two adds the same amount, so such a run is jumped over in one step. -1 when an
// addition leaves s where it was (the loop would never end); s is then the value it stuck at.
long long AddUntil(double& s, double d, double target);

class RMeshLattice {
public:
    // The lattice over the box with spacing h, restricted to the points within margin of a cell
    // of the mesh as it is now. Splitting and flipping cells later keeps their union, so the
    // points stay those that can fall in a cell.
    RMeshLattice(
        const RTriangleMesh& mesh, double xMin, double yMin, double xMax, double yMax, double h, double margin);

    // The next point, row by row from the bottom and along each row from the left; false after
    // the last.
    bool Next(double& x, double& y);
    // The height of the last point's row.
    double RowY() const { return y_; }

    // Rows with a point near a cell, and points, visited so far: the work done.
    long long rowsVisited = 0;
    long long pointsVisited = 0;

private:
    struct Cell {
        double x[3], y[3];
        double low, high; // its heights, widened by the margin
    };
    bool NextRow();
    // The stretches of row y that lie within the margin of a cell, merged and from the left.
    void RowStretches();

    std::vector<Cell> cells_; // by low
    std::vector<int> active_; // cells whose heights hold the row
    size_t nextCell_ = 0;
    std::vector<std::pair<double, double>> stretches_;
    size_t stretch_ = 0;
    double xMin_, yMin_, xMax_, yMax_, h_, dy_, margin_;
    double y_ = 0.0;
    long long row_ = 0;
    double x_ = 0.0;
    bool started_ = false;
    bool ended_ = false;
};

} // namespace korva
