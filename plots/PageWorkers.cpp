/*
 * Runs a page build on threads. QueueFramePages turns the plotted frame settings into one job per
 * page, and CreatePageWorkers starts a pool of workers that block on their start events. The
 * dispatcher thread then hands each job, in queue order, to whichever worker's done event fires. A
 * worker calls the builder for the frame's plot kind, finishes the page with a message when the
 * builder failed or left it open, and then signals done. When the jobs run out or the dispatcher
 * is terminated, it waits for the workers, stops and frees them, removes the pages never handed
 * out and reports the end on the user-interface thread.
 */
#include "plots/PageWorkers.h"

#include "plots/PlotKindDescriptor.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <span>

namespace korva {

namespace {

// A failing progress or page call on the user-interface thread must not keep the dispatcher
// from stopping its workers.
void SynchronizeQuietly(const std::function<void()>& fn)
{
    // Every exception is swallowed: an escape here would skip the dispatcher's wait for the
    // workers and their removal.
    try {
        TThread::Synchronize(fn);
    } catch (...) {
    }
}

std::function<void(int)>& WaitHook()
{
    // One hook is shared by every dispatcher and set only by tests; a function-local static exists
    // from its first use on.
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

int ClampThreadCount(int count) { return std::clamp(count, 1, kMaxThreadCount); }

int BuildProgressPosition(int handedOut, int jobs)
{
    // With no jobs the bar stays at 0 instead of dividing by zero.
    if (jobs <= 0)
        return 0;
    // Widened to 64 bits so that handedOut * 100 cannot overflow; for example, 3 of 8 jobs gives
    // 300 / 8 = 37.
    return static_cast<int>(static_cast<int64_t>(handedOut) * 100 / jobs);
}

bool QueueFramePages(const DynamicArray<RFrameSetting>& frames, const std::function<ROrvanePage*()>& newPage,
    DynamicArray<ROrvaneQueue>& queue)
{
    // Jobs gather here first, so the queue is resized only once, even when page creation stops
    // early.
    std::vector<ROrvaneQueue> jobs;
    bool made = true;
    // Once made is false the outer loop ends too, so no frame after a failed newPage is looked at.
    for (int f = 0; f < frames.Length() && made; ++f) {
        const RFrameSetting& frame = frames[f];
        if (!frame.plot)
            continue;
        const std::optional<PlotKind> kind = frame.Kind();
        // A frame whose plot type maps to no known kind gets no pages.
        const int pages = kind ? DescriptorOf(*kind).PageCount(frame) : 0;
        for (int s = 0; s < pages; ++s) {
            ROrvanePage* page = newPage();
            if (!page) {
                made = false;
                break;
            }
            jobs.push_back(ROrvaneQueue {f, s, page});
        }
    }
    queue.SetLength(static_cast<int>(jobs.size()));
    for (size_t j = 0; j < jobs.size(); ++j)
        queue[static_cast<long long>(j)] = jobs[j];
    return made;
}

TOrvanePageCreate::TOrvanePageCreate(bool createSuspended, int index, TPageBuild& build)
    : TThread(createSuspended)
    , Index(index)
    , build_(build)
{
    // The build owns each thread through SPageWorker's unique_ptr, so the thread must not free
    // itself.
    FreeOnTerminate = false;
}

void TOrvanePageCreate::Execute()
{
    if (Terminated())
        return;
    for (;;) {
        // This blocks until the dispatcher has written the job fields and set the event.
        // StopWorker also sets the event after Terminate, and the check below turns that wake-up
        // into a return.
        build_.StartEvents[Index]->Wait();
        if (Terminated())
            return;
        BuildPage();
        // Done is signalled only after the page is finished, because from then on the dispatcher
        // may treat this worker as free and overwrite its job fields.
        build_.DoneEvents[Index]->Set();
        if (Terminated())
            return;
    }
}

// Whatever the builder does, the page ends complete and the done event follows, so the
// dispatcher's wait for all workers always ends.
void TOrvanePageCreate::BuildPage()
{
    TPageBuildHost& host = build_.Host;
    QString failure;
    try {
        // A size remembered from an earlier build of the same frame and sub-index is reserved up
        // front; 0 means none is known.
        if (const size_t hint = build_.ListSizeHint(FrameIndex, SubIndex); hint > 0)
            host.ReserveRecording(Page, hint);
        const std::optional<PlotKind> kind = PlotKindOf(host.FramePlotType(FrameIndex));
        const TPageBuilderTable& builders = host.PageBuilders();
        // An unknown plot type, or a kind with an empty table entry, leaves failure set, and the
        // page is completed with that message below.
        if (!kind || !builders[*kind])
            failure = QStringLiteral("This kind of plot cannot be drawn.");
        else
            builders[*kind](*this);
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("not enough memory to draw this page"); // a literal: nothing to allocate
    } catch (const std::exception& e) {
        failure = QStringLiteral("Page could not be drawn: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("Page could not be drawn.");
    }
    try {
        // A page the builder ended itself is left alone. Otherwise the caught message is shown, or
        // a generic one when the builder returned without ending the page.
        if (!host.PageComplete(Page))
            host.CompletePageWithMessage(
                Page, failure.isEmpty() ? QStringLiteral("Page could not be drawn.") : failure);
    } catch (...) {
        // Nothing more can be shown on this page; the build still goes on.
    }
    try {
        // The size is recorded even for failed pages, so the next build's hint matches what this
        // one drew.
        build_.RememberListSize(FrameIndex, SubIndex, host.RecordingSize(Page));
    } catch (...) {
    }
}

size_t TPageBuild::ListSizeHint(int frameIndex, int subIndex) const
{
    // Workers read and write the size map side by side, so each access takes the mutex.
    std::lock_guard lock(listSizesMutex_);
    const auto it = listSizes_.find({frameIndex, subIndex});
    return it == listSizes_.end() ? 0 : it->second;
}

void TPageBuild::RememberListSize(int frameIndex, int subIndex, size_t bytes)
{
    std::lock_guard lock(listSizesMutex_);
    listSizes_[{frameIndex, subIndex}] = bytes;
}

namespace {

// Ends a worker's thread, if it has one, so that the worker can go.
void StopWorker(SPageWorker& worker)
{
    // A worker whose set-up threw before its thread was made has nothing to stop.
    if (!worker.thread)
        return;
    worker.thread->Terminate();
    // Terminate alone would leave the thread blocked on its start event. Setting the event wakes
    // the loop, which sees Terminated and returns, so WaitFor ends.
    worker.startEvent->Set();
    worker.thread->WaitFor();
}

void RemoveWorkers(TPageBuild& build)
{
    for (SPageWorker& worker : build.Workers)
        StopWorker(worker);
    // The raw event pointers go before Workers, which owns and destroys the events they point to.
    build.StartEvents.clear();
    build.DoneEvents.clear();
    build.Workers.clear();
}

void StartWorkers(TPageBuild& build)
{
    build.ThreadCount = ClampThreadCount(build.ThreadCount);
    const int n = build.ThreadCount;
    build.Workers.clear();
    build.Workers.resize(static_cast<size_t>(n));
    // The vectors are filled with nulls first, so they already match the worker count if a later
    // step throws.
    build.StartEvents.assign(static_cast<size_t>(n), nullptr);
    build.DoneEvents.assign(static_cast<size_t>(n), nullptr);
    for (int i = 0; i < n; ++i) {
        SPageWorker& worker = build.Workers[static_cast<size_t>(i)];
        worker.startEventName = WorkerEventName(u'S', i);
        worker.doneEventName = WorkerEventName(u'E', i);
        worker.startEvent = std::make_unique<TNamedEvent>(worker.startEventName, false);
        // A new worker counts as free.
        worker.doneEvent = std::make_unique<TNamedEvent>(worker.doneEventName, true);
        build.StartEvents[static_cast<size_t>(i)] = worker.startEvent.get();
        build.DoneEvents[static_cast<size_t>(i)] = worker.doneEvent.get();
        // Each thread is created running and waits at once on its start event, so both events must
        // exist before this line.
        worker.thread.reset(NewThread<TOrvanePageCreate>(false, i, build));
    }
}

} // namespace

void CreatePageWorkers(TPageBuild& build)
{
    try {
        StartWorkers(build);
    } catch (...) {
        // The workers already running wait on their start events and would keep the build's
        // owner from ever deleting them.
        RemoveWorkers(build);
        throw;
    }
}

TWatchCreateAllPages::TWatchCreateAllPages(bool createSuspended, TPageBuild& build)
    : TThread(createSuspended)
    , build_(build)
    , jobCount_(build.PageQueue.Length())
{
    // The dispatcher frees itself after Execute, and its destructor then clears Dispatcher.
    FreeOnTerminate = true;
    // Running() turns true here, in the constructor, before the thread has begun.
    build_.Dispatcher = this;
}

// Runs on the user-interface thread (the thread frees itself there).
TWatchCreateAllPages::~TWatchCreateAllPages()
{
    // Dispatcher is cleared only if no later dispatcher has taken the build over, so Gone fires
    // for the build's own dispatcher alone.
    if (build_.Dispatcher == this) {
        build_.Dispatcher = nullptr;
        if (build_.Gone)
            build_.Gone();
    }
}

void TWatchCreateAllPages::UpdateCaption()
{
    build_.Host.SetBuildProgress(QStringLiteral("Page %1").arg(HandedOut), BuildProgressPosition(HandedOut, jobCount_));
}

void TWatchCreateAllPages::Execute()
{
    TPageBuildHost& host = build_.Host;
    SynchronizeQuietly([&host] { host.SetBuildProgress(QString(), 0); });
    HandedOut = 0;
    // New workers' done events start set, so the first waits return at once.
    const std::span<TNamedEvent* const> doneEvents(build_.DoneEvents);
    while (HandedOut < jobCount_ && !Terminated()) {
        if (WaitHook())
            WaitHook()(HandedOut);
        // k is the index of a worker whose done event fired; a negative answer means there is
        // nothing to wait on.
        const int k = TNamedEvent::WaitForAny(doneEvents);
        if (k < 0)
            break; // no workers: nothing can be handed out
        TOrvanePageCreate& worker = *build_.Workers[static_cast<size_t>(k)].thread;
        // The job fields are written before the start event is set, which is how the worker gets
        // its job without a lock.
        const ROrvaneQueue& job = build_.PageQueue[HandedOut];
        worker.FrameIndex = job.frameIndex;
        worker.SubIndex = job.subIndex;
        worker.Page = job.page;
        build_.StartEvents[static_cast<size_t>(k)]->Set();
        ++HandedOut;
        SynchronizeQuietly([this] { UpdateCaption(); });
    }
    SynchronizeQuietly([&host] { host.HideBuildProgress(); });
    // This waits for the pages still being drawn before the workers are stopped; with no workers
    // there is nothing to wait for.
    if (!doneEvents.empty())
        TNamedEvent::WaitForAll(doneEvents);
    StopWorkers();
    // A termination or an empty pool leaves the jobs from HandedOut on unstarted; for example, 5
    // of 8 handed out removes pages 5, 6 and 7.
    if (HandedOut < jobCount_) {
        const int first = HandedOut;
        SynchronizeQuietly([&host, first] { host.RemovePagesFrom(first); });
    }
    // This is called last, after the workers are gone and the page list is final.
    SynchronizeQuietly([&host] { host.PageBuildEnded(); });
}

void TWatchCreateAllPages::StopWorkers() { RemoveWorkers(build_); }

// This replaces the hook shared by every dispatcher; an empty function turns it off.
void TWatchCreateAllPages::SetWaitHook(std::function<void(int)> hook) { WaitHook() = std::move(hook); }

} // namespace korva
