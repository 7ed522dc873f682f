/*
 * Adapts a data loader to the page-store interface that the page builders read. Each override
 * passes its arguments straight to the loader call of the same name and returns what that call
 * returns, adding nothing of its own.
 */
#pragma once
// The data loader's queries as the page builders read them.
#include "loader/RKorvaDataLoader.h"
#include "plots/BuildContext.h"

namespace korva {

class TLoaderPageStore final : public TPageStore {
public:
    explicit TLoaderPageStore(const RKorvaDataLoader& loader)
        : loader_(loader)
    {
    }

    int GetScalarInfo(int variable, SScalarTable* out) const override { return loader_.GetScalarInfo(variable, out); }
    int CollectSelectionScalar(
        int variable, int mode, const RParam* selection, DynamicArray<RParam>& out) const override
    {
        return loader_.CollectSelectionScalar(variable, mode, selection, out);
    }
    void VisitSelectionScalar(
        int variable, int mode, const RParam* selection, const ParamBlockVisitor& visit) const override
    {
        loader_.VisitSelectionScalar(variable, mode, selection, visit);
    }
    int CollectSelectionScalarOnElement(int variable, const RParam* selection, DynamicArray<RParam>& out) const override
    {
        return loader_.CollectSelectionScalarOnElement(variable, selection, out);
    }
    double GetScalar(int index) const override { return loader_.GetScalar(index); }

private:
    // The loader is held by reference, so it must outlive the store, and only the loader's const
    // queries can be reached through it.
    const RKorvaDataLoader& loader_;
};

} // namespace korva
