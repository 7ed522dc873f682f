#pragma once
// The first selections of a variable added to a normal plot's vertical axis: a small family
// of curves over the grids the variable's selections are made on.
#include "loader/DataStoreRecords.h"
#include "platform/DynamicArray.h"
#include "plots/RFrameSetting.h"

namespace korva {

class RKorvaDataLoader;

// The store's grid queries that the default selections read (answers as the data store's:
// 0 success, -1 bad index, -2 no data, other codes as each query documents).
class TSelectionGridStore {
public:
    virtual ~TSelectionGridStore() = default;
    virtual int GetGridSelectionIndex(int variable, int horizontalBit, int& grid1, int& grid2) const = 0;
    virtual int GetGridInfo(int grid, int& mask, int& valueCount, int& elementTable, SGridIndex* parent) const = 0;
    virtual int GetGridValues(int grid, std::vector<RParam>& out) const = 0;
    virtual int GetElementInfo(int table, int& pointGrid, int& polygonCount) const = 0;
    virtual int GetElementValues(int table, std::vector<SPolygon>& out) const = 0;
};

class TLoaderSelectionGridStore final : public TSelectionGridStore {
public:
    explicit TLoaderSelectionGridStore(const RKorvaDataLoader& loader)
        : loader_(loader)
    {
    }
    int GetGridSelectionIndex(int variable, int horizontalBit, int& grid1, int& grid2) const override;
    int GetGridInfo(int grid, int& mask, int& valueCount, int& elementTable, SGridIndex* parent) const override;
    int GetGridValues(int grid, std::vector<RParam>& out) const override;
    int GetElementInfo(int table, int& pointGrid, int& polygonCount) const override;
    int GetElementValues(int table, std::vector<SPolygon>& out) const override;

private:
    const RKorvaDataLoader& loader_;
};

// Fills selections with `count` default selections of the variable drawn against the
// horizontal parameter given as a bit (1 t, 2 x, 4 y), and parameters with the bits they fix.
// count is 0 (selections untouched) when the variable has no selection grid or a query fails.
// At most 9 selections for two grids, 20 for a coupled grid, one per tick of a ten-division
// scale for one parameter grid.
void SetDefaultSelection(const TSelectionGridStore& store, int variable, int horizontalBit, int& count,
    DynamicArray<RSelection>& selections, int& parameters);

} // namespace korva
