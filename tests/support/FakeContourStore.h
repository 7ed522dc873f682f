/*
 * Answers the contour store queries from plain public containers that a test fills directly or
 * through AddGrid, AddXYGrid and AddVariable, each of which returns the new entry's index. Info
 * and value queries look grids, tables and variables up by position. The index queries look the
 * maps up by variable number and record each selection and tolerance they were given. Per-point
 * values come from byIndex, which logs every requested x and y pair, and element or coupled values
 * are copied out of values.
 */
#pragma once
// An in-memory store answering the contour queries, for the contour page and contour text
// export tests.
#include "plots/ContourPages.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace korva {

struct FakeContourStore : TContourStore {
    struct Grid {
        int mask = 0;
        std::vector<RParam> points;
    };
    struct Table {
        int vertexGrid = -1;
        std::vector<SPolygon> polygons;
    };
    std::vector<SScalarTable> variables;
    std::vector<Grid> grids;
    std::vector<Table> tables;
    // Keyed by variable: the element table and the parameter index GetElementIndex hands back.
    std::map<int, std::pair<int, SGridIndex>> elementIndex;
    std::map<int, std::tuple<int, int, SGridIndex>> xyIndex;
    std::map<int, std::tuple<int, SGridIndex, std::vector<int>>> coupledIndex;
    std::map<int, std::vector<double>> values; // element or coupled values per variable
    // The default makes a value show its grid points: x.point 2 and y.point 3 give 23.
    std::function<double(int, SGridIndex, SGridIndex, SGridIndex)> byIndex
        = [](int, SGridIndex, SGridIndex x, SGridIndex y) { return x.point * 10.0 + y.point; };
    // Mutable because the logging happens inside const overrides.
    mutable std::vector<std::pair<SGridIndex, SGridIndex>> byIndexCalls;
    mutable std::vector<std::pair<double, double>> selectionsSeen; // t and tolerance, -1 none

    int GetScalarInfo(int v, SScalarTable* out) const override
    {
        // Out-of-range variable numbers answer -1 and leave out untouched.
        if (v < 0 || v >= static_cast<int>(variables.size()))
            return -1;
        *out = variables[static_cast<size_t>(v)];
        return 0;
    }
    int GetGridInfo(int g, int& mask, int& count, int& table, SGridIndex* parent) const override
    {
        if (g < 0 || g >= static_cast<int>(grids.size()))
            return -1;
        mask = grids[static_cast<size_t>(g)].mask;
        count = static_cast<int>(grids[static_cast<size_t>(g)].points.size());
        // No grid here has a table or parent: the table is always -1 and the parent index {-1,
        // -1}.
        table = -1;
        *parent = {-1, -1};
        return 0;
    }
    int GetGridValues(int g, std::vector<RParam>& out) const override
    {
        if (g < 0 || g >= static_cast<int>(grids.size()))
            return -1;
        out.assign(grids[static_cast<size_t>(g)].points.begin(), grids[static_cast<size_t>(g)].points.end());
        return 0;
    }
    int GetElementInfo(int t, int& grid, int& count) const override
    {
        if (t < 0 || t >= static_cast<int>(tables.size()))
            return -1;
        grid = tables[static_cast<size_t>(t)].vertexGrid;
        count = static_cast<int>(tables[static_cast<size_t>(t)].polygons.size());
        return 0;
    }
    int GetElementValues(int t, std::vector<SPolygon>& out) const override
    {
        out.assign(tables[static_cast<size_t>(t)].polygons.begin(), tables[static_cast<size_t>(t)].polygons.end());
        return 0;
    }
    void Seen(const RParam* s, double tol) const { selectionsSeen.push_back({s ? s->value[0] : -1.0, tol}); }
    int GetElementIndex(int v, const RParam* s, double tol, int& t, SGridIndex* pi) const override
    {
        Seen(s, tol);
        auto it = elementIndex.find(v);
        // A variable with no entry answers 1 and leaves t and the index untouched, as the other
        // two index queries do.
        if (it == elementIndex.end())
            return 1;
        t = it->second.first;
        *pi = it->second.second;
        return 0;
    }
    int GetCoupledXYIndex(
        int v, const RParam* s, double tol, int& g, SGridIndex* pi, int& n, std::vector<int>& t) const override
    {
        Seen(s, tol);
        auto it = coupledIndex.find(v);
        if (it == coupledIndex.end())
            return 1;
        g = std::get<0>(it->second);
        *pi = std::get<1>(it->second);
        t = std::get<2>(it->second);
        // The count follows the copied element list, so it cannot disagree with t.
        n = static_cast<int>(t.size());
        return 0;
    }
    int GetXYIndex(int v, const RParam* s, double tol, int& xg, int& yg, SGridIndex* pi) const override
    {
        Seen(s, tol);
        auto it = xyIndex.find(v);
        if (it == xyIndex.end())
            return 1;
        std::tie(xg, yg, *pi) = it->second;
        return 0;
    }
    int Copy(int v, std::span<double> out) const
    {
        // at throws std::out_of_range for a variable with no values.
        const std::vector<double>& all = values.at(v);
        std::copy(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), out.size())), out.begin());
        // Copies at most out.size() values but returns the full count: 5 stored values into a
        // 3-slot span copy 3 and return 5.
        return static_cast<int>(all.size());
    }
    int GetCoupledXYScalar(int v, int, SGridIndex, std::span<double> out) const override
    {
        return Copy(v, out);
    }
    double GetScalarByParameterIndex(int v, SGridIndex t, SGridIndex x, SGridIndex y) const override
    {
        byIndexCalls.push_back({x, y});
        return byIndex(v, t, x, y);
    }
    int GetElementScalar(int v, int, SGridIndex, std::span<double> out) const override
    {
        return Copy(v, out);
    }

    int AddGrid(int mask, const std::vector<std::array<double, 3>>& points)
    {
        Grid g;
        g.mask = mask;
        for (const auto& p : points) {
            RParam r;
            r.value[0] = p[0];
            r.value[1] = p[1];
            r.value[2] = p[2];
            g.points.push_back(r);
        }
        grids.push_back(g);
        // The new grid's index, which tables and the index maps refer to.
        return static_cast<int>(grids.size()) - 1;
    }
    // A grid of (x, y) points without t.
    int AddXYGrid(int mask, std::initializer_list<std::pair<double, double>> xy)
    {
        std::vector<std::array<double, 3>> points;
        for (const auto& [x, y] : xy)
            points.push_back({-1.0, x, y});
        return AddGrid(mask, points);
    }
    int AddVariable(int parameters, int independent)
    {
        SScalarTable s;
        s.parameters = parameters;
        s.independentParameters = independent;
        variables.push_back(s);
        return static_cast<int>(variables.size()) - 1;
    }
};

} // namespace korva
