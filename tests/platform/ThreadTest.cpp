/*
 * Exercises TThread worker threads from the user-interface thread: handing calls over with
 * Synchronize, starting suspended, the Terminate flag, WaitFor from the UI thread and from another
 * thread, and FreeOnTerminate with its OnTerminate handler. Each test subclass overrides Execute
 * and records what it saw in fields. The test reads those fields only after WaitFor, then deletes
 * the thread, except for the one that frees itself.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <stdexcept>

using namespace korva;

namespace {

// Synchronizes `count` times, each call adding one to a counter on the user-interface thread.
class SyncCounter : public TThread {
public:
    // createSuspended goes straight to TThread; count is how many Synchronize calls Execute makes.
    SyncCounter(bool createSuspended, int count)
        : TThread(createSuspended)
        , count_(count)
    {
    }
    int uiCalls = 0; // touched on the user-interface thread only
    bool allOnUi = true; // same
    // Atomic because CreatedSuspendedRunsOnlyAfterStart reads it while the thread object may still
    // be running.
    std::atomic<bool> ran {false};

protected:
    void Execute() override
    {
        ran = true;
        for (int i = 0; i < count_; ++i) {
            Synchronize([this] {
                // Stays true only if every one of the count_ calls ran where IsUiThread held.
                allOnUi = allOnUi && IsUiThread();
                ++uiCalls;
            });
        }
    }

private:
    int count_;
};

// Counts rounds into a counter owned by the test, which must outlive the thread, until Terminate
// is seen.
class UntilTerminated : public TThread {
public:
    explicit UntilTerminated(std::atomic<int>* loops)
        : TThread(false)
        , loops_(loops)
    {
    }

protected:
    void Execute() override
    {
        while (!Terminated()) {
            ++*loops_;
            WakeUiWaiters();
            // The 1 ms pause keeps the loop from spinning; loops grows about once per millisecond.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    std::atomic<int>* loops_;
};

// Frees itself; reports its termination handler's thread and its destruction.
class SelfFreeing : public TThread {
public:
    // handlerOnUi and freed point to the test's own bools. FreeOnTerminate means the test never
    // deletes this object.
    SelfFreeing(bool* handlerOnUi, bool* freed, bool throwInExecute)
        : TThread(false)
        , freed_(freed)
        , throw_(throwInExecute)
    {
        FreeOnTerminate = true;
        // Records true only if the handler runs on the UI thread, is passed this object, and
        // Finished already holds.
        OnTerminate
            = [this, handlerOnUi](TThread* sender) { *handlerOnUi = IsUiThread() && sender == this && Finished(); };
    }
    // Setting this flag is the test's only sign that the object is gone, since its pointer dangles
    // afterwards.
    ~SelfFreeing() override { *freed_ = true; }

protected:
    void Execute() override
    {
        // The throwing run checks that an exception from Execute still leads to the handler and
        // the self-deletion.
        if (throw_)
            throw std::runtime_error("fails");
    }

private:
    bool* freed_;
    bool throw_;
};

class Rethrow : public TThread {
public:
    Rethrow()
        : TThread(false)
    {
    }
    std::atomic<bool> caught {false};

protected:
    void Execute() override
    {
        try {
            // The exception is thrown on the UI thread; the test expects it to be caught here, on
            // the worker.
            Synchronize([] { throw std::runtime_error("on the UI thread"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    }
};

} // namespace

TEST(Thread, ManySynchronizeCallsWhileTheUiThreadWaitsInItsEventLoop)
{
    // Several threads at once, so the hand-off is exercised under contention too.
    constexpr int kThreads = 4;
    constexpr int kCalls = 500;
    SyncCounter* threads[kThreads];
    for (auto*& t : threads)
        t = NewThread<SyncCounter>(false, kCalls);
    for (auto* t : threads) {
        // The workers' Synchronize calls need the UI thread, so uiCalls reaches kCalls only if
        // this wait lets them through.
        t->WaitFor();
        EXPECT_TRUE(t->Finished());
        EXPECT_EQ(t->uiCalls, kCalls);
        EXPECT_TRUE(t->allOnUi);
        delete t;
    }
}

TEST(Thread, SynchronizeOnTheUiThreadRunsAtOnce)
{
    bool ran = false;
    // Called on the UI thread itself, so the lambda has run by the time Synchronize returns.
    TThread::Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(Thread, SynchronizeRethrowsOnTheCallingThread)
{
    auto* t = NewThread<Rethrow>();
    t->WaitFor();
    EXPECT_TRUE(t->caught);
    // The exception was caught inside Execute, so the thread records no fatal exception.
    EXPECT_FALSE(t->FatalException());
    delete t;
}

TEST(Thread, CreatedSuspendedRunsOnlyAfterStart)
{
    auto* t = NewThread<SyncCounter>(true, 1);
    // 20 ms gives a wrongly started thread time to set ran.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(t->ran);
    t->Start();
    t->WaitFor();
    EXPECT_TRUE(t->ran);
    EXPECT_EQ(t->uiCalls, 1);
    delete t;
}

TEST(Thread, TerminateIsSeenByExecute)
{
    std::atomic<int> loops {0};
    auto* t = NewThread<UntilTerminated>(&loops);
    // Waiting for three rounds makes sure Execute is inside its loop before Terminate.
    WaitInEventLoop([&] { return loops > 2; });
    EXPECT_FALSE(t->Terminated());
    t->Terminate();
    // The flag reads true at once, before the worker ends.
    EXPECT_TRUE(t->Terminated());
    t->WaitFor();
    EXPECT_TRUE(t->Finished());
    delete t;
}

TEST(Thread, WaitForFromAnotherThreadWaitsWithoutTheEventLoop)
{
    std::atomic<int> loops {0};
    auto* t = NewThread<UntilTerminated>(&loops);
    std::thread waiter([t] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        t->Terminate();
        t->WaitFor();
    });
    waiter.join(); // the worker never Synchronizes, so blocking here is allowed
    EXPECT_TRUE(t->Finished());
    delete t;
}

TEST(Thread, FreeOnTerminateRunsTheHandlerOnTheUiThreadThenFrees)
{
    for (bool throwInExecute : {false, true}) {
        SCOPED_TRACE(throwInExecute);
        bool handlerOnUi = false;
        bool freed = false;
        auto* t = NewThread<SelfFreeing>(&handlerOnUi, &freed, throwInExecute);
        EXPECT_THROW(t->WaitFor(), std::logic_error); // it may be gone once it ends
        // t may already be deleted, so the event loop runs until the destructor sets freed, and t
        // is not touched again.
        WaitInEventLoop([&] { return freed; });
        EXPECT_TRUE(handlerOnUi);
        EXPECT_TRUE(freed);
    }
}
