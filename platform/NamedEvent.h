#pragma once
// Named auto-reset events within the process, as the page build uses them: a set event stays
// signalled until one wait takes it. Opening a name that is open already gives a handle to the
// same event (its initial state is then ignored); the event goes when its last handle closes.
#include <QString>

#include <memory>
#include <span>

namespace korva {

// Timeout meaning "no time limit".
inline constexpr int WaitInfinite = -1;
// Results of the waits besides an index.
inline constexpr int WaitTimedOut = -1;
inline constexpr int WaitFailed = -2;
// The most events one wait accepts.
inline constexpr int MaximumWaitObjects = 64;

class TNamedEvent {
public:
    // Opens the event `name` (an empty name makes an unnamed one), creating it with the given
    // state when it does not exist.
    TNamedEvent(const QString& name, bool initialState);
    ~TNamedEvent(); // closes the handle
    TNamedEvent(const TNamedEvent&) = delete;
    TNamedEvent& operator=(const TNamedEvent&) = delete;

    void Set();
    // Waits until signalled and resets it: true, or false on timeout (milliseconds).
    bool Wait(int timeoutMs = WaitInfinite);

    // Waits until at least one is signalled; resets only the lowest-numbered signalled one and
    // returns its index. WaitTimedOut on timeout; WaitFailed for no events, a null entry or
    // more than MaximumWaitObjects.
    static int WaitForAny(std::span<TNamedEvent* const> events, int timeoutMs = WaitInfinite);
    // Waits until all are signalled at the same moment and then resets them all at once
    // (none is taken while others are still unsignalled): 0, WaitTimedOut, or WaitFailed for
    // no events, a null or repeated entry or more than MaximumWaitObjects.
    static int WaitForAll(std::span<TNamedEvent* const> events, int timeoutMs = WaitInfinite);

    struct State;

private:
    std::shared_ptr<State> state_;
    QString name_;
};

// Name of a page-build event: kind ('S' start, 'E' done) + the process id as eight upper-case
// hexadecimal digits + "_" + the worker number in decimal, e.g. "S00001A2C_3".
QString WorkerEventName(QChar kind, int worker);

} // namespace korva
