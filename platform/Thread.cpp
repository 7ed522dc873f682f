#include "platform/Thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <vector>

namespace korva {

namespace {

// Calls handed to the user-interface thread. The queue and the completion of each call are
// guarded by our own mutex, so the hand-off does not depend on Qt's internal locking (which
// ThreadSanitizer cannot see); a plain Qt event only wakes the user-interface thread to run the
// queue. The event is made before the queue is touched and never touched after posting, so
// everything the worker did to it happens before the user-interface thread takes the queue.
std::mutex queueMutex;
std::condition_variable callDone;
std::deque<std::function<void()>> queuedCalls;

void RunQueuedCalls()
{
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            if (queuedCalls.empty())
                return;
            call = std::move(queuedCalls.front());
            queuedCalls.pop_front();
        }
        call();
    }
}

// The local waits of the user-interface thread, innermost last. A wait's condition can only
// change through a call handed to that thread or a wake-up, so it is asked again after each.
struct UiWait {
    const std::function<bool()>* done;
    QEventLoop* loop;
};
std::vector<UiWait> uiWaits;

void CheckUiWaits()
{
    for (const UiWait& wait : uiWaits) {
        if ((*wait.done)())
            wait.loop->quit();
    }
}

// Receives only our wake-up events. It does not look into them: Qt reads the type, and the
// queue's lock orders everything after the poster's work.
class CallReceiver : public QObject {
public:
    using QObject::QObject;

protected:
    void customEvent(QEvent*) override
    {
        RunQueuedCalls();
        CheckUiWaits();
    }
};

// Both set from the QCoreApplication constructor, before any of our threads exists.
std::thread::id uiThreadId;
CallReceiver* receiver = nullptr;

void RecordUiThread()
{
    uiThreadId = std::this_thread::get_id();
    receiver = new CallReceiver(QCoreApplication::instance());
}

void PostToUiThread(std::function<void()> call)
{
    if (QCoreApplication::instance() == nullptr)
        qFatal("A thread needs the application object to reach the user-interface thread");
    auto* wake = new QEvent(QEvent::User);
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        queuedCalls.push_back(std::move(call));
    }
    QCoreApplication::postEvent(receiver, wake);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(RecordUiThread)

bool IsUiThread() { return QCoreApplication::instance() != nullptr && std::this_thread::get_id() == uiThreadId; }

void WaitInEventLoop(const std::function<bool()>& done)
{
    if (done())
        return;
    if (!IsUiThread()) {
        while (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return;
    }
    QEventLoop loop;
    uiWaits.push_back({&done, &loop});
    loop.exec();
    uiWaits.pop_back();
}

void WakeUiWaiters()
{
    if (IsUiThread())
        CheckUiWaits();
    else if (QCoreApplication::instance() != nullptr)
        PostToUiThread([] {});
}

TThread::TThread(bool createSuspended)
    : createSuspended_(createSuspended)
{
    alive_.fetch_add(1, std::memory_order_acq_rel);
}

TThread::~TThread()
{
    bool waitForRun = false;
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        if (thread_.joinable()) {
            if (thread_.get_id() == std::this_thread::get_id())
                thread_.detach(); // deleted from its own Execute or termination path
            else
                waitForRun = true;
        }
    }
    if (waitForRun) {
        Terminate();
        WaitForRun();
    }
    alive_.fetch_sub(1, std::memory_order_acq_rel);
}

void TThread::Start()
{
    std::lock_guard<std::mutex> lock(threadMutex_);
    if (started_)
        return;
    started_ = true;
    thread_ = std::thread(&TThread::Run, this);
}

void TThread::Run()
{
    try {
        Execute();
    } catch (...) {
        fatalException_ = std::current_exception();
    }
    const bool freeIt = FreeOnTerminate.load();
    finished_.store(true, std::memory_order_release);
    if (OnTerminate) {
        try {
            Synchronize([this] { OnTerminate(this); });
        } catch (...) {
            if (!fatalException_)
                fatalException_ = std::current_exception();
        }
    }
    {
        std::lock_guard<std::mutex> lock(finishMutex_);
        done_ = true;
        finishCond_.notify_all();
    }
    WakeUiWaiters();
    // Nothing below may touch the object: a waiter may delete it as soon as done_ is set.
    if (freeIt)
        PostToUiThread([self = this] { delete self; });
}

void TThread::WaitFor()
{
    // Such a thread may be gone by the time the wait would look at it again.
    if (FreeOnTerminate)
        throw std::logic_error("WaitFor on a thread that frees itself");
    WaitForRun();
}

void TThread::WaitForRun()
{
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        if (!started_ || (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()))
            return;
    }
    if (IsUiThread()) {
        WaitInEventLoop([this] {
            std::lock_guard<std::mutex> lock(finishMutex_);
            return done_;
        });
    } else {
        std::unique_lock<std::mutex> lock(finishMutex_);
        finishCond_.wait(lock, [this] { return done_; });
    }
    std::lock_guard<std::mutex> lock(threadMutex_);
    if (thread_.joinable())
        thread_.join();
}

void TThread::Synchronize(const std::function<void()>& fn)
{
    if (IsUiThread()) {
        fn();
        return;
    }
    bool done = false;
    std::exception_ptr error;
    PostToUiThread([&] {
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(queueMutex);
        done = true;
        callDone.notify_all();
    });
    std::unique_lock<std::mutex> lock(queueMutex);
    callDone.wait(lock, [&] { return done; });
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
}

} // namespace korva
