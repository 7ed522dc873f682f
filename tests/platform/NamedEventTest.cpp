/*
 * Tests an auto-reset event that is shared by name, `TNamedEvent`. A wait takes the signal, and
 * handles with the same name reach one event until the last handle closes. `WaitForAny` takes only
 * the lowest signalled event, `WaitForAll` takes all or none, and malformed wait lists get
 * `WaitFailed` without anything being taken. `EventRow` builds rows of events named
 * `<prefix>_<i>`, and its `Take` reads and clears them. The pool test runs a dispatcher and eight
 * workers, handing jobs over through start and done events.
 */
#include "platform/NamedEvent.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace korva;

namespace {

// Owns a row of events named <prefix>_<i> and gives the plain pointer array the waits take.
struct EventRow {
    EventRow(const QString& prefix, std::vector<bool> initial)
    {
        for (size_t i = 0; i < initial.size(); ++i) {
            owned.push_back(std::make_unique<TNamedEvent>(prefix + "_" + QString::number(i), initial[i]));
            // `handles` points at the objects `owned` holds. The `unique_ptr`s keep those
            // addresses fixed as `owned` grows, and the row must outlive any wait on `handles`.
            handles.push_back(owned.back().get());
        }
    }
    // Which events are signalled now, taking each (so it leaves them all reset).
    std::vector<bool> Take()
    {
        std::vector<bool> state;
        // `Wait(0)` returns true and resets only a signalled event, so a second `Take` right after
        // the first gives all false.
        for (auto* e : handles)
            state.push_back(e->Wait(0));
        return state;
    }
    std::vector<std::unique_ptr<TNamedEvent>> owned;
    std::vector<TNamedEvent*> handles;
};

} // namespace

TEST(NamedEvent, SingleEventIsAutoReset)
{
    struct Case {
        bool initial;
        bool setBeforeWait;
        bool firstWait;
    };
    // For example, {false, true, true}: not signalled at first, `Set`, so the infinite wait
    // returns at once. {false, false, false} waits 10 ms and times out. `WaitInfinite` is used
    // only where a signal is sure, so no case blocks forever.
    const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.initial << c.setBeforeWait);
        TNamedEvent e("single", c.initial);
        if (c.setBeforeWait)
            e.Set();
        EXPECT_EQ(e.Wait(c.firstWait ? WaitInfinite : 10), c.firstWait);
        EXPECT_FALSE(e.Wait(0)); // a wait took the signal; sets do not count up
    }
}

TEST(NamedEvent, SameNameOpensTheSameEventUntilTheLastHandleCloses)
{
    auto a = std::make_unique<TNamedEvent>("shared", false);
    TNamedEvent b("shared", true); // exists already: initial state ignored
    TNamedEvent other("other", false);
    EXPECT_FALSE(b.Wait(0));
    a->Set();
    EXPECT_FALSE(other.Wait(0));
    EXPECT_TRUE(b.Wait(0));
    a.reset();
    EXPECT_FALSE(b.Wait(0)); // still open through b

    // An empty name gives each handle an event of its own: the signal of `unnamed1` never shows
    // through `unnamed2`.
    TNamedEvent unnamed1("", true), unnamed2("", false);
    EXPECT_FALSE(unnamed2.Wait(0));
    EXPECT_TRUE(unnamed1.Wait(0));
}

TEST(NamedEvent, ClosedNameIsCreatedAfreshWithItsNewInitialState)
{
    {
        TNamedEvent e("fresh", true);
    }
    // The earlier "fresh" closed with its block, so this handle creates the event again and takes
    // `false` as its initial state.
    TNamedEvent e("fresh", false);
    EXPECT_FALSE(e.Wait(0));
}

TEST(NamedEvent, WaitForAnyTakesOnlyTheLowestSignalled)
{
    struct Case {
        std::vector<bool> signalled;
        int result;
        std::vector<bool> after;
    };
    // Traced: {false, true, false, true} returns 1 and takes only event 1, so event 3 is still
    // signalled afterwards. With none signalled, the 10 ms wait gives `WaitTimedOut`.
    const Case cases[] = {
        {{false, false, false}, WaitTimedOut, {false, false, false}},
        {{true, true, true}, 0, {false, true, true}},
        {{false, true, true}, 1, {false, false, true}},
        {{false, false, true}, 2, {false, false, false}},
        {{false, true, false, true}, 1, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "result " << c.result);
        EventRow row("any", c.signalled);
        EXPECT_EQ(TNamedEvent::WaitForAny(row.handles, 10), c.result);
        EXPECT_EQ(row.Take(), c.after);
    }
}

TEST(NamedEvent, WaitForAllTakesAllOrNone)
{
    struct Case {
        std::vector<bool> signalled;
        int result;
        std::vector<bool> after;
    };
    // {true, false, true} times out and leaves events 0 and 2 signalled: a wait for all that fails
    // takes nothing.
    const Case cases[] = {
        {{true, true, true}, 0, {false, false, false}},
        {{true, false, true}, WaitTimedOut, {true, false, true}},
        {{false, false}, WaitTimedOut, {false, false}},
        {{true}, 0, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "result " << c.result);
        EventRow row("all", c.signalled);
        EXPECT_EQ(TNamedEvent::WaitForAll(row.handles, 10), c.result);
        EXPECT_EQ(row.Take(), c.after);
    }
}

