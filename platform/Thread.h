#pragma once
// A worker thread in the manner of the program's thread class: it runs its virtual Execute
// once, can be asked to stop, can run a call on the user-interface (main Qt) thread and wait for
// it, can free itself when it ends, and runs its termination handler on the user-interface
// thread after Execute has returned.
//
// A C++ object is not complete until its most derived constructor has finished, so a thread
// cannot start from the base constructor. Create threads with NewThread<T>(args...), which
// constructs the object and then starts it unless it was created suspended.
//
// The user-interface thread must never block on a thread that may call Synchronize: it waits
// with WaitFor (which runs a local event loop when called there) or WaitInEventLoop.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace korva {

class TThread;

using TThreadNotifyEvent = std::function<void(TThread* sender)>;

// True on the thread that constructed the QCoreApplication.
bool IsUiThread();

// Runs a local event loop on the user-interface thread until done() answers true. done() is
// asked on the user-interface thread: at once, after every call handed to that thread
// (Synchronize, a thread's termination handler, a self-freeing thread's deletion) and after
// every WakeUiWaiters. Whoever changes what a wait looks at in any other way calls
// WakeUiWaiters. Off the user-interface thread it asks every few milliseconds.
void WaitInEventLoop(const std::function<bool()>& done);
// Has the user-interface thread's waits look at their conditions again; from any thread.
void WakeUiWaiters();

class TThread {
public:
    explicit TThread(bool createSuspended);
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    // Deleting a thread that still runs asks it to stop and waits for it. That wait happens after
    // the derived class's members are gone, so owners of a running thread call WaitFor first.
    virtual ~TThread();

    // Starts a thread that was created suspended; does nothing when it was started already.
    void Start();
    bool CreatedSuspended() const { return createSuspended_; }

    void Terminate() { terminated_.store(true, std::memory_order_release); }
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

    // Waits until Execute has returned and the termination handler has run. On the
    // user-interface thread the wait runs a local event loop. Throws std::logic_error for a
    // thread that frees itself.
    void WaitFor();

    bool Finished() const { return finished_.load(std::memory_order_acquire); }

    // How many thread objects exist. A self-freeing thread counts until its deletion, which runs
    // on the user-interface thread after its termination handler; waits that must outlast it
    // wait for this.
    static int Alive() { return alive_.load(std::memory_order_acquire); }

    // An exception that escaped Execute, else null.
    std::exception_ptr FatalException() const { return fatalException_; }

    // Runs fn on the user-interface thread and waits until it has run (at once when already
    // there). An exception thrown by fn is thrown again here.
    static void Synchronize(const std::function<void()>& fn);

    // Whether the object deletes itself (on the user-interface thread) after its termination
    // handler has run.
    std::atomic<bool> FreeOnTerminate {false};
    // Runs on the user-interface thread after Execute has returned. Set it before the thread
    // starts (in the constructor).
    TThreadNotifyEvent OnTerminate;

protected:
    virtual void Execute() = 0;

private:
    void Run();
    void WaitForRun();

    std::thread thread_;
    std::atomic<bool> terminated_ {false};
    std::atomic<bool> finished_ {false};
    std::exception_ptr fatalException_;
    std::mutex finishMutex_;
    std::condition_variable finishCond_;
    bool done_ = false; // Run has nothing left to do; guarded by finishMutex_
    std::mutex threadMutex_; // guards thread_ and started_
    const bool createSuspended_;
    bool started_ = false;
    static inline std::atomic<int> alive_ {0};
};

// Creates a thread object and starts it, unless it was created suspended (the first constructor
// argument of the program's thread classes).
template <class T, class... Args> T* NewThread(Args&&... args)
{
    T* thread = new T(std::forward<Args>(args)...);
    if (!thread->CreatedSuspended())
        thread->Start();
    return thread;
}

} // namespace korva
