#pragma once
// Damages a loaded store the way a broken file or a bug could, for tests of the code that reads
// it. Nothing but tests may write a store outside its import.
#include "loader/RKorvaDataLoader.h"

namespace korva {

struct StoreDamage {
    static PointTable& Points(RKorvaDataLoader& loader, int grid)
    {
        return Writable(loader).grids_.at(static_cast<size_t>(grid)).points;
    }
    static SScalarTable& Variable(RKorvaDataLoader& loader, int variable)
    {
        return Writable(loader).scalarTable_[variable];
    }

private:
    static DataStore& Writable(RKorvaDataLoader& loader) { return const_cast<DataStore&>(loader.Store()); }
};

} // namespace korva