TEST(NamedEvent, BadWaitListsAreRefused)
{
    EventRow row("limit", std::vector<bool>(MaximumWaitObjects + 1, true));
    std::span<TNamedEvent* const> all(row.handles);
    EXPECT_EQ(TNamedEvent::WaitForAny(all, 0), WaitFailed);
    EXPECT_EQ(TNamedEvent::WaitForAll(all, 0), WaitFailed);
    EXPECT_EQ(TNamedEvent::WaitForAny({}, 0), WaitFailed);
    EXPECT_EQ(TNamedEvent::WaitForAll({}, 0), WaitFailed);
    EXPECT_EQ(row.Take(), std::vector<bool>(MaximumWaitObjects + 1, true)); // nothing taken

    // "limit_1" is the name `EventRow` gave `row.handles[1]`, so `repeatedByName` lists one event
    // twice through different handles.
    TNamedEvent sameName("limit_1", true);
    TNamedEvent* withNull[] = {row.handles[0], nullptr};
    TNamedEvent* repeated[] = {row.handles[0], row.handles[0]};
    TNamedEvent* repeatedByName[] = {row.handles[1], &sameName};
    EXPECT_EQ(TNamedEvent::WaitForAny(withNull, 0), WaitFailed);
    EXPECT_EQ(TNamedEvent::WaitForAll(withNull, 0), WaitFailed);
    EXPECT_EQ(TNamedEvent::WaitForAll(repeated, 0), WaitFailed);
    EXPECT_EQ(TNamedEvent::WaitForAll(repeatedByName, 0), WaitFailed);
    row.handles[0]->Set();
    EXPECT_EQ(TNamedEvent::WaitForAny(repeated, 0), 0); // allowed for a wait for any

    // Exactly the limit is accepted.
    EventRow full("full", std::vector<bool>(MaximumWaitObjects, true));
    EXPECT_EQ(TNamedEvent::WaitForAny(full.handles, 0), 0);
    full.handles[0]->Set();
    EXPECT_EQ(TNamedEvent::WaitForAll(full.handles, 0), 0);
}

TEST(NamedEvent, WaitForAllLeavesEarlySignalsToOtherWaiters)
{
    EventRow row("early", {false, false});
    std::atomic<int> result {1};
    std::thread all([&] { result = TNamedEvent::WaitForAll(row.handles, WaitInfinite); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let it block first
    row.handles[0]->Set();
    // The blocked wait for all must not have taken event 0: another waiter still gets it.
    EXPECT_TRUE(row.handles[0]->Wait(1000));
    EXPECT_EQ(result, 1);
    row.handles[1]->Set();
    row.handles[0]->Set();
    all.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(row.Take(), std::vector<bool>({false, false}));
}

// The page build's protocol with many jobs: the dispatcher hands each job to the worker whose
// done event it took, workers signal done, and the final wait for all returns only once every
// worker is idle.
TEST(NamedEvent, PoolProtocolUnderLoad)
{
    constexpr int kWorkers = 8;
    constexpr int kJobs = 400;
    EventRow start("S", std::vector<bool>(kWorkers, false));
    // Done events start signalled, so every worker counts as idle before the first job.
    EventRow done("E", std::vector<bool>(kWorkers, true));
    std::atomic<bool> busy[kWorkers] = {};
    // A plain `int` written by the dispatcher before `Set` and read by the worker after its
    // `Wait`. The event is what orders the two.
    int jobOf[kWorkers] = {};
    std::atomic<int> handled[kJobs] = {};
    std::atomic<bool> stop {false};
    std::atomic<bool> protocolBroken {false};

    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.emplace_back([&, i] {
            for (;;) {
                start.handles[i]->Wait();
                if (stop)
                    return;
                if (!busy[i])
                    protocolBroken = true;
                ++handled[jobOf[i]]; // job field handed over through the start event
                if (jobOf[i] % 7 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                // `busy` is cleared before done is set, so the dispatcher's
                // `EXPECT_FALSE(busy[k])` holds when it takes that done event.
                busy[i] = false;
                done.handles[i]->Set();
            }
        });
    }
    for (int job = 0; job < kJobs; ++job) {
        // No timeout: this blocks until some worker's done event is signalled, and takes that one
        // only.
        const int k = TNamedEvent::WaitForAny(done.handles);
        ASSERT_GE(k, 0);
        EXPECT_FALSE(busy[k]);
        busy[k] = true;
        jobOf[k] = job;
        start.handles[k]->Set();
    }
    // Returns once every worker has signalled done, taking all eight signals.
    EXPECT_EQ(TNamedEvent::WaitForAll(done.handles), 0);
    for (auto& b : busy)
        EXPECT_FALSE(b);
    // `stop` is set before each start event, so a woken worker returns instead of handling a job.
    stop = true;
    for (int i = 0; i < kWorkers; ++i) {
        start.handles[i]->Set();
        workers[i].join();
    }
    EXPECT_FALSE(protocolBroken);
    for (auto& h : handled)
        EXPECT_EQ(h, 1);
}

TEST(NamedEvent, WorkerEventNames)
{
    // The pid in uppercase hex, padded to 8 digits: pid 4660 gives "00001234".
    const QString pid = QString::number(getpid(), 16).toUpper().rightJustified(8, '0');
    EXPECT_EQ(WorkerEventName('S', 0), "S" + pid + "_0");
    EXPECT_EQ(WorkerEventName('E', 63), "E" + pid + "_63");
    EXPECT_TRUE(QRegularExpression("^S[0-9A-F]{8}_12$").match(WorkerEventName('S', 12)).hasMatch());
}
