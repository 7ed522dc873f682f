#pragma once
// An audit of a point set's triangulation that shares no code with it: every geometric question
// is answered in exact integer arithmetic (GMP), the nodes taken and the convex hull are found
// anew from the input. Returns an empty text when the triangulation is sound, else the first
// thing wrong:
//  - nodes 3.. are the accepted input points in input order (finite, and not within the
//    tolerance of an earlier accepted point), and each is a corner of a cell;
//  - every cell turns strictly counter-clockwise;
//  - nodes all within the tolerance of one line, in whatever direction it runs, have no cell;
//    others have cells, and
//  - no two cells share an edge in the same direction, and the edges that only one cell has are
//    exactly the edges of the convex hull of the nodes, those on it included, once round: the
//    cells then cover the hull once, with no overlap and no gap;
//  - across every interior edge, at least one of its two cells does not ask for a flip: it does
//    not hold the other's far corner within its circumcircle by (1 - ratio) of its squared
//    radius, nor by (1 - ratio) of its longest edge squared.
#include "plots/RTriangleMesh.h"

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korva::testing {

namespace audit {

// Doubles as integers over one common power of two.
struct Scaled {
    std::vector<mpz_class> v;
};

inline Scaled ToIntegers(std::initializer_list<double> values)
{
    int low = 1 << 20;
    for (const double d : values)
        if (d != 0.0) {
            int e = 0;
            std::frexp(d, &e);
            low = std::min(low, e - 53);
        }
    Scaled s;
    for (const double d : values) {
        mpz_class m;
        if (d != 0.0) {
            int e = 0;
            const double f = std::frexp(d, &e);
            // f * 2^53 is an integer of at most 53 bits.
            m = static_cast<long>(std::ldexp(f, 53));
            m <<= static_cast<mp_bitcnt_t>(e - 53 - low);
        }
        s.v.push_back(m);
    }
    return s;
}

inline int Sign(const mpz_class& z) { return sgn(z); }

inline int Orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    const Scaled s = ToIntegers({ax, ay, bx, by, cx, cy});
    const auto& v = s.v;
    const mpz_class d = (v[2] - v[0]) * (v[5] - v[1]) - (v[3] - v[1]) * (v[4] - v[0]);
    return Sign(d);
}

// The circle's quantities for the points a, b, c, o as integers: D (the doubled signed area),
// the squared lengths |b - a|^2, |c - a|^2, |c - b|^2, and the in-circle determinant I, positive
// when o lies inside for counter-clockwise a, b, c.
struct CircleTerms {
    mpz_class d, b2, c2, e2, in;
};

inline CircleTerms CircleTermsOf(const Scaled& s)
{
    const auto& v = s.v;
    const mpz_class bX = v[2] - v[0], bY = v[3] - v[1], cX = v[4] - v[0], cY = v[5] - v[1], oX = v[6] - v[0],
                    oY = v[7] - v[1], eX = v[4] - v[2], eY = v[5] - v[3];
    CircleTerms t;
    t.d = bX * cY - bY * cX;
    t.b2 = bX * bX + bY * bY;
    t.c2 = cX * cX + cY * cY;
    t.e2 = eX * eX + eY * eY;
    const mpz_class o2 = oX * oX + oY * oY;
    t.in = -(t.b2 * (cX * oY - cY * oX) - t.c2 * (bX * oY - bY * oX) + o2 * t.d);
    return t;
}

// 1 - ratio as kn / 2^shift exactly.
inline mpz_class RatioComplement(double ratio, int& shift)
{
    int ke = 0;
    const double kf = std::frexp(1.0 - ratio, &ke);
    shift = 53 - ke;
    return static_cast<long>(std::ldexp(kf, 53));
}

// The sign of ratio * r^2 - |o - centre|^2 for the circumcircle of a, b, c, times 4 D^2:
// 4 D I - (1 - ratio) |b - a|^2 |c - a|^2 |c - b|^2, with I = D (r^2 - |o - centre|^2).
inline int WithinCircle(double ax, double ay, double bx, double by, double cx, double cy, double ox, double oy,
    double ratio)
{
    const CircleTerms t = CircleTermsOf(ToIntegers({ax, ay, bx, by, cx, cy, ox, oy}));
    int shift = 0;
    const mpz_class kn = RatioComplement(ratio, shift);
    mpz_class lhs = 4 * t.d * t.in;
    lhs <<= static_cast<mp_bitcnt_t>(shift);
    return Sign(lhs - kn * t.b2 * t.c2 * t.e2);
}

// The sign of r^2 - |o - centre|^2 - (1 - ratio) L2 for the circumcircle of a, b, c and a
// square length L2 given as integers over the same power of two as the points: I / D - k L2,
// times D^2: D I - k D^2 L2.
inline int WithinByLength(const Scaled& s, int edge, double ratio)
{
    const CircleTerms t = CircleTermsOf(s);
    const mpz_class& l2 = edge == 0 ? t.e2 : edge == 1 ? t.c2 : t.b2;
    int shift = 0;
    const mpz_class kn = RatioComplement(ratio, shift);
    mpz_class lhs = t.d * t.in;
    lhs <<= static_cast<mp_bitcnt_t>(shift);
    return Sign(lhs - kn * t.d * t.d * l2);
}

// Whether the flip test across an edge asks for a flip: o within the circle of a, b, c by
// (1 - ratio) of its squared radius, or by (1 - ratio) of the cell's longest edge squared.
inline bool Flips(double ax, double ay, double bx, double by, double cx, double cy, double ox, double oy, double ratio)
{
    if (WithinCircle(ax, ay, bx, by, cx, cy, ox, oy, ratio) >= 0)
        return true;
    const Scaled s = ToIntegers({ax, ay, bx, by, cx, cy, ox, oy});
    for (int edge = 0; edge < 3; ++edge)
        if (WithinByLength(s, edge, ratio) < 0)
            return false;
    return true;
}

// Whether every point lies within the tolerance of one line drawn through two of them with all
// of them on one side: such a line runs along an edge of their hull, so each edge of the hull's
// corners is tried in turn against every corner, in integers (distance < tol as
// orient^2 < tol^2 |b - a|^2). The corners opposite an edge are tried first: a broad set fails
// at the first corner, so only sets as thin as the tolerance cost more.
inline bool WithinToleranceOfOneLine(const std::vector<std::pair<double, double>>& points, double tol)
{
    std::vector<std::pair<double, double>> p = points;
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    auto orient = [](const std::pair<double, double>& a, const std::pair<double, double>& b,
                      const std::pair<double, double>& c) { return Orient(a.first, a.second, b.first, b.second, c.first, c.second); };
    // Corners only: points in line with their neighbours are dropped.
    std::vector<std::pair<double, double>> corner;
    for (int pass = 0; pass < 2 && p.size() >= 2; ++pass) {
        const size_t base = corner.size();
        for (size_t k = 0; k < p.size(); ++k) {
            const auto& v = pass == 0 ? p[k] : p[p.size() - 1 - k];
            while (corner.size() >= base + 2 && orient(corner[corner.size() - 2], corner.back(), v) <= 0)
                corner.pop_back();
            corner.push_back(v);
        }
        corner.pop_back();
    }
    const size_t m = corner.size();
    if (m < 3)
        return true;
    for (size_t k = 0; k < m; ++k) {
        const auto &a = corner[k], &b = corner[(k + 1) % m];
        bool within = true;
        for (size_t step = 0; step < m && within; ++step) {
            const auto& c = corner[(k + m / 2 + step) % m];
            const Scaled s = ToIntegers({a.first, a.second, b.first, b.second, c.first, c.second, tol});
            const auto& v = s.v;
            const mpz_class area = (v[2] - v[0]) * (v[5] - v[1]) - (v[3] - v[1]) * (v[4] - v[0]);
            const mpz_class length2 = (v[2] - v[0]) * (v[2] - v[0]) + (v[3] - v[1]) * (v[3] - v[1]);
            within = area * area < v[6] * v[6] * length2;
        }
        if (within)
            return true;
    }
    return false;
}

} // namespace audit

