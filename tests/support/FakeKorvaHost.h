/*
 * Implements the host interface by returning references to its own public fields, so code under
 * test reads and writes them and the test checks the results afterwards. Most calls only return a
 * field; GetScalarName falls back to the store, SetDocumentModified sets two fields, and
 * CreateAllPages only counts calls in pageBuilds.
 */
#pragma once
// A plain stand-in for the main window as the dialogs, exports and preferences see it: every
// field is a public member the test sets and reads.
#include "loader/RKorvaDataLoader.h"
#include "plots/KorvaHost.h"

#include <memory>

namespace korva {

class FakeKorvaHost : public TKorvaHost {
public:
    RKorvaDataLoader* DataLoader() override { return store; }
    DynamicArray<RFrameSetting>& FrameSetting() override { return frames; }
    QStringList& ScalarName() override { return names; }
    QString GetScalarName(int variable) const override
    {
        // A listed name wins; otherwise the store's number for the variable gives "V<number>", and
        // a failed lookup or a missing store gives "V?".
        if (variable >= 0 && variable < names.size())
            return names[variable];
        SScalarTable info {};
        if (store && store->GetScalarInfo(variable, &info) == 0)
            return QStringLiteral("V%1").arg(info.number);
        return QStringLiteral("V?");
    }
    QString DocumentFile() const override { return documentFile; }
    void SetDocumentModified() override
    {
        modified = true;
        // Both fields change together, so either one shows that the document was marked modified.
        status = QStringLiteral("Changed");
    }
    bool RedrawRequest() const override { return redraw; }
    void SetRedrawRequest(bool request) override { redraw = request; }
    std::vector<SSelectedScalar>& SelectedScalars() override { return selected; }
    bool& SelectedScalarsOK() override { return selectedOK; }
    std::vector<ROrvanePage*>& Pages() override { return pages; }
    int ActivePageIndex() const override { return activePage; }
    PlotTables& Tables() override { return tables; }
    double& PlotLineWidth() override { return lineWidth; }
    int& ThreadCount() override { return threadCount; }
    int64_t& MaxValueCount() override { return maxValueCount; }
    int& FitWindow() override { return fitWindow; }
    double& StartupRatio() override { return startupRatio; }
    bool Busy() const override { return busy; }
    // No pages are built; the counter lets a test see how many builds were requested.
    void CreateAllPages() override { ++pageBuilds; }

    // The caller keeps the loader alive for as long as this host uses it.
    RKorvaDataLoader* store = nullptr; // not owned
    DynamicArray<RFrameSetting> frames;
    QStringList names;
    QString documentFile;
    bool modified = false;
    QString status;
    bool redraw = false;
    std::vector<SSelectedScalar> selected;
    bool selectedOK = false;
    std::vector<ROrvanePage*> pages; // not owned
    int activePage = -1;
    PlotTables tables {};
    double lineWidth = 0.5;
    int threadCount = 4;
    int64_t maxValueCount = 10000000;
    int fitWindow = 1;
    double startupRatio = 100.0;
    bool busy = false;
    int pageBuilds = 0;
};

} // namespace korva
