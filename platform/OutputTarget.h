#pragma once
// Every file the program writes for the user goes through here. The name is walked as given
// (OutputWalk.h: one descriptor per folder, each link decided on the link itself) and the target
// is written by one of three kinds (OutputKinds.h):
// - a new file made beside the target and renamed over it when complete; a replaced file keeps
//   its permissions, its access ACL and its group where the user may give the new file that
//   group; where not, the group and others keep only the rights both had (and an ACL that
//   cannot go with it leaves its group entry as the group's rights);
// - in place, where the folder takes no new file or lets only the file's owner replace it: the
//   content waits in a nameless file on disk until Commit, room for it is reserved, and the old
//   bytes the copy overwrites come back when it fails; never another user's file in a shared
//   folder;
// - a device named directly (/dev/null), or a descriptor the process was given (/dev/stdout,
//   /dev/stderr, /dev/stdin, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N,
//   /proc/<its number>/fd/N): written as the bytes come, from where it stands, never opened
//   again or replaced; a writer that goes back over what it wrote gets its content kept on disk
//   until Commit.
// FIFOs, sockets, folders, block devices, links the rules refuse, read-only files and another
// user's file in a shared sticky folder are refused with their reason.
#include "platform/OutputReasons.h"

#include <QString>
#include <QtGlobal>

#include <QByteArray>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

namespace korva {

// What writing to path would meet, decided as TOutputFile::Open decides it, without opening
// anything there; nothing that could block.
OutputTarget ExamineOutputTarget(const QString& path);

// Makes the folder at path and the folders above it that are missing, walking the name once as
// the files written there will be walked (the same link rule), so that no folder is made where a
// file could not be; false with why when a part is refused or cannot be made.
bool MakeOutputFolder(const QString& path, QString& why);

// The name made absolute as the system would take it: the working folder put before a relative
// name, nothing taken off (".." stays a step of the walk, which may follow a link before it).
QString AbsoluteOutputName(const QString& path);

// Where the walk of path leads, as a name from the root without links (for an absolute path);
// path itself when the walk does not reach a place.
QString WalkedOutputName(const QString& path);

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

class TOutputKind;
struct TLocated;

// A name to write: as given, walked when its file is opened; or walked once already, what the
// walk reached held open, so that the file written is the file that was compared (see
// LocateAgain: only the last part is looked at again).
struct TOutputName {
    TOutputName(const QString& name)
        : path(name)
    {
    }
    TOutputName(const QString& name, std::shared_ptr<const TLocated> place)
        : path(name)
        , held(std::move(place))
    {
    }
    QString path; // as given, for messages
    std::shared_ptr<const TLocated> held;
};

// A folder a run makes its files in, its name walked once: the folder held open where it is
// there, else the folder the walk reached and the parts still to make. Make makes those, each in
// the one made before (no name walked again), and holds the last; the files are made in it.
class TOutputFolder {
public:
    explicit TOutputFolder(const QString& name);
    ~TOutputFolder();
    TOutputFolder(const TOutputFolder&) = delete;
    TOutputFolder& operator=(const TOutputFolder&) = delete;

    const QString& Name() const { return name_; }
    // Why no file can be made in it, as the end of a sentence; empty when it is there or can be
    // made (whether it can is known only when Make tries).
    QString Refusal() const;
    // The file leaf in the folder, walked as every output's name is (links followed); while the
    // folder is still to be made, the place stopped where it would be.
    std::unique_ptr<TLocated> Locate(const QByteArray& leaf) const;
    // Whether Make makes the folder a stopped place (LocateToBeMade's) still has to make.
    bool WillMake(const TLocated& stopped) const;
    // Makes what is missing; false with why.
    bool Make(QString& why);
    // After Make: where a stopped place leads, walked on from the folder made for it; the place
    // as it stands when Make made no folder for it.
    std::unique_ptr<TLocated> Reached(const TLocated& stopped) const;

private:
    QString name_;
    std::unique_ptr<TLocated> place_;
    // The folders made, by the parts that name them from the folder the walk reached (madeFrom_).
    std::vector<std::pair<QByteArray, std::unique_ptr<TLocated>>> made_;
    struct stat madeFrom_ { };
};

// A file being written for the user. Open decides and opens in one step, picking the kind of
// target; Write, Seek, Commit and Cancel go to that kind. Until Commit the old file stays as it
// was (a stream has no old content: its bytes go out as they come); Cancel, or destruction
// without Commit, drops the new content.
class TOutputFile {
public:
    enum class Devices { WriteInPlace, Refuse };
    // Whether the writer goes back over what it wrote (Seek), or its content must reach a stream
    // whole or not at all (a print job): on a stream its content is then kept on disk until
    // Commit.
    enum class Order { Forward, GoesBack };
    // The steps of a write, for tests that make one fail.
    enum class Step {
        Create, // making the new file beside the target
        Write, // each write of the new content (into the new file, the waiting file or a stream)
        Sync, // bringing the new content to the disk
        Rename, // putting the new file in the target's place
        Reserve, // taking room for the new content in a file written in place
        Copy, // each write of waiting content into a file written in place, or onto a stream
    };
    explicit TOutputFile(const TOutputName& name, Devices devices = Devices::WriteInPlace, Order order = Order::Forward);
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
    // The open descriptor of the new content, -1 before Open, after Commit and for bytes that go
    // out as they come. For every kind that keeps its content until Commit (the new file beside
    // the target, the waiting file of a file written in place or of a stream that goes back) it is
    // open for reading and writing and stands where the next byte goes, after everything given
    // to Write: a writer may write on through it, and Commit puts in place whatever
    // it holds then. The object keeps it; the caller never closes it.
    int Descriptor();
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
    // write only part of them (as a disk filling up does); for Reserve it holds the length of
    // the room about to be taken, from the file's start. An empty function removes it.
    static void SetFaultHook(std::function<int(Step step, qint64& size)> hook);

private:
    bool Flush();
    bool Failed();

    QString path_;
    std::shared_ptr<const TLocated> held_;
    Devices devices_;
    Order order_;
    OutputTarget::Kind kind_ = OutputTarget::Refused;
    // Why the name was refused, None when it was not.
    OutputTarget refusal_;
    // Why opening or writing failed, from the call that failed.
    OutputFailure failure_;
    std::unique_ptr<TOutputKind> open_;
    std::vector<char> buffer_;
    bool committed_ = false;
    bool ok_ = false;
};

} // namespace korva
