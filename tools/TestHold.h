#pragma once
// For the tests that act on a tool at a known step of its run: with KORVA_TOOL_HOLD set to a
// step's word, the tool stops itself (SIGSTOP) there, and a test does what it wants and lets it go
// on (SIGCONT) or kills it. "written": the first new file made beside a target, at the first step
// of its write that finds bytes in it (told by its inode, as its descriptor's number may be
// reused), before it takes the target's place. "compared": once every file of the run has been
// compared, before the first is made. Without the variable nothing happens.
#include "platform/OutputTarget.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace korva {

// Stops the tool where the test asked for step.
inline void HoldForTest(const char* step)
{
    const char* asked = std::getenv("KORVA_TOOL_HOLD");
    if (asked != nullptr && std::strcmp(asked, step) == 0)
        ::raise(SIGSTOP);
}

inline void InstallTestHold()
{
    const char* asked = std::getenv("KORVA_TOOL_HOLD");
    if (asked == nullptr || std::strcmp(asked, "written") != 0)
        return;
    static int held = -1;
    static struct stat made { };
    TOutputFile::SetCreatedHook([](int fd) {
        if (held == -1 && ::fstat(fd, &made) == 0)
            held = fd;
    });
    TOutputFile::SetFaultHook([](TOutputFile::Step, qint64&) {
        struct stat now { };
        if (held >= 0 && ::fstat(held, &now) == 0 && now.st_ino == made.st_ino && now.st_dev == made.st_dev
            && now.st_size > 0) {
            held = -2;
            ::raise(SIGSTOP);
        }
        return 0;
    });
}

} // namespace korva
