// The page build's protocol: jobs go out in page order to the lowest free worker, progress
// follows every hand-out, a stop keeps exactly the pages handed out, and a failing builder
// still ends its page so that the build ends.
#include "plots/PageWorkers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

using namespace korva;

namespace {

// Each page record is read and written from the worker threads and from the test. A worker of -1
// means no builder has taken the page yet, and Started relies on that.
struct FakePage {
    int number = 0;
    bool complete = false; // guarded by FakeHost::mutex
    int worker = -1;
    QString message;
};

// A stand-in for the main window: pages are plain records, builders block until the test
// releases their page, and every user-interface call is recorded.
class FakeHost : public TPageBuildHost {
public:
    // Job i gets frame index i, sub-index 0 and page i, so a frame index also names a page. This
    // is what lets badTypeFrame and plotType pick out pages.
    explicit FakeHost(int pageCount, int threadCount)
        : build(*this)
        , pages(static_cast<size_t>(pageCount))
    {
        build.ThreadCount = threadCount;
        build.PageQueue.SetLength(pageCount);
        for (int i = 0; i < pageCount; ++i) {
            pages[static_cast<size_t>(i)].number = i;
            build.PageQueue[i] = ROrvaneQueue {i, 0, PageOf(i)};
        }
        // Only the Normal entry is filled. A frame whose type selects no builder is expected to
        // end with the cannot-be-drawn message.
        builders[PlotKind::Normal] = [this](TOrvanePageCreate& w) { return Draw(w); };
    }

    ROrvanePage* PageOf(int i) { return reinterpret_cast<ROrvanePage*>(&pages[static_cast<size_t>(i)]); }
    static FakePage& Fake(ROrvanePage* page) { return *reinterpret_cast<FakePage*>(page); }

    // The workers are created before the dispatcher thread starts, in the same order the clamp
    // test uses by hand.
    void Start()
    {
        CreatePageWorkers(build);
        NewThread<TWatchCreateAllPages>(false, build);
    }
    void WaitUntil(const std::function<bool()>& done) { WaitInEventLoop(done); }
    void WaitForEnd()
    {
        WaitUntil([this] { return !build.Running(); });
    }

    // Lets the builder of page i finish.
    void Release(int i)
    {
        // Taking the lock before inserting means a builder cannot check the released set between
        // the insert and the wake-up. notify_all wakes every blocked builder, because each one
        // waits for its own page number on the same condition.
        std::lock_guard<std::mutex> lock(mutex);
        released.insert(i);
        changed.notify_all();
    }
    void ReleaseAll()
    {
        for (size_t i = 0; i < pages.size(); ++i)
            Release(static_cast<int>(i));
    }
    bool Started(int i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pages[static_cast<size_t>(i)].worker >= 0;
    }
    int WorkerOf(int i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pages[static_cast<size_t>(i)].worker;
    }
    bool Complete(int i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pages[static_cast<size_t>(i)].complete;
    }
    std::vector<int> Order()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return order;
    }

