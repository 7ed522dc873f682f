/*
 * Implements auto-reset events inside the process, all sharing one mutex and one condition
 * variable. Handles opened with the same name share a State found through a registry of weak
 * pointers, so an event lives as long as any handle to it. Every wait checks and resets events
 * inside the condition's predicate, under the global lock, so no other waiter can take an event
 * between the test and the reset.
 */
#include "platform/NamedEvent.h"

#include <QHash>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace korva {

// Shared by every handle opened under the same name.
struct TNamedEvent::State {
    bool signalled = false; // guarded by eventMutex
};

namespace {

// One lock and one condition for every event: a wait for all needs to see and reset several
// events in one step, and the pools are small (at most 64 workers).
std::mutex eventMutex;
std::condition_variable eventChanged;
// The weak pointers keep no event alive: once its last handle is gone, lock() yields null and the
// name makes a fresh event.
QHash<QString, std::weak_ptr<TNamedEvent::State>> namedEvents; // guarded by eventMutex

// Waits until ready() holds, under `lock`; false on timeout.
template <class Ready> bool WaitUntil(std::unique_lock<std::mutex>& lock, int timeoutMs, Ready ready)
{
    // Any negative timeout waits without a limit.
    if (timeoutMs < 0) {
        eventChanged.wait(lock, ready);
        return true;
    }
    // wait_for with a predicate returns the predicate's final result, so an event taken at the
    // timeout still counts.
    return eventChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

bool ValidWaitList(std::span<TNamedEvent* const> events)
{
    return !events.empty() && events.size() <= static_cast<size_t>(MaximumWaitObjects)
        && std::find(events.begin(), events.end(), nullptr) == events.end();
}

} // namespace

TNamedEvent::TNamedEvent(const QString& name, bool initialState)
    : name_(name)
{
    std::lock_guard<std::mutex> lock(eventMutex);
    // A missing name gives an empty weak pointer, which locks to null.
    if (!name.isEmpty())
        state_ = namedEvents.value(name).lock();
    if (state_)
        return;
    state_ = std::make_shared<State>();
    state_->signalled = initialState;
    if (!name.isEmpty())
        namedEvents.insert(name, state_);
}

TNamedEvent::~TNamedEvent()
{
    std::lock_guard<std::mutex> lock(eventMutex);
    // The count is read under eventMutex, the same lock the constructor uses to copy state_. A
    // handle cannot join between this check and the removal.
    const bool last = state_.use_count() == 1;
    state_.reset();
    if (last && !name_.isEmpty())
        namedEvents.remove(name_);
}

void TNamedEvent::Set()
{
    std::lock_guard<std::mutex> lock(eventMutex);
    state_->signalled = true;
    // The condition serves every event, so all waiters are woken and each one rechecks its own
    // predicate.
    eventChanged.notify_all();
}

bool TNamedEvent::Wait(int timeoutMs)
{
    // A one-element WaitForAny, where index 0 means this event was taken.
    TNamedEvent* self = this;
    return WaitForAny({&self, 1}, timeoutMs) == 0;
}

int TNamedEvent::WaitForAny(std::span<TNamedEvent* const> events, int timeoutMs)
{
    if (!ValidWaitList(events))
        return WaitFailed;
    int index = WaitTimedOut;
    // The predicate both tests and consumes. With events 1 and 3 signalled, it resets 1 and
    // returns true, while 3 stays signalled.
    auto takeLowest = [&] {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->state_->signalled) {
                events[i]->state_->signalled = false;
                index = static_cast<int>(i);
                return true;
            }
        }
        return false;
    };
    std::unique_lock<std::mutex> lock(eventMutex);
    // The result is unused because `index` stays WaitTimedOut unless the predicate took an event.
    WaitUntil(lock, timeoutMs, takeLowest);
    return index;
}

int TNamedEvent::WaitForAll(std::span<TNamedEvent* const> events, int timeoutMs)
{
    if (!ValidWaitList(events))
        return WaitFailed;
    // The same event twice cannot be taken twice in one step.
    for (size_t i = 0; i < events.size(); ++i)
        for (size_t j = i + 1; j < events.size(); ++j)
            if (events[i]->state_ == events[j]->state_)
                return WaitFailed;
    // This predicate only tests. The resets happen after the wait, once all events are signalled
    // under the same lock.
    auto allSignalled = [&] {
        return std::all_of(events.begin(), events.end(), [](TNamedEvent* e) { return e->state_->signalled; });
    };
    std::unique_lock<std::mutex> lock(eventMutex);
    if (!WaitUntil(lock, timeoutMs, allSignalled))
        return WaitTimedOut;
    for (TNamedEvent* e : events)
        e->state_->signalled = false;
    return 0;
}

QString WorkerEventName(QChar kind, int worker)
{
    // Example: kind 'E', process id 6700 (0x1A2C) and worker 12 give "E00001A2C_12".
    return QString(kind) + QStringLiteral("%1").arg(static_cast<uint>(getpid()), 8, 16, QChar('0')).toUpper()
        + QLatin1Char('_') + QString::number(worker);
}

} // namespace korva
