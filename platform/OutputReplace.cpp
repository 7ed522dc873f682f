// A new file beside the target, renamed over it when complete: the normal kind. The new file is
// made in the target's folder, without a name where the system makes one there that it can name
// at Commit (a killed program leaves nothing behind), else under a new name no link can stand in
// for (CreateNewFile). The rename counts only when the target's name then holds the file
// written. A replaced file keeps its permissions, its access ACL and its group where the user
// may give the new file that group; where not, the group and others keep only the rights both
// had.
#include "platform/OutputKinds.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>

#include <vector>

namespace korva {

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";

// The new file's name: the target's and six letters, within the longest name a folder takes.
QByteArray NewFileStem(const QByteArray& leaf) { return leaf.left(200) + '.'; }

// The access ACL of the file examined, read on a descriptor of that very file (no name reached
// through /proc): empty when it has none; false when it cannot be read (the file cannot be
// opened, or is no longer the one examined), and then nothing is known of its group's rights.
bool ReadAccessAcl(const TLocated& place, QByteArray& acl)
{
    acl.clear();
    constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    TDescriptor file(::openat(place.folder.Get(), place.leaf.constData(), O_RDONLY | kFlags));
    if (!file.Valid() && errno == EACCES)
        file = TDescriptor(::openat(place.folder.Get(), place.leaf.constData(), O_WRONLY | kFlags));
    struct stat status { };
    if (!file.Valid() || ::fstat(file.Get(), &status) != 0 || status.st_ino != place.status.st_ino
        || status.st_dev != place.status.st_dev)
        return false;
    for (qsizetype room = 1024; room <= 64 * 1024; room *= 8) {
        acl.resize(room);
        const ssize_t size = ::fgetxattr(file.Get(), kAccessAcl, acl.data(), static_cast<size_t>(acl.size()));
        if (size >= 0) {
            acl.truncate(size);
            return true;
        }
        if (errno == ENODATA || errno == ENOTSUP) {
            acl.clear();
            return true;
        }
        if (errno != ERANGE)
            break;
    }
    acl.clear();
    return false;
}

// The mode of a file whose ACL cannot go with it: its group class is the ACL's group entry, as
// far as the mask lets it; the users and groups named in the ACL lose their entries. No class
// gains a right (the mode's group bits hold the mask, wider than the group's own entry).
mode_t ModeWithoutAcl(mode_t mode, const QByteArray& acl)
{
    constexpr quint16 kGroupObj = 0x04;
    constexpr quint16 kMask = 0x10;
    constexpr int kHeader = 4;
    constexpr int kEntry = 8;
    int group = -1;
    int mask = 07;
    for (int at = kHeader; at + kEntry <= acl.size(); at += kEntry) {
        quint16 tag = 0;
        quint16 perm = 0;
        std::memcpy(&tag, acl.constData() + at, 2);
        std::memcpy(&perm, acl.constData() + at + 2, 2);
        if (tag == kGroupObj)
            group = perm & 07;
        else if (tag == kMask)
            mask = perm & 07;
    }
    if (group < 0)
        return mode;
    return (mode & ~mode_t(070)) | (mode_t(group & mask) << 3);
}

class TReplace : public TOutputKind {
public:
    explicit TReplace(std::unique_ptr<TLocated> place)
        : place_(std::move(place))
    {
    }
    ~TReplace() override { Cancel(); }

    bool Create(OutputFailure& failure, bool& takesNoNewFile);
    bool Write(const char* data, qint64 size) override
    {
        if (const int error = WriteAll(fd_.Get(), data, size, Step::Write))
            return Fail(error);
        return true;
    }
    bool Seek(qint64 position) override
    {
        if (::lseek(fd_.Get(), static_cast<off_t>(position), SEEK_SET) != static_cast<off_t>(position))
            return Fail(errno);
        return true;
    }
    bool Commit() override;
    void Cancel() override
    {
        fd_.Reset();
        if (!tempName_.isEmpty() && place_)
            ::unlinkat(place_->folder.Get(), tempName_.constData(), 0);
        tempName_.clear();
    }
    int Descriptor() const override { return fd_.Get(); }
    std::unique_ptr<TLocated> TakePlace() { return std::move(place_); }

private:
    bool LinkIntoFolder();
    QString RenameBar() const;