    // Frame badTypeFrame reports type 7, and the test expects that frame's page to end with the
    // cannot-be-drawn message. Every other frame reports plotType.
    int FramePlotType(int frameIndex) const override { return frameIndex == badTypeFrame ? 7 : plotType; }
    const TPageBuilderTable& PageBuilders() const override { return builders; }
    bool PageComplete(ROrvanePage* page) const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return Fake(page).complete;
    }
    void CompletePageWithMessage(ROrvanePage* page, const QString& message) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        Fake(page).message = message;
        Fake(page).complete = true;
    }
    // onProgress runs inside the progress call, so a test can act at the moment a given hand-out
    // is reported.
    void SetBuildProgress(const QString& label, int position) override
    {
        labels.push_back(label);
        positions.push_back(position);
        if (onProgress)
            onProgress(label);
    }
    void ReserveRecording(ROrvanePage* page, size_t bytes) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Sizes are kept by page number. The first build of a page reserves nothing, so the map
        // stays empty then.
        reserved[Fake(page).number] = bytes;
    }
    // Page i's list grows to 1000 (i + 1) bytes.
    size_t RecordingSize(const ROrvanePage* page) const override
    {
        return 1000 * static_cast<size_t>(reinterpret_cast<const FakePage*>(page)->number + 1);
    }
    std::map<int, size_t> Reserved()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reserved;
    }
    // The same jobs again, on pages not yet drawn.
    void Requeue()
    {
        // Only complete and worker are cleared. The draw order and the reserved sizes carry over
        // into the second build.
        std::lock_guard<std::mutex> lock(mutex);
        for (FakePage& page : pages) {
            page.complete = false;
            page.worker = -1;
        }
        build.PageQueue.SetLength(static_cast<int>(pages.size()));
        for (size_t i = 0; i < pages.size(); ++i)
            build.PageQueue[static_cast<long long>(i)]
                = ROrvaneQueue {static_cast<int>(i), 0, PageOf(static_cast<int>(i))};
    }
    void HideBuildProgress() override { ++hides; }
    void RemovePagesFrom(int first) override { removedFrom.push_back(first); }
    void PageBuildEnded() override { ++ended; }

    TPageBuild build;
    TPageBuilderTable builders;
    int plotType = 0;
    int badTypeFrame = -1;
    int throwOnPage = -1;
    int outOfMemoryOnPage = -1;
    bool blocking = true;
    std::function<void(const QString&)> onProgress;

    std::vector<QString> labels;
    std::vector<int> positions;
    int hides = 0;
    std::vector<int> removedFrom;
    int ended = 0;

private:
    // Draw runs on a worker thread. It records the worker index and the draw order under the lock
    // before it blocks, so the test can see that a page has started while its builder is still
    // held.
    int Draw(TOrvanePageCreate& w)
    {
        FakePage& page = Fake(w.Page);
        std::unique_lock<std::mutex> lock(mutex);
        page.worker = w.Index;
        order.push_back(page.number);
        WakeUiWaiters(); // a test may wait for this page to start
        if (blocking)
            changed.wait(lock, [&] { return released.count(page.number) > 0; });
        // The throws come only after the release and leave complete false. The build must then end
        // the page itself, with a message.
        if (page.number == throwOnPage)
            throw std::runtime_error("scale out of range");
        if (page.number == outOfMemoryOnPage)
            throw std::bad_alloc();
        page.complete = true;
        return 0;
    }

    std::vector<FakePage> pages;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::set<int> released;
    std::vector<int> order;
    std::map<int, size_t> reserved;
};

// Seven pages on four workers: pages 0 to 3 start on workers 0 to 3 and page 4 waits, so each
// later page must go to whichever worker was released, not to the next index in turn.
TEST(PageWorkers, SevenJobsOnFourWorkersGoToTheFirstFreeWorkerWithProgressAfterEachHandOut)
{
    FakeHost host(7, 4);
    host.Start();
    host.WaitUntil([&] { return host.Started(0) && host.Started(1) && host.Started(2) && host.Started(3); });
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host.WorkerOf(i), i);
    EXPECT_FALSE(host.Started(4));

    host.Release(2);
    host.WaitUntil([&] { return host.Started(4); });
    EXPECT_EQ(host.WorkerOf(4), 2);
    host.Release(3);
    host.WaitUntil([&] { return host.Started(5); });
    EXPECT_EQ(host.WorkerOf(5), 3);
    host.Release(0);
    host.WaitUntil([&] { return host.Started(6); });
    EXPECT_EQ(host.WorkerOf(6), 0);

    host.ReleaseAll();
    host.WaitForEnd();
    EXPECT_EQ(
        host.labels, (std::vector<QString> {"", "Page 1", "Page 2", "Page 3", "Page 4", "Page 5", "Page 6", "Page 7"}));
    // Each position is 100·k/7 rounded down after hand-out k, after an initial 0. For example, k =
    // 1 gives 14, k = 4 gives 57 (57.14) and k = 7 gives exactly 100.
    EXPECT_EQ(host.positions, (std::vector<int> {0, 14, 28, 42, 57, 71, 85, 100}));
    EXPECT_EQ(host.hides, 1);
    EXPECT_TRUE(host.removedFrom.empty());
    EXPECT_EQ(host.ended, 1);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(host.Complete(i)) << i;
    // Workers and StartEvents are emptied when a build ends, which lets Start create them afresh
    // for a second build.
    EXPECT_TRUE(host.build.Workers.empty());
    EXPECT_TRUE(host.build.StartEvents.empty());
}

