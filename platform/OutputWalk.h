#pragma once
// The walk of an output name: one part at a time inside the folder reached so far, one
// descriptor per folder, nothing followed by the system. Each link met is opened itself (never
// what it points to), examined through that descriptor and read through it, so the link whose
// owner is checked is the link whose text is followed: another user who swaps links in between
// changes nothing. The rule for links: in a sticky folder that everyone may write to, only a
// link of the user's own or of the folder's owner; anywhere below such a folder, only a link of
// the user's own or of root (what another user made there is theirs to point anywhere);
// elsewhere any link. ".." is a step of the walk (the folder's parent on the way), never text
// taken off the name.
#include "platform/OutputReasons.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace korva {

class TDescriptor {
public:
    TDescriptor() = default;
    explicit TDescriptor(int fd)
        : fd_(fd)
    {
    }
    ~TDescriptor() { Reset(); }
    TDescriptor(TDescriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    TDescriptor& operator=(TDescriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset();

private:
    int fd_ = -1;
};

// Where a name leads: the folder the bytes go to, held open, the last part of the name there
// and what was found under it (not followed); or the descriptor the name stands for.
struct TLocated {
    OutputTarget::Kind kind = OutputTarget::Refused;
    OutputTarget::Reason reason = OutputTarget::None;
    int error = 0;
    bool throughLink = false;
    TDescriptor folder;
    struct stat folderStatus { };
    QByteArray folderName; // for messages and for writers that open by name
    QByteArray leaf;
    struct stat status { };
    // What was found under leaf, held open as it was examined (not followed, for no reading or
    // writing): what is asked of it later is asked of this descriptor, never of the name again.
    TDescriptor object;
    // Whether a shared folder lies above the folder (for the link rule).
    bool belowShared = false;
    int descriptor = -1; // the descriptor a name stands for
    // Where the walk stopped at a part that is not there (a folder on the way, or what a link at
    // the end points to): folder, folderStatus and folderName hold the folder reached, and this
    // the parts still to walk from the missing one on, the links met followed ("new/a/x.pdf").
    QByteArray missing;

    QString Where() const;
};

// Why opening the file under the place's name failed with error, decided on what is under the
// name now: a link put there is refused by the link rule (or as a file replaced while it was
// being opened where the rule would follow it), another file as replaced; the error itself when
// the file walked is still there.
OutputFailure ReopenFailure(const TLocated& place, int error);

// Whether the file held open (an O_PATH descriptor will do) is marked as never to be changed,
// or as only to be added to.
bool MarkedImmutable(int fd);
bool MarkedAppendOnly(int fd);

// Walks the name as given: its bytes (the text's own encoding of file names for a QString).
std::unique_ptr<TLocated> Locate(const QByteArray& name);
std::unique_ptr<TLocated> Locate(const QString& path);

// Walks the relative name on from the folder another walk reached (from.folder), by the same rule.
std::unique_ptr<TLocated> LocateFrom(const TLocated& from, const QByteArray& name);

// Walks a folder's name to the folder itself ("o", "o/", "."), entered as every folder on the
// way: kind NewFile with an empty leaf, the folder held in `folder`; or where a part is missing,
// refused as LocateFrom refuses, the folder reached and the parts still to make kept.
std::unique_ptr<TLocated> LocateFolder(const QByteArray& name);
std::unique_ptr<TLocated> LocateFolderFrom(const TLocated& from, const QByteArray& name);

// The place held again, as an object of its own (what it holds open is held again; the object
// found under the last part is not).
std::unique_ptr<TLocated> CopyOfPlace(const TLocated& from);

// The place an earlier walk held, looked at again: the last part in the folder held (a link
// there now is refused as Replaced: it is not what the earlier walk found), the descriptor again,
// or the earlier refusal. No folder on the way is walked again.
std::unique_ptr<TLocated> LocateAgain(const TLocated& held);

// Where a walk that stopped at a missing part (`missing` kept) would lead once the folders still
// to make are made as the name spells them: a ".." after one takes it off, and where one was met
// the rest is walked on from the folder reached. A place found on the way, or again a stopped one
// with the parts still to make (no ".." among them); refused without `missing` where the name
// leads above the folder reached or through too many walks.
std::unique_ptr<TLocated> LocateToBeMade(const TLocated& stopped);

// The descriptor a name stands for: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N and /proc/<this process>/fd/N; -1 for any other name.
int NamedDescriptor(const QByteArray& name);

// /dev/null, under any name: it keeps nothing, so two outputs there lose nothing.
inline bool NullDevice(const struct stat& status)
{
    return S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3);
}

// A sticky folder everyone may write to.
bool SharedFolder(const struct stat& folder);

// Whether the folder's sticky bit keeps the user from replacing the file (only the file's or the
// folder's owner may, and root).
bool StickyKeepsFile(const struct stat& folder, const struct stat& file);

} // namespace korva
