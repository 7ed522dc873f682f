#pragma once
// Page builder of contour and vector frames: gathers nodes, cells, values and vectors of one
// selection from the data store, triangulates scattered nodes, and draws them through the
// contour plotter into the frame (40, 30) - (250, 190).
#include "loader/DataStoreRecords.h"
#include "platform/DynamicArray.h"
#include "plots/RFrameSetting.h"

#include <QString>

#include <span>
#include <vector>

namespace korva {

class ROrvanePage;
class TOrvanePageCreate;

// The store queries the contour page builder reads, with the data loader's signatures. The
// element and coupled-grid getters write as many values as out holds and return how many records
// match.
class TContourStore {
public:
    virtual ~TContourStore() = default;
    virtual int GetScalarInfo(int variable, SScalarTable* out) const = 0;
    virtual int GetGridInfo(int grid, int& mask, int& pointCount, int& elementTable, SGridIndex* parent) const = 0;
    virtual int GetGridValues(int grid, std::vector<RParam>& out) const = 0;
    virtual int GetElementInfo(int table, int& vertexGrid, int& polygonCount) const = 0;
    virtual int GetElementValues(int table, std::vector<SPolygon>& out) const = 0;
    virtual int GetElementIndex(
        int variable, const RParam* selection, double tolerance, int& table, SGridIndex* parameterIndex) const = 0;
    virtual int GetCoupledXYIndex(int variable, const RParam* selection, double tolerance, int& xyGrid,
        SGridIndex* parameterIndex, int& tableCount, std::vector<int>& tables) const = 0;
    virtual int GetXYIndex(int variable, const RParam* selection, double tolerance, int& xGrid, int& yGrid,
        SGridIndex* parameterIndex) const = 0;
    virtual int GetCoupledXYScalar(
        int variable, int xyGrid, SGridIndex parameterIndex, std::span<double> out) const = 0;
    virtual double GetScalarByParameterIndex(int variable, SGridIndex t, SGridIndex x, SGridIndex y) const = 0;
    virtual int GetElementScalar(
        int variable, int table, SGridIndex parameterIndex, std::span<double> out) const = 0;
};

// The contour queries of any loader class that has them (the data loader), passed through.
template <typename Loader> class TLoaderContourStore : public TContourStore {
public:
    explicit TLoaderContourStore(const Loader& loader)
        : loader_(loader)
    {
    }
    int GetScalarInfo(int v, SScalarTable* out) const override { return loader_.GetScalarInfo(v, out); }
    int GetGridInfo(int g, int& mask, int& count, int& table, SGridIndex* parent) const override
    {
        return loader_.GetGridInfo(g, mask, count, table, parent);
    }
    int GetGridValues(int g, std::vector<RParam>& out) const override { return loader_.GetGridValues(g, out); }
    int GetElementInfo(int t, int& grid, int& count) const override { return loader_.GetElementInfo(t, grid, count); }
    int GetElementValues(int t, std::vector<SPolygon>& out) const override { return loader_.GetElementValues(t, out); }
    int GetElementIndex(int v, const RParam* s, double tol, int& t, SGridIndex* pi) const override
    {
        return loader_.GetElementIndex(v, s, tol, t, pi);
    }
    int GetCoupledXYIndex(
        int v, const RParam* s, double tol, int& g, SGridIndex* pi, int& n, std::vector<int>& tables) const override
    {
        return loader_.GetCoupledXYIndex(v, s, tol, g, pi, n, tables);
    }
    int GetXYIndex(int v, const RParam* s, double tol, int& xg, int& yg, SGridIndex* pi) const override
    {
        return loader_.GetXYIndex(v, s, tol, xg, yg, pi);
    }
    int GetCoupledXYScalar(int v, int g, SGridIndex pi, std::span<double> out) const override
    {
        return loader_.GetCoupledXYScalar(v, g, pi, out);
    }
    double GetScalarByParameterIndex(int v, SGridIndex t, SGridIndex x, SGridIndex y) const override
    {
        return loader_.GetScalarByParameterIndex(v, t, x, y);
    }
    int GetElementScalar(int v, int t, SGridIndex pi, std::span<double> out) const override
    {
        return loader_.GetElementScalar(v, t, pi, out);
    }

private:
    const Loader& loader_;
};

// What one page shows, gathered from the store: nodes (x scaled by the frame's x : y ratio)
// with values in grid mode, cells as polygons with corners counted from 1 (values per cell in
// element mode), the visibility of each cell, vectors, and the title.
struct SContourPageData {
    std::vector<double> x, y, v;
    std::vector<SPolygon> cells;
    std::vector<double> cellValue;
    std::vector<int> visible;
    // For a frame with arrows over triangulated cells, per cell: 1 for a cell that does not size
    // the arrows, a thin one along the rim that an enclosing triangle of the nodes' box would
    // have cut away, or one thinner than the tolerance; only those longer than the longest that
    // counts are marked, as the others cannot size them. Empty for cells the store gave.
    std::vector<unsigned char> outOfArrowScale;
    // With it, the width of the cells' hull in node coordinates; -1 when not known.
    double hullWidth = -1.0;
    // The work of the pass that marks them: each cell measured, and each tested against the
    // enclosing triangle's corners. None on a page without arrows.
    long long arrowScaleLooks = 0;
    bool elementMode = false;
    int cellTable = -1; // the one element table the cells came from, else -1
    std::vector<double> vx, vy, vu, vv;
    QString title;
};

// What a contour page shows instead of its plot when its data cannot be used.
inline constexpr char kInvalidDataMessage[] = "Invalid data";

// Gathers the page of selection subIndex; false when the data cannot be used ("Invalid data").
bool GatherContourPage(const TContourStore& store, const RFrameSetting& frame, int subIndex, SContourPageData& out);

// Draws the page of selection subIndex of a contour and vector frame onto a page begun by
// plsizeEx and ends it. Returns 0, or 1 when the page shows "Invalid data".
int CreateContourVector(const TContourStore& store, const RFrameSetting& frame, int subIndex, ROrvanePage* page);

// The contour entry of a page builder table: the worker's job (page, frame, selection) drawn
// from the document's frame settings. A frame number outside them gives "Invalid data".
int CreateContourVector(
    const TContourStore& store, const DynamicArray<RFrameSetting>& frames, TOrvanePageCreate& worker);

} // namespace korva