inline std::string AuditTriangulation(
    const RTriangleMesh& mesh, const double* x, const double* y, int n, double ratio = 0.99999)
{
    const std::vector<RGridPoint>& g = mesh.gridPoint;
    const double tol = mesh.tolerance;
    const int nodes = static_cast<int>(g.size());
    const int cells = static_cast<int>(mesh.cell.size());

    // The accepted points: a grid of buckets as wide as the tolerance, each holding the
    // accepted points in it.
    double x0 = 0.0, y0 = 0.0;
    for (int i = 0; i < n; ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            x0 = x[i];
            y0 = y[i];
            break;
        }
    double w = tol > 0.0 ? tol : 1.0;
    for (int i = 0; i < n; ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i]))
            w = std::max(w, std::max(std::fabs(x[i] - x0), std::fabs(y[i] - y0)) * 1e-9);
    std::map<std::pair<long long, long long>, std::vector<int>> grid;
    std::vector<int> accepted;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            continue;
        const long long bi = static_cast<long long>(std::floor((x[i] - x0) / w));
        const long long bj = static_cast<long long>(std::floor((y[i] - y0) / w));
        bool near = false;
        for (long long di = -1; di <= 1 && !near; ++di)
            for (long long dj = -1; dj <= 1 && !near; ++dj) {
                const auto it = grid.find({bi + di, bj + dj});
                if (it == grid.end())
                    continue;
                for (const int q : it->second) {
                    const double ex = x[q] - x[i], ey = y[q] - y[i];
                    if (std::sqrt(ex * ex + ey * ey) < tol || (ex == 0.0 && ey == 0.0))
                        near = true;
                }
            }
        if (!near) {
            accepted.push_back(i);
            grid[{bi, bj}].push_back(i);
        }
    }
    if (nodes == 3 && cells == 0 && !accepted.empty()) {
        // Nothing inserted: right only for points that give no cell anyway (all in one line), or
        // whose box lies beyond the range the triangulation computes in (a side below 1e-60, a
        // coordinate beyond 1e60).
        double x0 = x[accepted[0]], x1 = x0, y0 = y[accepted[0]], y1 = y0;
        bool inLine = true;
        for (const int i : accepted) {
            x0 = std::min(x0, x[i]);
            x1 = std::max(x1, x[i]);
            y0 = std::min(y0, y[i]);
            y1 = std::max(y1, y[i]);
            inLine = inLine
                && audit::Orient(x[accepted.front()], y[accepted.front()], x[accepted.back()], y[accepted.back()], x[i], y[i])
                    == 0;
        }
        const double magnitude = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
        if (inLine || std::min(x1 - x0, y1 - y0) < 1e-60 || magnitude > 1e60)
            return {};
        return "no node for " + std::to_string(accepted.size()) + " accepted points";
    }
    if (nodes != static_cast<int>(accepted.size()) + 3)
        return "nodes " + std::to_string(nodes - 3) + " for " + std::to_string(accepted.size()) + " accepted points";
    for (int k = 3; k < nodes; ++k) {
        const int i = accepted[static_cast<size_t>(k - 3)];
        if (g[static_cast<size_t>(k)].x != x[i] || g[static_cast<size_t>(k)].y != y[i])
            return "node " + std::to_string(k) + " is not input point " + std::to_string(i);
    }

    auto P = [&](int v) -> const RGridPoint& { return g[static_cast<size_t>(v)]; };
    std::vector<char> used(static_cast<size_t>(nodes), 0);
    std::unordered_map<std::uint64_t, int> directed; // edge a -> b: the cell
    auto key = [](int a, int b) { return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b); };
    directed.reserve(static_cast<size_t>(cells) * 3);
    for (int c = 0; c < cells; ++c) {
        const RCellTriangle& t = mesh.cell[static_cast<size_t>(c)];
        for (const int v : t.node)
            if (v < 3 || v >= nodes)
                return "cell " + std::to_string(c) + " names node " + std::to_string(v);
        const RGridPoint &a = P(t.node[0]), &b = P(t.node[1]), &d = P(t.node[2]);
        if (audit::Orient(a.x, a.y, b.x, b.y, d.x, d.y) <= 0)
            return "cell " + std::to_string(c) + " does not turn counter-clockwise";
        for (int k = 0; k < 3; ++k) {
            used[static_cast<size_t>(t.node[k])] = 1;
            if (!directed.emplace(key(t.node[(k + 1) % 3], t.node[(k + 2) % 3]), c).second)
                return "cells " + std::to_string(c) + " and " + std::to_string(directed[key(t.node[(k + 1) % 3], t.node[(k + 2) % 3])])
                    + " overlap along an edge";
        }
    }
    for (int k = 3; k < nodes; ++k)
        if (!used[static_cast<size_t>(k)] && cells > 0)
            return "node " + std::to_string(k) + " is a corner of no cell";

    // The hull of the nodes, counter-clockwise, with the nodes on its edges.
    std::vector<int> order;
    for (int k = 3; k < nodes; ++k)
        order.push_back(k);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return P(a).x < P(b).x || (P(a).x == P(b).x && P(a).y < P(b).y); });
    auto turn = [&](int a, int b, int c) { return audit::Orient(P(a).x, P(a).y, P(b).x, P(b).y, P(c).x, P(c).y); };
    // Nodes within the tolerance of one line give no cell.
    std::vector<std::pair<double, double>> at;
    for (const int v : order)
        at.emplace_back(P(v).x, P(v).y);
    const bool inLine = audit::WithinToleranceOfOneLine(at, tol);
    if (order.size() < 3 || inLine)
        return cells == 0 ? "" : "cells over nodes that lie in one line";
    std::vector<int> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t base = hull.size();
        for (size_t k = 0; k < order.size(); ++k) {
            const int v = pass == 0 ? order[k] : order[order.size() - 1 - k];
            while (hull.size() >= base + 2 && turn(hull[hull.size() - 2], hull.back(), v) < 0)
                hull.pop_back();
            hull.push_back(v);
        }
        hull.pop_back();
    }
    size_t boundary = 0;
    for (const auto& [e, c] : directed) {
        const int a = static_cast<int>(e >> 32), b = static_cast<int>(e & 0xffffffffu);
        if (!directed.count(key(b, a)))
            ++boundary;
    }
    for (size_t k = 0; k < hull.size(); ++k) {
        const int a = hull[k], b = hull[(k + 1) % hull.size()];
        if (!directed.count(key(a, b)) || directed.count(key(b, a)))
            return "hull edge " + std::to_string(a) + "-" + std::to_string(b) + " is not a rim edge of the cells";
    }
    if (boundary != hull.size())
        return "the cells' rim has " + std::to_string(boundary) + " edges, the hull " + std::to_string(hull.size());

    // Across each interior edge, one side's in-circle test holds.
    for (const auto& [e, c] : directed) {
        const int a = static_cast<int>(e >> 32), b = static_cast<int>(e & 0xffffffffu);
        if (a > b)
            continue;
        const auto other = directed.find(key(b, a));
        if (other == directed.end())
            continue;
        const RCellTriangle& s = mesh.cell[static_cast<size_t>(c)];
        const RCellTriangle& t = mesh.cell[static_cast<size_t>(other->second)];
        auto far = [&](const RCellTriangle& u) {
            for (const int v : u.node)
                if (v != a && v != b)
                    return v;
            return -1;
        };
        const int fs = far(s), ft = far(t);
        const RGridPoint &pa = P(a), &pb = P(b), &qs = P(fs), &qt = P(ft);
        if (audit::Flips(pa.x, pa.y, pb.x, pb.y, qs.x, qs.y, qt.x, qt.y, ratio)
            && audit::Flips(pb.x, pb.y, pa.x, pa.y, qt.x, qt.y, qs.x, qs.y, ratio))
            return "edge " + std::to_string(a) + "-" + std::to_string(b) + " is not locally Delaunay";
    }
    return {};
}

} // namespace korva::testing
