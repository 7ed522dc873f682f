#pragma once
// Every file the program writes for the user goes through here, and deciding where the bytes go
// and opening that place are one step. The target's folder is opened once and the name is looked
// at inside that folder without following it; the new content goes into a file made in that same
// folder (never an existing name, never through a link) and is renamed over the name only when
// complete, so that a name swapped for a link between the look and the write is replaced, not
// followed. A name handed in by the user can be an existing FIFO (whose open waits for a reader
// for ever), a device node or a link planted by someone else:
// - a FIFO, socket, folder or block device is refused;
// - the name is walked one part at a time without following anything, and every link met, in
//   the folders on the way as well as the last part, is followed only under one rule: in a
//   sticky folder that everyone may write to, a link of the user's own or of the folder's
//   owner; anywhere below such a folder, only a link of the user's own or of root (what
//   another user made there is theirs to point anywhere); elsewhere any link. Climbing back
//   above the shared folder ("..", or a link from the root) leaves it behind. The last part
//   leads through a link only to an existing regular file of the user's own, which is then
//   replaced in its own folder;
// - a file the user may not write (the user's own read-only file too) is refused;
// - a character device named directly (/dev/null) is written, not replaced, where a writer
//   allows it;
// - /dev/stdout, /dev/stderr, /dev/stdin, /dev/fd/N and /proc/self/fd/N name the descriptor the
//   process was given: it is written, never opened again or replaced, when it is open for
//   writing (the program's own descriptors, its files and Qt's, are not the user's to name).
// A replaced file keeps its permissions and its group where the user may give the new file that
// group; where not, the group and others keep only the rights both had. Its owner, extended
// attributes and other hard links are those of a new file. Where the folder takes no new file,
// or its sticky bit lets only the file's owner replace it, but the file itself may be written,
// it is written in place instead, keeping all of that.
// Nothing reaches a file written in place, a device or a descriptor before Commit: the new
// content is kept in memory until then and only then copied there. A file written in place
// whose copy fails gets its old content back from a copy kept in memory (when the file can be
// read).
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

#include <signal.h>

