/*
 * Points keeps coordinates in two parallel vectors that Add fills together. Triangulate passes
 * their data to RDelaunay to fill the given mesh. Tolerance scales the wider side of the points'
 * bounding box.
 */
#pragma once
// Point sets for the triangulation tests, and the triangulation of one.
#include "plots/RDelaunay.h"

#include <algorithm>
#include <vector>

namespace korva::testing {

struct Points {
    std::vector<double> x, y;
    void Add(double px, double py)
    {
        x.push_back(px);
        y.push_back(py);
    }
    int Size() const { return static_cast<int>(x.size()); }
};

inline void Triangulate(RTriangleMesh& mesh, const Points& p, bool scan = false)
{
    RDelaunay delaunay(&mesh);
    delaunay.scanLocate = scan;
    delaunay.CreateMeshByPoint(p.Size(), p.x.data(), p.y.data());
}

inline double Tolerance(const Points& p)
{
    const auto [x0, x1] = std::minmax_element(p.x.begin(), p.x.end());
    const auto [y0, y1] = std::minmax_element(p.y.begin(), p.y.end());
    // For x spanning 0 to 4 and y spanning 0 to 2, the wider side is 4, giving 4e-8.
    return 1e-8 * std::max(*x1 - *x0, *y1 - *y0);
}

} // namespace korva::testing
