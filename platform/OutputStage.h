#pragma once
// What the writers share, each rule in one place: the temporary folder, whether /proc reaches
// the process's own descriptors, the one loop that writes bytes whole, and the stage: a file on
// disk without a name where content waits until it goes to its target.
#include "platform/OutputTarget.h"
#include "platform/OutputWalk.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace korva {

// The temporary folder: the folder TMPDIR names when it names one, else /tmp, held open (an
// invalid descriptor with errno set when neither can be opened); name gets the name it was
// opened by.
TDescriptor TemporaryFolder(QByteArray* name = nullptr);

// Whether the process's descriptors can be reached by name under /proc now (a chroot or a
// container may have no /proc). Nothing that keeps a rule may depend on it.
bool ProcFdReachable();

// Writes all of data to fd, at its position or, when at is 0 or more, at that offset; signals of
// a pipe nobody reads or of the file size limit come back as errors. With a step, each write is
// one the tests may make fail (TOutputFile::SetFaultHook). 0, or the error of the write that
// failed; written, when given, counts the bytes that reached fd.
int WriteAll(int fd, const char* data, qint64 size, std::optional<TOutputFile::Step> step = std::nullopt, off_t at = -1,
    qint64* written = nullptr);

// A file without a name for content that waits (open for reading and writing): in the given
// folder where it takes one, else in the temporary folder. inTemp tells which; an invalid
// descriptor when neither takes one, failure then holding why, from the call that failed.
TDescriptor CreateStage(int folder, bool& inTemp, OutputFailure& failure);

// Why a write into the stage failed, naming the temporary folder when the stage is there.
QString StageFailure(int error, bool inTemp);

} // namespace korva
