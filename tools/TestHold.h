#pragma once
// For the tests that kill a tool part way through a file: with KORVA_TOOL_HOLD set, the first
// new file made beside a target stops the process (SIGSTOP) at the first step of its write that
// finds bytes in it (told by its inode, as its descriptor's number may be reused), before it
// takes the target's place. Without the variable nothing is installed.
#include "platform/OutputTarget.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>

namespace korva {

inline void InstallTestHold()
{
    if (std::getenv("KORVA_TOOL_HOLD") == nullptr)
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
