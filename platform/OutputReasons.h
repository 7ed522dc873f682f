#pragma once
// Why an output name is refused or a write failed, and every message text about it. A failure
// is recorded where the call failed, with that call's error and, when the error alone would
// mislead, the reason that call knows; the text is made from that record, never guessed later.
#include <QString>

namespace korva {

struct OutputTarget {
    enum Kind {
        NewFile, // nothing there yet: a new file is made under the name
        RegularFile, // an existing regular file, replaced (through a link: the link's file)
        CharDevice, // a character device named directly: written as the bytes come
        Descriptor, // a descriptor the process was given, named as /dev/stdout or /dev/fd/N
        Refused, // anything else: FIFO, socket, folder, block device, a link not to be followed
    };
    // Why a name is refused.
    enum Reason {
        None,
        BadName, // empty, or ending in a folder
        NoFolder, // a folder on the way is missing, is no folder or may not be entered
        PlantedLink, // a link another user made in a shared sticky folder, or below one
        ForeignLink, // a link to a file of another user
        DanglingLink, // a link to nothing
        TooManyLinks,
        Folder,
        Fifo,
        Socket,
        Device, // a block device, or a device through a link or where a writer takes none
        ReadOnly, // a file the user may not write
        NotOpen, // a descriptor's name, the descriptor not open (as the program was given it)
        NotWritable, // a descriptor's name, the descriptor not open for writing
        NotGiven, // a descriptor's name, the number now one the program opened itself
        SystemError, // the system's own error (error): a name too long, no descriptor left ...
        SharedForeignFile, // another user's file in a shared sticky folder
        Immutable, // a file marked as never to be changed
        Replaced, // a link now where an earlier walk of the name found none
    };
    Kind kind = Refused;
    Reason reason = None;
    // The system's error behind the reason, 0 when none.
    int error = 0;
    // Where the bytes go: the name, or the user's own file a link leads to.
    QString path;
};

// A write that failed: the error of the call that failed and, where that call knows better than
// its error, the reason in words; incomplete when a file written in place could not get its old
// content back.
struct OutputFailure {
    int error = 0;
    QString why;
    bool incomplete = false;

    bool Failed() const { return error != 0 || !why.isEmpty(); }
};

// The system's text for an error, as the end of a sentence ("no space left on device").
QString ErrorText(int error);
// Why a write failed, from its error ("the disk is full").
QString WriteErrorText(int error);
// The text of a failure, as the end of a sentence; empty when nothing failed.
QString FailureText(const OutputFailure& failure);

// Why a name is refused, as the end of a sentence ("it is read-only").
QString RefusalText(OutputTarget::Reason reason);
QString RefusalText(const OutputTarget& target);

// The message followed by why: "message: why." (a full stop ending the message goes); the
// message alone when why is empty.
QString WithReason(const QString& message, const QString& why);

// "Cannot write the file "path": why."
QString CannotWriteFileMessage(const QString& path, const QString& why);

// The message of a print job whose file cannot be written, with why when known.
QString CannotPrintToFileMessage(const QString& path, const QString& why = QString());

} // namespace korva
