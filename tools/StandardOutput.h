#pragma once
// What a tool prints on standard output is part of its result: a status of 0 promises that all
// of it arrived. A file the tool writes onto standard output holds that file alone: the tool's
// own lines then go to standard error.
#include "platform/OutputWalk.h"

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korva {

namespace standard_output_detail {
struct State {
    bool closed = false; // descriptor 1 was closed when the tool started
    int error = 0; // the first reason a write of the tool's lines failed
    FILE* lines = stdout;
};
inline State& Get()
{
    static State state;
    return state;
}
} // namespace standard_output_detail

// To be called first in main. A standard descriptor closed by the caller is held by a
// placeholder, so that no file the tool opens later takes its number and gets lines meant for
// it; the placeholder is open the wrong way round, so that use of it fails as on a closed one.
inline void HoldStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            standard_output_detail::Get().closed = true;
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

// Whether standard output was closed when the tool started.
inline bool StandardOutputClosed() { return standard_output_detail::Get().closed; }

// Where the tool prints its own lines: standard output, or standard error once a file it
// writes is standard output.
inline FILE* ToolLines() { return standard_output_detail::Get().lines; }

// Notes the first reason a write of the tool's lines on standard output failed, while errno
// still holds it.
inline void NoteToolLinesWritten(FILE* stream)
{
    auto& state = standard_output_detail::Get();
    if (stream == stdout && std::ferror(stdout) && state.error == 0)
        state.error = errno;
}

// One line of the tool's own.
inline void WriteToolLine(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    NoteToolLinesWritten(stream);
}

// Brings what the tool printed so far out of the buffers, so that it comes before whatever the
// tool then writes into a descriptor that shares the file; false when standard output failed.
inline bool FlushToolLines()
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    NoteToolLinesWritten(stdout);
    std::fflush(stderr);
    return flushed && !std::ferror(stdout);
}

// Sends the tool's lines to standard error from now on: a file the tool writes is standard output.
inline void SendToolLinesToErrors() { standard_output_detail::Get().lines = stderr; }

// Flushes standard output: the tool's status when everything printed there was written, else
// `failed` (unless the status already says a failure), with why on standard error.
inline int StandardOutputWritten(const char* tool, int status, int failed)
{
    const bool flushed = FlushToolLines();
    if (flushed)
        return status;
    const int error = standard_output_detail::Get().error;
    if (StandardOutputClosed())
        std::fprintf(stderr, "%s: cannot write standard output: it is closed\n", tool);
    else if (error != 0)
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", tool, std::strerror(error));
    else
        std::fprintf(stderr, "%s: cannot write standard output\n", tool);
    return status != 0 ? status : failed;
}

} // namespace korva
