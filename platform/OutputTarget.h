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
//   the folders on the way as well as the last part, is followed only as the kernel's link
//   protection allows (in a sticky folder that everyone may write to, only a link of the
//   user's own or of the folder's owner); the last part leads through a link only to an
//   existing regular file of the user's own, which is then replaced in its own folder;
// - a file the user may not write (the user's own read-only file too) is refused;
// - a character device named directly (/dev/null) is written in place, where a writer allows it.
// A replaced file keeps its permissions; its owner, group, extended attributes and other hard
// links are those of a new file. Where the folder takes no new file but the file itself may be
// written, it is written in place instead, keeping all of that.
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace korva {

struct OutputTarget {
    enum Kind {
        NewFile, // nothing there yet: a new file is made under the name
        RegularFile, // an existing regular file, replaced (through a link: the link's file)
        CharDevice, // a character device named directly: written in place
        Refused, // anything else: FIFO, socket, folder, block device, a link not to be followed
    };
    // Why a name is refused.
    enum Reason {
        None,
        BadName, // empty, or ending in a folder
        NoFolder, // a folder on the way is missing or is no folder
        PlantedLink, // a link another user made in a shared sticky folder
        ForeignLink, // a link to a file of another user
        DanglingLink, // a link to nothing
        TooManyLinks,
        Folder,
        Fifo,
        Socket,
        Device, // a block device, or a device through a link or where a writer takes none
        ReadOnly, // a file the user may not write
    };
    Kind kind = Refused;
    Reason reason = None;
    // Where the bytes go: the name, or the user's own file a link leads to.
    QString path;
};

// What writing to path would meet, decided as TOutputFile::Open decides it, without opening
// anything there; nothing that could block.
OutputTarget ExamineOutputTarget(const QString& path);

// The message of a print job whose file cannot be written.
QString CannotPrintToFileMessage(const QString& path);

// Why a name is refused, as the end of a sentence ("it is read-only").
QString RefusalText(OutputTarget::Reason reason);

// "Cannot write the file "path": why."
QString CannotWriteFileMessage(const QString& path, const QString& why);

// A file being written for the user. Open decides and opens in one step; what is written goes
// into a file of its own beside the target (one without a name while the system allows it, so
// that a killed program leaves nothing behind) and Commit syncs it and renames it over the
// target. Until then the old file stays as it was; Cancel, or destruction without Commit, drops
// the new file. A character device is written in place instead.
class TOutputFile {
public:
    enum class Devices { WriteInPlace, Refuse };
    explicit TOutputFile(const QString& path, Devices devices = Devices::WriteInPlace);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // False when the target is refused or nothing can be made there.
    bool Open();
    // False when not everything was written; later writes are refused then.
    bool Write(const char* data, qint64 size);
    // Moves the write position of a file (not of a device); false when it cannot.
    bool Seek(qint64 position);
    bool Ok() const { return ok_; }
    OutputTarget::Kind Kind() const { return kind_; }
    // Why Open, Write or Commit failed, as the end of a sentence ("the disk is full"); empty
    // while nothing failed.
    QString Failure() const;
    // Whether the file is written in place: its folder takes no new file.
    bool InPlace() const;
    // The open descriptor of the new file or the device, -1 before Open.
    int Descriptor() const;
    // A name under which a writer that only takes names opens the very file being written
    // again (written without this object's buffer); empty when there is none.
    QString ReopenName() const;
    // Puts the new file in place; false when anything failed (the old file then stays).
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

    // Where the file goes and what is open there (kept inside the implementation).
    struct Place;

private:
    bool Flush();
    bool WriteOut(const char* data, qint64 size);

    QString path_;
    Devices devices_;
    OutputTarget::Kind kind_ = OutputTarget::Refused;
    OutputTarget::Reason reason_ = OutputTarget::None;
    int error_ = 0;
    std::unique_ptr<Place> open_;
    bool ok_ = false;
};

} // namespace korva
