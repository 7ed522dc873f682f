#pragma once
// What a page builder reads while it draws one page: the data store's queries, the document's
// frame settings and variable names, and the curve width. The main window fills one per build;
// tests and the headless renderer fill their own, so pages build without a window. The pen
// and font tables travel with each page.
#include "loader/DataStoreRecords.h"
#include "platform/DynamicArray.h"
#include "plots/RFrameSetting.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace korva {

// The store queries the page builders call; the data loader answers them after an import.
class TPageStore {
public:
    virtual ~TPageStore() = default;
    // 0, or -1 / -2 when the variable or the data is missing.
    virtual int GetScalarInfo(int variable, SScalarTable* out) const = 0;
    // The variable's values in storage order as parameter points, each with the index of its
    // value: with no selection, mode is the parameter index to keep; with one, the parameter
    // bits the selection fixes.
    virtual int CollectSelectionScalar(
        int variable, int mode, const RParam* selection, DynamicArray<RParam>& out) const = 0;
    // The same entries handed to visit in order, a block at a time, with a bound on their number
    // (at most the variable's number of values); a store that can gather them without building
    // the list saves a curve of millions of points that list. By default the list is built.
    using ParamBlockVisitor = std::function<void(const RParam* entries, int count, int bound)>;
    virtual void VisitSelectionScalar(
        int variable, int mode, const RParam* selection, const ParamBlockVisitor& visit) const;
    // The values of a variable on elements whose element's centre is the selection's x and y.
    virtual int CollectSelectionScalarOnElement(
        int variable, const RParam* selection, DynamicArray<RParam>& out) const = 0;
    virtual double GetScalar(int index) const = 0;
};

struct TPageBuildContext {
    const TPageStore* DataLoader = nullptr;
    // Shares the document's frame settings: the normal graph builder writes automatic curve
    // names back into the selections.
    DynamicArray<RFrameSetting> FrameSetting;
    QStringList ScalarName;
    double PlotLineWidth = 0.5;
};

// The display name of a variable: its entry of ScalarName, else "V" and its number.
QString GetScalarName(const TPageBuildContext& context, int scalar);

} // namespace korva