TEST(PageWorkers, OneWorkerDrawsThePagesOneAfterAnotherInPageOrder)
{
    FakeHost host(5, 1);
    host.blocking = false;
    host.Start();
    host.WaitForEnd();
    EXPECT_EQ(host.Order(), (std::vector<int> {0, 1, 2, 3, 4}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(host.WorkerOf(i), 0);
}

// A stop requested right after hand-out k (the dispatcher tests it before its next wait)
// keeps exactly the first k pages, all complete, and removes the rest.
TEST(PageWorkers, StopAfterKHandOutsKeepsExactlyTheHandedOutPages)
{
    // k = 0 stops on the first progress call, whose label is empty, before any hand-out. k = 12
    // stops after the last hand-out, so no pages are removed.
    for (int k : {0, 1, 3, 5, 12}) {
        SCOPED_TRACE(k);
        FakeHost host(12, 4);
        host.blocking = false;
        const QString stopAt = k == 0 ? QString() : QStringLiteral("Page %1").arg(k);
        host.onProgress = [&](const QString& label) {
            // Dispatcher is tested because the progress call can come before it has been set.
            if (label == stopAt && host.build.Dispatcher)
                host.build.Dispatcher->Terminate();
        };
        host.Start();
        host.WaitForEnd();
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(host.Complete(i), i < k) << i;
        EXPECT_EQ(host.removedFrom, k < 12 ? std::vector<int> {k} : std::vector<int> {});
        EXPECT_EQ(host.ended, 1);
        EXPECT_EQ(host.hides, 1);
    }
}

// Holds the dispatcher just before its wait for a free worker once it has handed out `at`
// jobs, until Let; lets it go and removes the hook when it goes out of scope.
class DispatcherHold {
public:
    explicit DispatcherHold(int at)
    {
        // The hook is called with the count of jobs handed out so far. At any other count it
        // returns at once. held_ is set and the UI waiters are woken before the block, so the
        // test's wait for Held can end.
        TWatchCreateAllPages::SetWaitHook([this, at](int handedOut) {
            if (handedOut != at)
                return;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                held_ = true;
            }
            WakeUiWaiters();
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return let_; });
        });
    }
    ~DispatcherHold()
    {
        // Let comes before the hook is cleared. Otherwise a dispatcher blocked in the hook would
        // stay blocked after this object is gone.
        Let();
        TWatchCreateAllPages::SetWaitHook({});
    }
    bool Held()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    void Let()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        let_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool let_ = false;
};

// A stop while the dispatcher waits for a free worker still hands out one more job.
TEST(PageWorkers, StopWhileWaitingForAFreeWorkerHandsOutOneMoreJob)
{
    FakeHost host(12, 4);
    DispatcherHold hold(5); // past its stop check, about to wait for the sixth job's worker
    host.Start();
    // Pages 0 to 3 occupy all four workers. Releasing page 0 frees worker 0 for page 4, and that
    // fifth hand-out brings the dispatcher to the hook.
    host.WaitUntil([&] { return host.Started(3); });
    host.Release(0);
    host.WaitUntil([&] { return hold.Held(); });
    host.build.Dispatcher->Terminate();
    host.build.Dispatcher->Terminate(); // a second Cancel only repeats the request
    hold.Let();
    // Freeing worker 1 lets the waiting dispatcher hand out page 5 despite the stop. Pages 0 to 5
    // are kept and everything from 6 is removed.
    host.Release(1);
    host.ReleaseAll();
    host.WaitForEnd();
    EXPECT_EQ(host.labels.back(), "Page 6");
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(host.Complete(i), i < 6) << i;
    EXPECT_EQ(host.removedFrom, std::vector<int> {6});
}

