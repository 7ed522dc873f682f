#pragma once
// Damages a loaded store the way a broken file or a bug could, for tests of the code that reads
// it. Nothing but tests may write a store outside its import.
#include "loader/RKorvaDataLoader.h"

namespace korva {

struct StoreDamage {
    static PointTable& Points(RKorvaDataLoader& store, int grid)
    {
        return store.grids_.at(static_cast<size_t>(grid)).points;
    }
    static SScalarTable& Variable(RKorvaDataLoader& store, int variable) { return store.scalarTable_[variable]; }
};

} // namespace korva
