/*
 * Checks run over the grids, then the element tables, then the variables, and last every stored
 * value, stopping at the first failure. Each check reads indices through gridOk or pointOk before
 * indexing, so a bad index in the store becomes a message rather than an out-of-range read. The
 * message names the kind of object and its index, as in "grid 3: child count".
 */
#pragma once
// Checks the invariants a store holds after a successful import; used by the import tests and
// the import fuzz target. Gives the first broken invariant, or an empty string.
#include "loader/RKorvaDataLoader.h"

#include <string>

namespace korva::testing {

inline std::string CheckStoreInvariants(const RKorvaDataLoader& loader)
{
    const auto grids = loader.Grids();
    const DynamicArray<SElementTable>& tables = loader.ElementTable();
    const int gridCount = grids.Length();
    const int tableCount = tables.Length();
    // Accepts only indices 0 to gridCount - 1; -1, which marks an absent grid, fails here, so
    // callers test for -1 first.
    auto gridOk = [&](int g) { return g >= 0 && g < gridCount; };
    // The grid is checked before its points are indexed, so a bad grid never reaches
    // grids[at.grid].
    auto pointOk = [&](const SGridIndex& at) {
        return gridOk(at.grid) && at.point >= 0 && at.point < grids[at.grid].points.Length();
    };
    // Only a Loaded() result of exactly 1 counts as loaded.
    if (loader.Loaded() != 1)
        return "not loaded";

    for (int g = 0; g < gridCount; ++g) {
        const StoreGrid& grid = grids[g];
        const std::string name = "grid " + std::to_string(g);
        if (grid.assigned != grid.mask)
            return name + ": assigned differs from mask";
        // A parent grid of -1 marks a top-level grid.
        if (grid.parent.grid != -1) {
            if (!pointOk(grid.parent))
                return name + ": parent outside the store";
            const StoreGrid& parent = grids[grid.parent.grid];
            const RParam& point = parent.points[grid.parent.point];
            bool listed = false;
            // At most the first two child slots are read, and never more than childCount of them.
            for (int c = 0; c < point.childCount && c < 2; ++c)
                listed |= point.childGrids[c] == g;
            if (!listed)
                return name + ": not listed under its parent point";
            // Grids with mask 16 are the element grids; they may not have children, and their
            // parent point must belong to a grid with bit 0 (t) set.
            if (parent.mask == 16)
                return name + ": hangs under an element grid";
            if (grid.mask == 16 && (parent.mask & 1) == 0)
                return name + ": element grid under a point without t";
        }
        for (int p = 0; p < grid.points.Length(); ++p) {
            const RParam& point = grid.points[p];
            // Two child slots exist, so childCount must lie in 0..2.
            if (point.childCount < 0 || point.childCount > 2)
                return name + ": child count";
            for (int c = 0; c < point.childCount; ++c) {
                const int child = point.childGrids[c];
                // The parent and child links must name each other: each listed child must give
                // this grid and this point index as its parent.
                if (!gridOk(child) || grids[child].parent.grid != g || grids[child].parent.point != p)
                    return name + ": child grid does not name this point";
            }
            // Each point is compared with the one before it, so equal values pass and only a
            // decrease fails. Only the bits 0 to 2 set in the mask are checked, and a grid with
            // mask 6 (bits 1 and 2) skips the check altogether.
            for (int k = 0; k < 3 && p > 0; ++k) {
                const bool checked = (grid.mask & (1 << k)) != 0 && (k == 0 || grid.mask != 6);
                if (checked && grid.points[p - 1].value[k] > point.value[k])
                    return name + ": parameter values decrease";
            }
        }
        // An element grid holds no points of its own, and the table it names must name it back as
        // its element grid.
        if (grid.mask == 16) {
            if (!grid.points.Empty() || grid.elementTable < 0 || grid.elementTable >= tableCount
                || tables[grid.elementTable].elementGrid != g)
                return name + ": element grid does not match its table";
        } else if (grid.elementTable != -1) {
            return name + ": element table on a parameter grid";
        }
    }

    for (int e = 0; e < tableCount; ++e) {
        const SElementTable& table = tables[e];
        const std::string name = "element table " + std::to_string(e);
        // The vertex grid must be a grid with points, so an element grid is rejected here.
        if (!gridOk(table.vertexGrid) || grids[table.vertexGrid].mask == 16)
            return name + ": vertex grid unresolved";
        if (!gridOk(table.elementGrid) || grids[table.elementGrid].elementTable != e)
            return name + ": element grid";
        const int points = grids[table.vertexGrid].points.Length();
        for (const SPolygon& polygon : table.polygons) {
            if (polygon.vertexCount < 0 || polygon.vertexCount > 3)
                return name + ": vertex count";
            for (int v = 0; v < polygon.vertexCount; ++v) {
                // Vertex numbers are 1-based: with 4 points in the vertex grid, 1 to 4 are valid
                // and 0 fails.
                if (polygon.vertices[v] < 1 || polygon.vertices[v] > points)
                    return name + ": vertex outside its grid";
            }
        }
    }

    const int variables = loader.ScalarTable().Length();
    for (int s = 0; s < variables; ++s) {
        const SScalarTable& d = loader.ScalarTable()[s];
        const std::string name = "variable " + std::to_string(s);
        if (d.gridCount < 0 || d.gridCount > 3)
            return name + ": grid count";
        for (int i = 0; i < d.gridCount; ++i) {
            // The grids a variable lists must all be top-level grids.
            if (!gridOk(d.grids[i]) || grids[d.grids[i]].parent.grid != -1)
                return name + ": listed grid is not a top-level grid";
        }
        // A value of -1 means the field is unused; any other value must be a real grid index.
        for (int g : {d.tGrid, d.xGrid, d.yGrid, d.elementTable}) {
            if (g != -1 && !gridOk(g))
                return name + ": grid field outside the store";
        }
    }

    for (int64_t i = 0; i < loader.StoredValueCount(); ++i) {
        const SDataValue v = loader.ValueRecord(i);
        const std::string name = "value " + std::to_string(i);
        if (v.scalar < 0 || v.scalar >= variables)
            return name + ": variable outside the table";
        for (const SGridIndex* at : {&v.t, &v.x, &v.y}) {
            if (at->grid != -1 && !pointOk(*at))
                return name + ": grid point outside the store";
        }
        // For the element index, grid holds the element table's index and point holds the
        // polygon's index within that table.
        if (v.element.grid != -1
            && (v.element.grid < 0 || v.element.grid >= tableCount || v.element.point < 0
                || v.element.point >= tables[v.element.grid].polygons.Length()))
            return name + ": element outside the store";
    }
    return {};
}

} // namespace korva::testing