namespace korva {

struct OutputTarget {
    enum Kind {
        NewFile, // nothing there yet: a new file is made under the name
        RegularFile, // an existing regular file, replaced (through a link: the link's file)
        CharDevice, // a character device named directly: written in place
        Descriptor, // a descriptor the process holds, named as /dev/stdout or /dev/fd/N: written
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
        NotOpen, // a descriptor's name, the descriptor not open
        NotWritable, // a descriptor's name, the descriptor not open for writing
        NotGiven, // a descriptor's name, the descriptor one the program opened itself
        SystemError, // the system's own error (error): a name too long, no descriptor left ...
    };
    Kind kind = Refused;
    Reason reason = None;
    // The system's error behind the reason, 0 when none.
    int error = 0;
    // Where the bytes go: the name, or the user's own file a link leads to.
    QString path;
};

// What writing to path would meet, decided as TOutputFile::Open decides it, without opening
// anything there; nothing that could block.
OutputTarget ExamineOutputTarget(const QString& path);

// Makes the folder at path and the folders above it that are missing, walking the name as the
// files written there will be walked (the same link rule), so that no folder is made where a
// file could not be; false with why when a part is refused or cannot be made.
bool MakeOutputFolder(const QString& path, QString& why);

// The message of a print job whose file cannot be written, with why when known.
QString CannotPrintToFileMessage(const QString& path, const QString& why = QString());

// Why a name is refused, as the end of a sentence ("it is read-only").
QString RefusalText(OutputTarget::Reason reason);
QString RefusalText(const OutputTarget& target);

// The message followed by why: "message: why." (a full stop ending the message goes); the
// message alone when why is empty.
QString WithReason(const QString& message, const QString& why);

// "Cannot write the file "path": why."
QString CannotWriteFileMessage(const QString& path, const QString& why);

// Holds SIGPIPE and SIGXFSZ off the calling thread for its lifetime, so that a write into a pipe
// nobody reads or past the file size limit fails with its error instead of ending the program.
class TQuietWrites {
public:
    TQuietWrites();
    ~TQuietWrites();
    TQuietWrites(const TQuietWrites&) = delete;
    TQuietWrites& operator=(const TQuietWrites&) = delete;

private:
    sigset_t saved_;
    sigset_t pendingBefore_;
};

// A file being written for the user. Open decides and opens in one step; what is written goes
// into a file of its own beside the target (one without a name while the system allows it, so
// that a killed program leaves nothing behind) and Commit syncs it and renames it over the
// target. A file written in place, a device or a descriptor gets the content, kept in memory
// until then, at Commit. Until Commit the old file stays as it was; Cancel, or destruction
// without Commit, drops the new content.
class TOutputFile {
public:
    enum class Devices { WriteInPlace, Refuse };
    // The steps of a write, for tests that make one fail.
    enum class Step {
        Create, // making the new file beside the target
        Write, // each write into the new file (or into memory)
        Sync, // bringing the new content to the disk
        Rename, // putting the new file in the target's place
        Copy, // each write of the content into a file written in place, a device or a descriptor
    };
    explicit TOutputFile(const QString& path, Devices devices = Devices::WriteInPlace);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // False when the target is refused or nothing can be made there.
    bool Open();
    // False when not everything was written; later writes are refused then.
    bool Write(const char* data, qint64 size);
    // Moves the write position; false when it cannot.
    bool Seek(qint64 position);
    bool Ok() const { return ok_; }
    OutputTarget::Kind Kind() const { return kind_; }
    // Why Open, Write or Commit failed, as the end of a sentence ("the disk is full"); empty
    // while nothing failed.
    QString Failure() const;
    // Whether the file is written in place: its folder takes no new file, or lets only the
    // file's owner replace it.
    bool InPlace() const;
    // The open descriptor of the new content, -1 before Open.
    int Descriptor() const;
    // A name under which a writer that only takes names opens the very file being written
    // again (written without this object's buffer); empty when there is none.
    QString ReopenName() const;
    // Puts the new content in place; false when anything failed (the old file then stays, or
    // has its old content back; Failure says when it could not be put back).
    bool Commit();
    // Drops what was written; the old file stays as it was.
    void Cancel();

    // For tests: runs after the target has been examined and before anything is made or opened
    // there, to change the folder in between. An empty function removes it.
    static void SetExaminedHook(std::function<void()> hook);
    // For tests: runs with the descriptor of the new file as soon as it is made.
    static void SetCreatedHook(std::function<void(int)> hook);
    // For tests: whether a new file may be made without a name (true unless told otherwise).
    static void SetNamelessFiles(bool allowed);
    // For tests: asked before each step; an error number other than 0 makes the step fail with
    // it. For Write and Copy, size holds the bytes about to be written and may be lowered, to
    // write only part of them (as a disk filling up does). An empty function removes it.
    static void SetFaultHook(std::function<int(Step step, qint64& size)> hook);

    // Where the file goes and what is open there (kept inside the implementation).
    struct Place;

private:
    bool Flush();
    bool WriteOut(const char* data, qint64 size);
    bool CommitStaged(Place& place);
    bool CommitInPlace(Place& place, qint64 size);
    void Fail(Step step, int error);

    QString path_;
    Devices devices_;
    OutputTarget::Kind kind_ = OutputTarget::Refused;
    OutputTarget::Reason reason_ = OutputTarget::None;
    int error_ = 0;
    Step failedStep_ = Step::Create;
    // The failed write went into memory, not to the disk.
    bool failedInMemory_ = false;
    // What barred the rename that failed, when the error alone does not tell: the folder's
    // sticky bit, or the file's own attribute (append-only, immutable); empty otherwise.
    QString renameBar_;
    // A file written in place whose last copy failed: whether its old content is back.
    enum class Restore { NotNeeded, Restored, Incomplete } restore_ = Restore::NotNeeded;
    std::unique_ptr<Place> open_;
    bool ok_ = false;
};

} // namespace korva
