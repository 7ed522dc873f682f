#pragma once
// Invariants of a triangulated mesh, shared by the triangulation tests and its fuzz target.
// Returns an empty text when the mesh is sound, else what is wrong.
#include "ExpansionArithmetic.h"
#include "plots/RDelaunay.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace korva::testing {

inline std::string CheckTriangulation(const RTriangleMesh& mesh, bool delaunay)
{
    const int nodes = static_cast<int>(mesh.gridPoint.size());
    const int cells = static_cast<int>(mesh.cell.size());
    auto has = [](const RCellTriangle& t, int v) { return t.node[0] == v || t.node[1] == v || t.node[2] == v; };
    for (int c = 0; c < cells; ++c) {
        const RCellTriangle& t = mesh.cell[static_cast<size_t>(c)];
        for (int i = 0; i < 3; ++i)
            if (t.node[i] < 3 || t.node[i] >= nodes)
                return "cell " + std::to_string(c) + " names node " + std::to_string(t.node[i]);
        const RGridPoint& a = mesh.gridPoint[static_cast<size_t>(t.node[0])];
        const RGridPoint& b = mesh.gridPoint[static_cast<size_t>(t.node[1])];
        const RGridPoint& d = mesh.gridPoint[static_cast<size_t>(t.node[2])];
        // Turned over or flat by exact arithmetic: either is drawn as a stroke across the
        // contour bands and misleads the point location, however thin it is.
        const int turn = OrientSign(a.x, a.y, b.x, b.y, d.x, d.y);
        if (turn < 0)
            return "cell " + std::to_string(c) + " is clockwise";
        if (turn == 0)
            return "cell " + std::to_string(c) + " is flat";
        for (int i = 0; i < 3; ++i) {
            const int n = t.neighbor[i];
            if (n < 0) {
                if (t.opposite[i] != -1)
                    return "boundary edge with an opposite node";
                continue;
            }
            if (n >= cells)
                return "neighbour out of range";
            const RCellTriangle& u = mesh.cell[static_cast<size_t>(n)];
            const int p = t.node[(i + 1) % 3], q = t.node[(i + 2) % 3];
            int k = -1;
            for (int j = 0; j < 3; ++j)
                if (u.node[(j + 1) % 3] == q && u.node[(j + 2) % 3] == p)
                    k = j;
            if (k < 0 || u.neighbor[k] != c || t.opposite[i] != u.node[k] || u.opposite[k] != t.node[i])
                return "cells " + std::to_string(c) + " and " + std::to_string(n) + " are not linked both ways";
        }
        if (!delaunay)
            continue;
        // Circumcircle of the cell against the opposite nodes of its neighbours, decided with
        // exact arithmetic: In / Orient is r² - |o - centre|², known to full precision, and the
        // triangulation may leave a node inside by a sliver of the squared radius.
        const Expansion orient = Orient(a.x, a.y, b.x, b.y, d.x, d.y);
        const double area = Estimate(orient);
        if (area <= 0.0)
            continue;
        const double bx = b.x - a.x, by = b.y - a.y, cx = d.x - a.x, cy = d.y - a.y;
        const double ux = ((bx * bx + by * by) * cy - by * (cx * cx + cy * cy)) / (2.0 * area);
        const double uy = ((cx * cx + cy * cy) * bx - (bx * bx + by * by) * cx) / (2.0 * area);
        const double radius2 = ux * ux + uy * uy;
        for (int i = 0; i < 3; ++i) {
            if (t.opposite[i] < 0 || has(t, t.opposite[i]))
                continue;
            const RGridPoint& o = mesh.gridPoint[static_cast<size_t>(t.opposite[i])];
            const double inside = Estimate(InCircle(a.x, a.y, b.x, b.y, d.x, d.y, o.x, o.y)) / area;
            if (inside > 0.0001 * radius2)
                return "node " + std::to_string(t.opposite[i]) + " inside the circumcircle of cell "
                    + std::to_string(c);
        }
    }
    return {};
}

} // namespace korva::testing
