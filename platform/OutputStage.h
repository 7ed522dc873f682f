#pragma once
// What the writers share, each rule in one place: the temporary folder, the one way a new file
// is made in a folder, the one loop that writes bytes whole, and the stage: a file on disk
// without a name where content waits until it goes to its target.
#include "platform/OutputTarget.h"
#include "platform/OutputWalk.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace korva {

// The temporary folder: the folder TMPDIR names when it names one, else /tmp, held open (an
// invalid descriptor with errno set when neither can be opened); name gets the name it was
// opened by. After HoldTemporaryFolder, a new descriptor of the folder held.
TDescriptor TemporaryFolder(QByteArray* name = nullptr);

// Called once at the start of a program: the temporary folder as it stands now (a relative
// TMPDIR taken from the current folder) is held open for the rest of the process, so that a
// change of the current folder, or of TMPDIR, leaves it where it was. Its name is made
// absolute for messages.
void HoldTemporaryFolder();

// How a new file made by CreateNewFile is named.
enum class NewFileName {
    NamelessOnly, // never: made without a name, or not at all
    NamelessOrRemoved, // never needed: without a name where the folder makes such files, else
                       // under a new name taken away as soon as the file is open
    Later, // given one later (NameNewFile): without a name only where it can then be given one,
           // else under a new name it keeps
    Kept, // under a new name it keeps while it is used
};

// Makes a new file in folder, open for reading and writing, with mode (less the umask): every
// file the writers and tools make beside a target or in the temporary folder is made here.
// Whether the system makes a file without a name there, and can give it one later, is found by
// trying, never guessed. A new name is stem and six letters, made so that no link or file
// already there can stand in for it; name, when given, receives it (empty for a file without
// one). An invalid descriptor, errno set by the call that failed, when no file can be made.
TDescriptor CreateNewFile(
    int folder, NewFileName naming, const QByteArray& stem, mode_t mode, QByteArray* name = nullptr);

// Gives a file CreateNewFile made without a name (NewFileName::Later) a new name in folder, made
// as it makes one, into name: 0 or the error.
int NameNewFile(int fd, int folder, const QByteArray& stem, QByteArray& name);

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
