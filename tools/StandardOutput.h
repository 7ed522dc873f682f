#pragma once
// What a tool prints on standard output is part of its result: a status of 0 promises that all
// of it arrived.
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korva {

// Flushes standard output: the tool's status when everything printed there was written, else
// `failed` (unless the status already says a failure), with why on standard error.
inline int StandardOutputWritten(const char* tool, int status, int failed)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout))
        return status;
    if (error != 0)
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", tool, std::strerror(error));
    else
        std::fprintf(stderr, "%s: cannot write standard output\n", tool);
    return status != 0 ? status : failed;
}

} // namespace korva