TEST(PageWorkers, EmptyQueueHandsOutNothingAndEndsAtOnce)
{
    FakeHost host(0, 4);
    host.Start();
    host.WaitForEnd();
    // With no jobs, the only progress call is the initial one with an empty label.
    EXPECT_EQ(host.labels, std::vector<QString> {""});
    EXPECT_EQ(host.hides, 1);
    EXPECT_TRUE(host.removedFrom.empty());
    EXPECT_EQ(host.ended, 1);
}

TEST(PageWorkers, ThrowingOrMissingBuilderStillCompletesItsPageWithAMessage)
{
    // Two workers draw six pages with three different failures. Page 1 throws a runtime_error,
    // whose text follows the message prefix. Page 4 runs out of memory. Frame 3 has an unknown
    // type.
    FakeHost host(6, 2);
    host.blocking = false;
    host.throwOnPage = 1;
    host.outOfMemoryOnPage = 4;
    host.badTypeFrame = 3;
    host.builders[PlotKind::ContourVector] = nullptr;
    host.Start();
    host.WaitForEnd();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(host.Complete(i)) << i;
    EXPECT_EQ(FakeHost::Fake(host.PageOf(1)).message, "Page could not be drawn: scale out of range");
    EXPECT_EQ(FakeHost::Fake(host.PageOf(3)).message, "This kind of plot cannot be drawn.");
    EXPECT_EQ(FakeHost::Fake(host.PageOf(4)).message, "not enough memory to draw this page");
    EXPECT_TRUE(FakeHost::Fake(host.PageOf(0)).message.isEmpty());
    EXPECT_EQ(host.ended, 1);

    // With a single worker, page 1 is still drawn after page 0 had no builder, so a missing
    // builder does not stop the queue.
    FakeHost missing(2, 1);
    missing.plotType = 2; // no contour builder in the table
    missing.Start();
    missing.WaitForEnd();
    EXPECT_EQ(FakeHost::Fake(missing.PageOf(0)).message, "This kind of plot cannot be drawn.");
    EXPECT_TRUE(missing.Complete(1));
}

TEST(PageWorkers, WorkerCountIsClampedToWhatOneWaitCanTake)
{
    // Counts below 1 become 1 and counts above 64 become 64. 17 is kept as it is.
    EXPECT_EQ(ClampThreadCount(-3), 1);
    EXPECT_EQ(ClampThreadCount(0), 1);
    EXPECT_EQ(ClampThreadCount(17), 17);
    EXPECT_EQ(ClampThreadCount(65), 64);
    for (int count : {0, 200}) {
        FakeHost host(3, count);
        host.blocking = false;
        CreatePageWorkers(host.build);
        EXPECT_EQ(host.build.ThreadCount, ClampThreadCount(count));
        EXPECT_EQ(host.build.Workers.size(), static_cast<size_t>(ClampThreadCount(count)));
        // The first worker's start event has the name WorkerEventName gives for 'S' and index 0.
        EXPECT_EQ(host.build.Workers[0].startEventName, WorkerEventName(u'S', 0));
        NewThread<TWatchCreateAllPages>(false, host.build);
        host.WaitForEnd();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(host.Complete(i));
    }
}

} // namespace

