#pragma once
// The main window as the settings dialogs, the exports, printing and the preferences see it.
// They sit below the main window in the build, so they reach its state only through this
// interface: the main window implements it, tests plug in a plain object
// (tests/support/FakeKorvaHost.h).
#include "pages/ROrvane.h"
#include "platform/DynamicArray.h"
#include "plots/RFrameSetting.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace korva {

class RKorvaDataLoader;
class ROrvanePage;

// One entry of the variable picker's hand-over list.
struct SSelectedScalar {
    QString name;
    int variable = -1;
};

class TKorvaHost {
public:
    virtual ~TKorvaHost() = default;

    // The data store; null while there is none.
    virtual RKorvaDataLoader* DataLoader() = 0;
    // The document's frame settings in frame order; the frame settings dialog replaces them.
    virtual DynamicArray<RFrameSetting>& FrameSetting() = 0;
    // The user's variable names by variable index (the document's names block).
    virtual QStringList& ScalarName() = 0;
    // Display name: the user's name when there is one, else "V" + the variable's number.
    virtual QString GetScalarName(int variable) const = 0;
    // The open document's path; empty while it is untitled.
    virtual QString DocumentFile() const = 0;
    // Marks the document changed and shows "Changed" in the status bar.
    virtual void SetDocumentModified() = 0;
    // The page-rebuild request.
    virtual bool RedrawRequest() const = 0;
    virtual void SetRedrawRequest(bool request) = 0;
    // The variable picker's hand-over list and result.
    virtual std::vector<SSelectedScalar>& SelectedScalars() = 0;
    virtual bool& SelectedScalarsOK() = 0;
    // All pages in tab order (null entries allowed) and the index of the current one (-1 none).
    virtual std::vector<ROrvanePage*>& Pages() = 0;
    virtual int ActivePageIndex() const = 0;
    // Preferences held by the main window.
    virtual PlotTables& Tables() = 0; // PlotPen and PlotFont
    virtual double& PlotLineWidth() = 0;
    virtual int& ThreadCount() = 0;
    virtual int64_t& MaxValueCount() = 0;
    virtual int& FitWindow() = 0;
    virtual double& StartupRatio() = 0;
    // A page build or an import is running: nothing they read may be replaced.
    virtual bool Busy() const = 0;
    // The page-building command.
    virtual void CreateAllPages() = 0;
};

} // namespace korva
