#pragma once
// The page build's threads: a pool of workers that each draw one page at a time, and a
// dispatcher that hands the queued jobs, in page order, to whichever worker is free, reports
// progress, and at the end stops the workers and removes the pages never handed out.
//
// The two sides talk through a start and a done event per worker and nothing else. The workers
// reach the document only through the build's host, and draw through the page builders of a
// table keyed by plot kind, so the main window supplies the real ones and tests plug in fakes.
#include "platform/DynamicArray.h"
#include "platform/NamedEvent.h"
#include "platform/Thread.h"
#include "plots/PlotKind.h"
#include "plots/RFrameSetting.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace korva {

class ROrvanePage;
class TOrvanePageCreate;
class TWatchCreateAllPages;

// One page-building job.
struct ROrvaneQueue {
    int frameIndex = 0;
    int subIndex = 0; // contour selection for a contour frame, 0 otherwise
    ROrvanePage* page = nullptr;
};

// A worker owns its two events and its thread; the thread, which uses the events, goes first.
struct SPageWorker {
    QString startEventName;
    QString doneEventName;
    std::unique_ptr<TNamedEvent> startEvent;
    std::unique_ptr<TNamedEvent> doneEvent;
    std::unique_ptr<TOrvanePageCreate> thread;
};

// The most workers: one wait takes at most this many events.
inline constexpr int kMaxThreadCount = MaximumWaitObjects;
inline constexpr int kDefaultThreadCount = 4;

// A worker count within 1 to kMaxThreadCount.
int ClampThreadCount(int count);

// Draws the worker's current job (Page, FrameIndex, SubIndex) and ends the page.
using TPageBuilder = std::function<int(TOrvanePageCreate& worker)>;
// The builder of each plot kind; a kind without one draws the page's failure message.
using TPageBuilderTable = PlotKindTable<TPageBuilder>;

// What a build needs of the main window. The worker-side calls run on worker threads at the
// same time and must only read what the build keeps unchanged; the others run on the
// user-interface thread.
class TPageBuildHost {
public:
    virtual ~TPageBuildHost() = default;

    // Worker threads.
    virtual int FramePlotType(int frameIndex) const = 0;
    virtual const TPageBuilderTable& PageBuilders() const = 0;
    virtual bool PageComplete(ROrvanePage* page) const = 0;
    // Ends a page that its builder left unfinished, showing the message on it.
    virtual void CompletePageWithMessage(ROrvanePage* page, const QString& message) = 0;
    // Gives the page's display list room for bytes at once, and tells its size once drawn.
    virtual void ReserveRecording(ROrvanePage* /*page*/, size_t /*bytes*/) { }
    virtual size_t RecordingSize(const ROrvanePage* /*page*/) const { return 0; }

    // User-interface thread.
    virtual void SetBuildProgress(const QString& label, int position) = 0;
    virtual void HideBuildProgress() = 0;
    // Destroys the pages from index `first` on, with their tabs, and shortens the page list.
    virtual void RemovePagesFrom(int first) = 0;
    // The build is over: the tool buttons come back and the active page is repainted.
    virtual void PageBuildEnded() = 0;
};

// The state of one build, held by the main window. Everything but Dispatcher is set up on the
// user-interface thread before the threads start and then belongs to the dispatcher, which
// frees the workers and events; Dispatcher is cleared when the dispatcher object goes.
struct TPageBuild {
    explicit TPageBuild(TPageBuildHost& host)
        : Host(host)
    {
    }

    TPageBuildHost& Host;
    DynamicArray<ROrvaneQueue> PageQueue;
    int ThreadCount = kDefaultThreadCount;
    std::vector<SPageWorker> Workers;
    // The workers' events in worker order, for the waits; Workers owns them.
    std::vector<TNamedEvent*> StartEvents;
    std::vector<TNamedEvent*> DoneEvents;
    TWatchCreateAllPages* Dispatcher = nullptr;
    // Called on the user-interface thread once Dispatcher has been cleared, so that what follows
    // the build's running state (menu states) can look again.
    std::function<void()> Gone;

    bool Running() const { return Dispatcher != nullptr; }

    // The display-list size of each page of the last build, by frame and sub-index: a page
    // built again reserves as much at once, so that workers recording side by side do not
    // keep growing their lists. Called by the workers.
    size_t ListSizeHint(int frameIndex, int subIndex) const;
    void RememberListSize(int frameIndex, int subIndex, size_t bytes);

private:
    mutable std::mutex listSizesMutex_;
    std::map<std::pair<int, int>, size_t> listSizes_;
};

class TOrvanePageCreate : public TThread {
public:
    TOrvanePageCreate(bool createSuspended, int index, TPageBuild& build);

    TPageBuildHost& Host() const { return build_.Host; }

    const int Index;
    // The current job; written by the dispatcher before it signals the start event.
    int FrameIndex = 0;
    int SubIndex = 0;
    ROrvanePage* Page = nullptr;

protected:
    void Execute() override;

private:
    void BuildPage();

    TPageBuild& build_;
};

// Creates the events and the running workers of a build (ThreadCount is clamped first). On an
// exception the workers made so far are stopped and removed again.
void CreatePageWorkers(TPageBuild& build);

class TWatchCreateAllPages : public TThread {
public:
    TWatchCreateAllPages(bool createSuspended, TPageBuild& build);
    ~TWatchCreateAllPages() override;

    // Progress label and bar; runs on the user-interface thread.
    void UpdateCaption();

    int HandedOut = 0;

    // For tests: runs on the dispatcher just before each wait for a free worker, with the
    // number of jobs handed out so far. An empty function removes it.
    static void SetWaitHook(std::function<void(int handedOut)> hook);

protected:
    void Execute() override;

private:
    void StopWorkers();

    TPageBuild& build_;
    int jobCount_ = 0;
};

// Makes the pages of every frame setting marked for plotting, in list order, and queues one job
// per page: one page for a normal or parametric plot, one per contour selection (at least one)
// for a contour frame, none for another plot type. False, with the jobs made so far queued,
// when newPage gives no page.
bool QueueFramePages(const DynamicArray<RFrameSetting>& frames, const std::function<ROrvanePage*()>& newPage,
    DynamicArray<ROrvaneQueue>& queue);

// The progress bar position after `handedOut` of `jobs` jobs.
int BuildProgressPosition(int handedOut, int jobs);

} // namespace korva