namespace {

// The selection count and the length of the selection array are set together, so they always
// agree.
RFrameSetting Frame(int plotType, bool plot, int selections = 0)
{
    RFrameSetting frame;
    frame.plotType = plotType;
    frame.plot = plot;
    frame.contour.selectionCount = selections;
    frame.contour.selections.SetLength(selections);
    return frame;
}

std::vector<std::pair<int, int>> Jobs(const DynamicArray<ROrvaneQueue>& queue)
{
    std::vector<std::pair<int, int>> jobs;
    for (const ROrvaneQueue& job : queue)
        jobs.emplace_back(job.frameIndex, job.subIndex);
    return jobs;
}

// Frame 0 gives one job. Frame 1 is not plotted and gives none. Frame 2 gives one job for each of
// its three selections. Frame 3 gives one job, and frame 4 still gives one with no selections.
// Frame 5, of type 5, gives no job.
TEST(PageWorkers, QueueMakesOnePagePerGraphAndOnePerContourSelection)
{
    DynamicArray<RFrameSetting> frames(6);
    frames[0] = Frame(0, true);
    frames[1] = Frame(1, false);
    frames[2] = Frame(2, true, 3);
    frames[3] = Frame(2, true, 1);
    frames[4] = Frame(2, true, 0);
    frames[5] = Frame(5, true);
    std::vector<int> made;
    auto newPage = [&made] {
        made.push_back(static_cast<int>(made.size()));
        // The page is made after the push, so job j gets 0x1000 + 16(j + 1), which the loop below
        // checks.
        return reinterpret_cast<ROrvanePage*>(static_cast<uintptr_t>(0x1000 + 16 * made.size()));
    };
    DynamicArray<ROrvaneQueue> queue;
    EXPECT_TRUE(QueueFramePages(frames, newPage, queue));
    EXPECT_EQ(Jobs(queue), (std::vector<std::pair<int, int>> {{0, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {4, 0}}));
    for (int j = 0; j < queue.Length(); ++j) // page j is the page of job j
        EXPECT_EQ(queue[j].page, reinterpret_cast<ROrvanePage*>(static_cast<uintptr_t>(0x1000 + 16 * (j + 1))));

    // A page that cannot be made ends the queueing; the jobs made so far stay.
    int left = 2;
    auto failing = [&left]() -> ROrvanePage* {
        // Two pages are made and the third call returns null.
        return left-- > 0 ? reinterpret_cast<ROrvanePage*>(static_cast<uintptr_t>(0x2000 + 16 * left)) : nullptr;
    };
    EXPECT_FALSE(QueueFramePages(frames, failing, queue));
    // The earlier six jobs are gone, so each call rebuilds the queue from empty rather than
    // appending to it.
    EXPECT_EQ(Jobs(queue), (std::vector<std::pair<int, int>> {{0, 0}, {2, 0}}));

    DynamicArray<RFrameSetting> none(2);
    none[0] = Frame(0, false);
    none[1] = Frame(2, false, 4);
    // Frames that are all unplotted give an empty queue, and that still counts as success.
    EXPECT_TRUE(QueueFramePages(none, newPage, queue));
    EXPECT_EQ(queue.Length(), 0);
}

} // namespace

// A page built again reserves its display list at the size it reached last time, at once.
TEST(PageWorkers, APageBuiltAgainReservesItsLastListSize)
{
    FakeHost host(3, 2);
    host.blocking = false;
    host.Start();
    host.WaitForEnd();
    // The first build has no earlier list sizes, so nothing is reserved.
    EXPECT_TRUE(host.Reserved().empty());
    host.Requeue();
    host.Start();
    host.WaitForEnd();
    // RecordingSize reports 1000 (i + 1) bytes for page i. The second build reserves exactly those
    // sizes: 1000, 2000 and 3000.
    EXPECT_EQ(host.Reserved(), (std::map<int, size_t> {{0, 1000}, {1, 2000}, {2, 3000}}));
}