    std::unique_ptr<TLocated> place_;
    TDescriptor fd_;
    // The new file's name in the folder; empty while it has none.
    QByteArray tempName_;
    // The permissions the file takes in place.
    mode_t finalMode_ = 0;
};

// Gives the file without a name a name in its folder, beside the target.
bool TReplace::LinkIntoFolder()
{
    if (const int error = NameNewFile(fd_.Get(), place_->folder.Get(), NewFileStem(place_->leaf), tempName_))
        return Fail(error);
    return true;
}

// Why the rename over the target was not allowed: the folder's sticky bit (only the file's or the
// folder's owner may replace it), or the file's own attribute, asked of the file held since the
// walk; empty when neither says.
QString TReplace::RenameBar() const
{
    if (StickyKeepsFile(place_->folderStatus, place_->status))
        return QStringLiteral("its folder lets only the file's owner replace it");
    if (MarkedImmutable(place_->object.Get()))
        return RefusalText(OutputTarget::Immutable);
    if (MarkedAppendOnly(place_->object.Get()))
        return QStringLiteral("it is marked as only to be added to");
    return QString();
}

bool TReplace::Create(OutputFailure& failure, bool& takesNoNewFile)
{
    TLocated& place = *place_;
    const auto failed = [&](int error, const QString& why = QString()) {
        Fail(error, why);
        failure = failure_;
        return false;
    };
    const bool replacing = place.kind == OutputTarget::RegularFile;
    // A folder marked append-only takes a new name but never lets one go: the new file could
    // neither replace the old one nor be taken away again.
    if (MarkedAppendOnly(place.folder.Get())) {
        takesNoNewFile = replacing;
        return failed(EPERM, QStringLiteral("its folder is marked as only to be added to"));
    }
    // Where the new file cannot have the old one's group, the group and others keep only the
    // rights both had.
    const auto narrowed = [](mode_t mode) {
        const mode_t both = (mode >> 3) & mode & 07;
        return (mode & 0700) | (both << 3) | both;
    };
    QByteArray acl;
    const bool aclKnown = !replacing || ReadAccessAcl(place, acl);
    const mode_t oldMode = place.status.st_mode & 0777;
    // An ACL that cannot be read may hide a narrower group entry behind the mode's group bits
    // (its mask): the file narrows as where its group cannot be kept.
    const mode_t withoutAcl = !aclKnown ? narrowed(oldMode) : acl.isEmpty() ? oldMode : ModeWithoutAcl(oldMode, acl);
    const gid_t newGroup = (place.folderStatus.st_mode & S_ISGID) != 0 ? place.folderStatus.st_gid : ::getegid();
    // Made with no more rights for its group and others than it will have in place, and writable
    // by its owner until then.
    const mode_t made = replacing ? (newGroup != place.status.st_gid ? narrowed(withoutAcl) : withoutAcl) | S_IRUSR | S_IWUSR
                                  : 0666;
    if (const int error = Fault(Step::Create)) {
        takesNoNewFile = replacing && (error == EACCES || error == EPERM);
        return failed(error, takesNoNewFile ? QStringLiteral("its folder takes no new file") : QString());
    }
    // Without a name only where it can be given one at Commit (LinkIntoFolder); elsewhere under a
    // new name made here, which nothing opens again.
    fd_ = CreateNewFile(place.folder.Get(), NewFileName::Later, NewFileStem(place.leaf), made, &tempName_);
    if (!fd_.Valid()) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            takesNoNewFile = replacing;
            return failed(error, QStringLiteral("its folder takes no new file"));
        }
        return failed(error);
    }
    if (replacing) {
        struct stat now { };
        bool groupKept = ::fstat(fd_.Get(), &now) == 0
            && (now.st_gid == place.status.st_gid
                || ::fchown(fd_.Get(), static_cast<uid_t>(-1), place.status.st_gid) == 0);
        // The ACL goes with the file only to the same group: its group entry is that group's.
        const bool aclKept = groupKept && !acl.isEmpty()
            && ::fsetxattr(fd_.Get(), kAccessAcl, acl.constData(), static_cast<size_t>(acl.size()), 0) == 0;
        finalMode_ = aclKept ? oldMode : groupKept ? withoutAcl : narrowed(withoutAcl);
    } else {
        struct stat now { };
        finalMode_ = ::fstat(fd_.Get(), &now) == 0 ? now.st_mode & 0777 : 0644;
    }
    Created(fd_.Get());
    return true;
}

bool TReplace::Commit()
{
    TLocated& place = *place_;
    if (const int error = Fault(Step::Sync); error != 0 || ::fsync(fd_.Get()) != 0)
        return Fail(error != 0 ? error : errno);
    // The permissions of the file in place, only now: until here its owner writes it.
    if (place.kind == OutputTarget::RegularFile && ::fchmod(fd_.Get(), finalMode_) != 0)
        return Fail(errno);
    if (tempName_.isEmpty() && !LinkIntoFolder())
        return false;
    if (const int error = Fault(Step::Rename); error != 0
        || ::renameat(place.folder.Get(), tempName_.constData(), place.folder.Get(), place.leaf.constData()) != 0) {
        const int why = error != 0 ? error : errno;
        QString bar;
        if (why == EPERM || why == EACCES)
            bar = RenameBar();
        else if (why == EBUSY)
            bar = QStringLiteral("it is a mount point");
        return Fail(why, bar);
    }
    tempName_.clear();
    // Where others may make and rename files in the folder, theirs may have stood under the new
    // file's name at the rename: the target's name holds what the rename moved, which is left to
    // its owner.
    struct stat written { };
    struct stat there { };
    const bool held = ::fstat(fd_.Get(), &written) == 0
        && ::fstatat(place.folder.Get(), place.leaf.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
        && written.st_ino == there.st_ino && written.st_dev == there.st_dev;
    fd_.Reset();
    if (!held)
        return Fail(ESTALE, QStringLiteral("it was replaced while it was being written"));
    // The rename itself reaches the disk with the folder.
    const TDescriptor folder(::openat(place.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid())
        (void)::fsync(folder.Get());
    return true;
}

} // namespace

std::unique_ptr<TOutputKind> OpenReplace(std::unique_ptr<TLocated>& place, OutputFailure& failure, bool& takesNoNewFile)
{
    takesNoNewFile = false;
    auto replace = std::make_unique<TReplace>(std::move(place));
    if (replace->Create(failure, takesNoNewFile))
        return replace;
    // The place goes back to the caller, which may write the file in place.
    replace->Cancel();
    place = replace->TakePlace();
    return nullptr;
}

} // namespace korva
