/*
 * Keeps environment changes to one scope and runs checks in a forked child that has dropped to the
 * unprivileged user.
 */
#include "support/ScopedEnvironment.h"

#include <QtGlobal>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korva {

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const QByteArray& value)
    : name_(name)
    , saved_(qgetenv(name))
    , wasSet_(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (wasSet_)
        qputenv(name_, saved_);
    else
        qunsetenv(name_);
}

ScopedConfigHome::ScopedConfigHome()
    : variable_("XDG_CONFIG_HOME", dir_.path().toLocal8Bit())
{
}

bool RunAsUnprivilegedUser(const std::function<bool()>& fn)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const gid_t group = kUnprivilegedId;
        // Supplementary groups and the group go first, because after setuid the child no longer
        // has the right to change them; geteuid confirms the drop took.
        const bool dropped = setgroups(1, &group) == 0 && setgid(kUnprivilegedId) == 0 && setuid(kUnprivilegedId) == 0
            && geteuid() == kUnprivilegedId;
        // _exit skips the parent's exit handlers and buffered output in the child.
        _exit(dropped && fn() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    // A child killed by a signal counts as failure, like a nonzero exit.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace korva
