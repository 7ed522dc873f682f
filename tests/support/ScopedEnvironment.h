#pragma once
// Test helpers that change the process environment for one scope and put it back afterwards.
#include <QByteArray>
#include <QTemporaryDir>

#include <functional>

namespace korva {

// Sets an environment variable for the lifetime of the object, then restores it (or removes it
// when it was not set).
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const QByteArray& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const char* name_;
    QByteArray saved_;
    bool wasSet_;
};

// A fresh, empty settings folder (XDG_CONFIG_HOME) for one scope, so tests never read or write
// the user's own settings.
class ScopedConfigHome {
public:
    ScopedConfigHome();
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    ScopedEnvironmentVariable variable_;
};

// The unprivileged user tests switch to when they run as root: permissions bind it.
inline constexpr unsigned kUnprivilegedId = 65534; // nobody / nogroup

// Runs fn in a forked child that has dropped to the unprivileged user and group, and answers
// whether fn returned true there. Only async-signal-safe work and plain file calls belong in fn:
// the child has the parent's threads' memory but not the threads.
bool RunAsUnprivilegedUser(const std::function<bool()>& fn);

} // namespace korva
