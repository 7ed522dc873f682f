#include "platform/OutputTarget.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <utility>
#include <vector>

namespace korva {

namespace {

// As many links in a row as the kernel follows.
constexpr int kMaxLinks = 40;
// What the writer gathers before it hands bytes to the system.
constexpr size_t kBufferBytes = size_t(1) << 16;

std::function<void()>& ExaminedHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void(int)>& CreatedHook()
{
    static std::function<void(int)> hook;
    return hook;
}

std::function<int(TOutputFile::Step, qint64&)>& FaultHook()
{
    static std::function<int(TOutputFile::Step, qint64&)> hook;
    return hook;
}

// The error a test makes the step fail with, 0 for none; size may be lowered for a short write.
int Fault(TOutputFile::Step step, qint64& size)
{
    return FaultHook() ? FaultHook()(step, size) : 0;
}

int Fault(TOutputFile::Step step)
{
    qint64 none = 0;
    return Fault(step, none);
}

bool& NamelessAllowed()
{
    static bool allowed = true;
    return allowed;
}

bool ProcFdReachable()
{
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

// The descriptors of the process can be opened again by name, which lets a file without a name
// be linked into its folder and handed to writers that take only names.
bool ProcFdUsable() { return ProcFdReachable() && NamelessAllowed(); }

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
    void Reset()
    {
        if (fd_ >= 0) {
            const int error = errno;
            ::close(fd_);
            errno = error;
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// The parts of a name, front first; false when a name that must end in a file ends in a folder
// ("a/", "a/.", "a/..").
bool Parts(const QByteArray& name, std::deque<QByteArray>& parts, bool endsInFile = true)
{
    const QList<QByteArray> split = name.split('/');
    const QByteArray& last = split.last();
    if (endsInFile && (last.isEmpty() || last == "." || last == ".."))
        return false;
    for (const QByteArray& part : split)
        if (!part.isEmpty() && part != ".")
            parts.push_back(part);
    return true;
}

// The descriptor a name stands for: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N (written with any number of slashes and "." parts); -1 for any other name.
// The system would reach it through /proc, where a pipe's link leads nowhere and a file's is
// opened anew (and so replaced); the process holds the descriptor itself.
int NamedDescriptor(const QByteArray& name)
{
    std::deque<QByteArray> parts;
    if (!name.startsWith('/') || !Parts(name, parts, false))
        return -1;
    const std::vector<QByteArray> path(parts.begin(), parts.end());
    using Names = std::vector<QByteArray>;
    if (path == Names {"dev", "stdin"})
        return 0;
    if (path == Names {"dev", "stdout"})
        return 1;
    if (path == Names {"dev", "stderr"})
        return 2;
    const QByteArray number = path.size() == 3 && path[0] == "dev" && path[1] == "fd" ? path[2]
        : path.size() == 4 && path[0] == "proc" && path[1] == "self" && path[2] == "fd" ? path[3]
                                                                                        : QByteArray();
    const char* begin = number.constData();
    const char* end = begin + number.size();
    int fd = -1;
    // As the system spells the numbers: no sign, no leading zero.
    if (number.isEmpty() || (number.size() > 1 && *begin == '0')
        || !std::all_of(begin, end, [](char c) { return c >= '0' && c <= '9'; })
        || std::from_chars(begin, end, fd).ec != std::errc())
        return -1;
    return fd;
}

bool SharedFolder(const struct stat& folder) { return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH); }

// The one rule for links on the way: in a sticky folder that everyone may write to, a link is
// followed only when it belongs to the follower or to the folder's owner (the kernel's link
// protection, whether or not it is switched on); anywhere below such a folder, whatever another
// user made is theirs to point anywhere, so only the follower's own links and root's are.
bool MayFollow(const struct stat& folder, const struct stat& link, bool belowShared)
{
    if (link.st_uid == ::geteuid())
        return true;
    if (belowShared)
        return link.st_uid == 0;
    if (!SharedFolder(folder))
        return true;
    return link.st_uid == folder.st_uid;
}

// Whether the user may write the file: the permissions say so, and the user's own file is not
// read-only (which they do not tell root).
bool MayWrite(int folder, const QByteArray& leaf, const struct stat& status)
{
    if (status.st_uid == ::geteuid() && (status.st_mode & S_IWUSR) == 0)
        return false;
    return ::faccessat(folder, leaf.constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether the folder's sticky bit keeps the user from replacing the file (only the file's or the
// folder's owner may, and root).
bool StickyKeepsFile(const struct stat& folder, const struct stat& file)
{
    const uid_t user = ::geteuid();
    return (folder.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user && folder.st_uid != user;
}

OutputTarget::Reason NotAFile(mode_t mode)
{
    return S_ISDIR(mode) ? OutputTarget::Folder
        : S_ISFIFO(mode) ? OutputTarget::Fifo
        : S_ISSOCK(mode) ? OutputTarget::Socket
                         : OutputTarget::Device;
}

QByteArray ReadLink(int folder, const QByteArray& leaf, off_t size)
{
    QByteArray text(std::max<qsizetype>(size, 64) + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlinkat(folder, leaf.constData(), text.data(), static_cast<size_t>(text.size()));
        if (length < 0)
            return QByteArray();
        if (length < text.size()) {
            text.truncate(length);
            return text;
        }
        if (text.size() > 1 << 20)
            return QByteArray();
        text.resize(text.size() * 2);
    }
}

// The system's text for an error, as the end of a sentence.
QString ErrorText(int error)
{
    QString text = QString::fromLocal8Bit(::strerror(error));
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// Why a write failed, from its error.
QString WriteErrorText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    case EROFS:
        return QStringLiteral("the disk is read-only");
    case EFBIG:
        return QStringLiteral("the file grows too large");
    default:
        return ErrorText(error);
    }
}

} // namespace

// Where a name leads: the folder of the place the bytes go, held open, the last part of the
// name there and what was found under it (not followed).
struct TOutputFile::Place {
    OutputTarget::Kind kind = OutputTarget::Refused;
    OutputTarget::Reason reason = OutputTarget::None;
    int error = 0;
    bool throughLink = false;
    TDescriptor folder;
    struct stat folderStatus { };
    QByteArray folderName; // for messages and for writers that open by name
    QByteArray leaf;
    struct stat status { };
    int descriptor = -1; // the descriptor a name stands for

    // Where the new content is written: the new file beside the target, or memory.
    TDescriptor fd;
    // Where the content kept in memory goes at Commit: the file written in place, the device or
    // the descriptor.
    TDescriptor target;
    // The new file's name in the folder; empty while it has none.
    QByteArray tempName;
    bool staged = false;
    bool inPlace = false;
    // The group of the replaced file could not be given to the new file.
    bool groupLost = false;
    std::vector<char> buffer;
    bool committed = false;

    QString Where() const { return QFile::decodeName(folderName == "/" ? "/" + leaf : folderName + '/' + leaf); }
};

namespace {

// The folders walked so far, as text from the root or from the current folder, and for each
// whether it is a shared folder (sticky, everyone may write to it).
class TWalkedName {
public:
    TWalkedName(bool fromRoot, std::vector<bool> shared)
        : fromRoot_(fromRoot)
        , shared_(std::move(shared))
    {
    }
    void Root(const struct stat& root)
    {
        fromRoot_ = true;
        parts_.clear();
        shared_.assign(1, SharedFolder(root));
    }
    void Enter(const QByteArray& part, const struct stat& folder)
    {
        if (part != "..") {
            parts_.push_back(part);
            shared_.push_back(SharedFolder(folder));
            return;
        }
        if (!parts_.empty() && parts_.back() != "..")
            parts_.pop_back();
        else if (!fromRoot_)
            parts_.push_back(part);
        if (shared_.size() > 1)
            shared_.pop_back();
        else
            shared_.assign(1, SharedFolder(folder));
    }
    // Whether a shared folder lies above the current one.
    bool BelowShared() const { return std::find(shared_.begin(), shared_.end() - 1, true) != shared_.end() - 1; }
    QByteArray Text() const
    {
        QByteArray text = fromRoot_ ? QByteArray("/") : QByteArray();
        for (const QByteArray& part : parts_) {
            if (!text.isEmpty() && !text.endsWith('/'))
                text += '/';
            text += part;
        }
        return text.isEmpty() ? QByteArray(".") : text;
    }

private:
    bool fromRoot_;
    std::vector<QByteArray> parts_;
    std::vector<bool> shared_;
};

// For each folder from the root down to the given one, whether it is shared; as far up as the
// system lets the walk go.
std::vector<bool> SharedFoldersAbove(int folder, const struct stat& status)
{
    std::vector<bool> shared {SharedFolder(status)};
    TDescriptor current;
    struct stat below = status;
    for (int depth = 0; depth < 4096; ++depth) {
        TDescriptor up(::openat(current.Valid() ? current.Get() : folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat upStatus { };
        if (!up.Valid() || ::fstat(up.Get(), &upStatus) != 0
            || (upStatus.st_dev == below.st_dev && upStatus.st_ino == below.st_ino))
            break;
        shared.push_back(SharedFolder(upStatus));
        below = upStatus;
        current = std::move(up);
    }
    std::reverse(shared.begin(), shared.end());
    return shared;
}

std::unique_ptr<TOutputFile::Place> Refuse(
    std::unique_ptr<TOutputFile::Place> place, OutputTarget::Reason reason, int error = 0)
{
    // A folder missing, no folder or closed to the user is the folder's fault; any other error
    // (a name too long, no descriptor left, ...) says itself what is wrong.
    if (reason == OutputTarget::NoFolder && error != 0 && error != ENOENT && error != ENOTDIR && error != EACCES)
        reason = OutputTarget::SystemError;
    place->kind = OutputTarget::Refused;
    place->reason = reason;
    place->error = error;
    return place;
}

// A descriptor the process holds, named: open for writing, or refused.
std::unique_ptr<TOutputFile::Place> LocateDescriptor(std::unique_ptr<TOutputFile::Place> place, int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    const int own = ::fcntl(fd, F_GETFD);
    if (flags < 0 || own < 0)
        return Refuse(std::move(place), OutputTarget::NotOpen);
    // Everything the program opens itself is closed on exec (its files being written, its lock,
    // Qt's); what survived the exec that started it was given to it, by the shell or a parent.
    if ((own & FD_CLOEXEC) != 0)
        return Refuse(std::move(place), OutputTarget::NotGiven);
    if ((flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_RDONLY)
        return Refuse(std::move(place), OutputTarget::NotWritable);
    place->kind = OutputTarget::Descriptor;
    place->descriptor = fd;
    return place;
}

// Walks the name one part at a time inside the folder reached so far, without letting the
// system follow anything, and follows each link met as the rules allow; nothing there is opened
// but folders, and those only to look inside.
std::unique_ptr<TOutputFile::Place> Locate(const QString& path)
{
    auto place = std::make_unique<TOutputFile::Place>();
    const QByteArray given = QFile::encodeName(path);
    std::deque<QByteArray> parts;
    if (given.isEmpty() || given.contains('\0') || !Parts(given, parts))
        return Refuse(std::move(place), OutputTarget::BadName);
    if (const int fd = NamedDescriptor(given); fd >= 0)
        return LocateDescriptor(std::move(place), fd);
    const bool fromRoot = given.startsWith('/');
    TDescriptor folder(::open(fromRoot ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat folderStatus { };
    if (!folder.Valid() || ::fstat(folder.Get(), &folderStatus) != 0)
        return Refuse(std::move(place), OutputTarget::NoFolder, errno);
    TWalkedName walked(fromRoot,
        fromRoot ? std::vector<bool> {SharedFolder(folderStatus)} : SharedFoldersAbove(folder.Get(), folderStatus));
    int links = 0;
    bool lastThroughLink = false;
    while (!parts.empty()) {
        const QByteArray part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (part == "..") {
            TDescriptor up(::openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!up.Valid() || ::fstat(up.Get(), &folderStatus) != 0)
                return Refuse(std::move(place), OutputTarget::NoFolder, errno);
            folder = std::move(up);
            walked.Enter(part, folderStatus);
            continue;
        }
        struct stat status { };
        if (::fstatat(folder.Get(), part.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            // A link to nothing would make a file wherever it points.
            if (!last || error != ENOENT)
                return Refuse(std::move(place), OutputTarget::NoFolder, error);
            if (lastThroughLink)
                return Refuse(std::move(place), OutputTarget::DanglingLink);
            place->kind = OutputTarget::NewFile;
        } else if (S_ISLNK(status.st_mode)) {
            if (++links > kMaxLinks)
                return Refuse(std::move(place), OutputTarget::TooManyLinks);
            if (!MayFollow(folderStatus, status, walked.BelowShared()))
                return Refuse(std::move(place), OutputTarget::PlantedLink);
            const QByteArray text = ReadLink(folder.Get(), part, status.st_size);
            std::deque<QByteArray> target;
            if (text.isEmpty() || !Parts(text, target, last))
                return Refuse(std::move(place), OutputTarget::Folder);
            // The link's text starts from the link's own folder, or from the root.
            if (text.startsWith('/')) {
                folder = TDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder.Valid() || ::fstat(folder.Get(), &folderStatus) != 0)
                    return Refuse(std::move(place), OutputTarget::NoFolder, errno);
                walked.Root(folderStatus);
            }
            parts.insert(parts.begin(), target.begin(), target.end());
            lastThroughLink = lastThroughLink || last;
            continue;
        } else if (!last) {
            TDescriptor next(::openat(folder.Get(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.Valid() || ::fstat(next.Get(), &folderStatus) != 0)
                return Refuse(std::move(place), OutputTarget::NoFolder, errno);
            folder = std::move(next);
            walked.Enter(part, folderStatus);
            continue;
        } else if (S_ISREG(status.st_mode)) {
            if (lastThroughLink && status.st_uid != ::geteuid())
                return Refuse(std::move(place), OutputTarget::ForeignLink);
            if (!MayWrite(folder.Get(), part, status))
                return Refuse(std::move(place), OutputTarget::ReadOnly);
            place->kind = OutputTarget::RegularFile;
        } else if (S_ISCHR(status.st_mode) && !lastThroughLink) {
            place->kind = OutputTarget::CharDevice;
        } else {
            return Refuse(std::move(place), NotAFile(status.st_mode));
        }
        place->throughLink = lastThroughLink;
        place->folder = std::move(folder);
        place->folderStatus = folderStatus;
        place->folderName = walked.Text();
        place->leaf = part;
        place->status = status;
        return place;
    }
    return Refuse(std::move(place), OutputTarget::BadName);
}

QByteArray NewTempName(const QByteArray& leaf)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Room for the suffix within the longest name a folder takes.
    QByteArray name = leaf.left(200) + '.';
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
    return name;
}

// The permissions of a replaced file; a new file takes those the user's mask leaves. Where the
// new file cannot have the old one's group, the group and others keep only the rights both had:
// nobody gains a right the old file did not give them.
mode_t FinalMode(const TOutputFile::Place& place)
{
    const mode_t mode = place.status.st_mode & 0777;
    if (!place.groupLost)
        return mode;
    const mode_t both = (mode >> 3) & mode & 07;
    return (mode & 0700) | (both << 3) | both;
}

// The group a new file in the folder gets.
gid_t NewFileGroup(const TOutputFile::Place& place)
{
    return (place.folderStatus.st_mode & S_ISGID) != 0 ? place.folderStatus.st_gid : ::getegid();
}

// Gives the new file the replaced file's group; where the user may not, the new file is kept to
// the narrower mode (it was made with it).
void KeepGroup(TOutputFile::Place& place)
{
    struct stat made { };
    if (::fstat(place.fd.Get(), &made) != 0 || made.st_gid == place.status.st_gid)
        return;
    if (::fchown(place.fd.Get(), static_cast<uid_t>(-1), place.status.st_gid) != 0)
        place.groupLost = true;
}

// The file that becomes the target: made in the target's folder, without a name where the
// system allows it, else under a new name of its own that no link can stand in for. It is made
// with no more permissions for others, nor for its group, than it will have in place, and
// writable by its owner until then (a printer opens it again by name to write it).
bool CreateBeside(TOutputFile::Place& place)
{
    const bool replacing = place.kind == OutputTarget::RegularFile;
    if (replacing)
        place.groupLost = NewFileGroup(place) != place.status.st_gid;
    const mode_t mode = replacing ? FinalMode(place) | S_IRUSR | S_IWUSR : 0666;
    if (const int error = Fault(TOutputFile::Step::Create)) {
        errno = error;
        return false;
    }
    if (ProcFdUsable())
        place.fd = TDescriptor(::openat(place.folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    for (int tries = 0; !place.fd.Valid() && tries < 100; ++tries) {
        place.tempName = NewTempName(place.leaf);
        place.fd = TDescriptor(::openat(
            place.folder.Get(), place.tempName.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, mode));
        if (!place.fd.Valid()) {
            const int error = errno;
            place.tempName.clear();
            errno = error;
            if (error != EEXIST)
                return false;
        }
    }
    if (!place.fd.Valid())
        return false;
    if (replacing) {
        place.groupLost = false;
        KeepGroup(place);
    }
    if (CreatedHook())
        CreatedHook()(place.fd.Get());
    return true;
}

// Memory that holds the new content until Commit.
bool CreateInMemory(TOutputFile::Place& place)
{
    place.fd = TDescriptor(::memfd_create("korva-output", MFD_CLOEXEC));
    place.staged = place.fd.Valid();
    return place.staged;
}

// The file itself, written in place: opened without waiting and checked to be the one examined;
// nothing of it changes before Commit.
bool OpenInPlace(TOutputFile::Place& place)
{
    constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    // Read as well, to keep its old content aside while the new one is copied in.
    place.target = TDescriptor(::openat(place.folder.Get(), place.leaf.constData(), O_RDWR | kFlags));
    if (!place.target.Valid() && errno == EACCES)
        place.target = TDescriptor(::openat(place.folder.Get(), place.leaf.constData(), O_WRONLY | kFlags));
    if (!place.target.Valid())
        return false;
    struct stat status { };
    const int flags = ::fcntl(place.target.Get(), F_GETFL);
    if (::fstat(place.target.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_ino != place.status.st_ino
        || status.st_dev != place.status.st_dev || flags < 0) {
        errno = ESTALE;
        return false;
    }
    if (::fcntl(place.target.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0 || !CreateInMemory(place))
        return false;
    place.inPlace = true;
    return true;
}

// The device named, opened without waiting and checked to be the one examined.
bool OpenDevice(TOutputFile::Place& place)
{
    place.target = TDescriptor(::openat(
        place.folder.Get(), place.leaf.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!place.target.Valid())
        return false;
    struct stat status { };
    const int flags = ::fcntl(place.target.Get(), F_GETFL);
    if (::fstat(place.target.Get(), &status) != 0 || !S_ISCHR(status.st_mode) || status.st_rdev != place.status.st_rdev
        || status.st_ino != place.status.st_ino || status.st_dev != place.status.st_dev || flags < 0) {
        errno = ESTALE;
        return false;
    }
    return ::fcntl(place.target.Get(), F_SETFL, flags & ~O_NONBLOCK) == 0 && CreateInMemory(place);
}

// A copy of the descriptor the name stands for, which stays the process's own.
bool OpenDescriptor(TOutputFile::Place& place)
{
    place.target = TDescriptor(::fcntl(place.descriptor, F_DUPFD_CLOEXEC, 3));
    return place.target.Valid() && CreateInMemory(place);
}

// Gives the file without a name a name in its folder.
bool LinkIntoFolder(TOutputFile::Place& place)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(place.fd.Get());
    for (int tries = 0; tries < 100; ++tries) {
        place.tempName = NewTempName(place.leaf);
        if (::linkat(AT_FDCWD, self.constData(), place.folder.Get(), place.tempName.constData(), AT_SYMLINK_FOLLOW) == 0
            || ::linkat(place.fd.Get(), "", place.folder.Get(), place.tempName.constData(), AT_EMPTY_PATH) == 0)
            return true;
        const int error = errno;
        place.tempName.clear();
        if (error != EEXIST)
            return false;
    }
    return false;
}

// Writes size bytes of from, read from its start, into to: at offset at, or at its own position
// when at is -1. 0, or the error of the write that failed; each write is a step the tests may
// make fail when step is given. Whether any byte reached to goes into touched.
int CopyBytes(int from, int to, qint64 size, off_t at, bool step, bool* touched = nullptr)
{
    TQuietWrites quiet;
    std::vector<char> chunk(kBufferBytes);
    for (qint64 done = 0; done < size;) {
        const ssize_t got = ::pread(from, chunk.data(), static_cast<size_t>(std::min<qint64>(size - done, qint64(chunk.size()))),
            static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO;
        for (ssize_t put = 0; put < got;) {
            qint64 length = got - put;
            if (const int error = step ? Fault(TOutputFile::Step::Copy, length) : 0)
                return error;
            const char* data = chunk.data() + put;
            const ssize_t written = at < 0 ? ::write(to, data, static_cast<size_t>(length))
                                           : ::pwrite(to, data, static_cast<size_t>(length), at + done + put);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 ? errno : ENOSPC;
            if (touched)
                *touched = true;
            put += written;
        }
        done += got;
    }
    return 0;
}

// Why the rename over the target was not allowed: the folder's sticky bit (only the file's or the
// folder's owner may replace it), or the file's own attribute; empty when neither says.
QString RenameBar(const TOutputFile::Place& place)
{
    if (StickyKeepsFile(place.folderStatus, place.status))
        return QStringLiteral("its folder lets only the file's owner replace it");
    const TDescriptor file(
        ::openat(place.folder.Get(), place.leaf.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    int attributes = 0;
    if (!file.Valid() || ::ioctl(file.Get(), FS_IOC_GETFLAGS, &attributes) != 0)
        return QString();
    if ((attributes & FS_IMMUTABLE_FL) != 0)
        return QStringLiteral("it is marked as never to be changed");
    if ((attributes & FS_APPEND_FL) != 0)
        return QStringLiteral("it is marked as only to be added to");
    return QString();
}

} // namespace

OutputTarget ExamineOutputTarget(const QString& path)
{
    const std::unique_ptr<TOutputFile::Place> place = Locate(path);
    return {place->kind, place->reason, place->error, place->throughLink ? place->Where() : path};
}

bool MakeOutputFolder(const QString& path, QString& why)
{
    const QByteArray given = QFile::encodeName(path);
    if (given.isEmpty() || given.contains('\0')) {
        why = RefusalText(OutputTarget::BadName);
        return false;
    }
    // Each part in turn, as the last part of a name: a folder already there is refused as the
    // file it is not, and a missing one is made in the folder the walk reached.
    QByteArray prefix = given.startsWith('/') ? QByteArray("/") : QByteArray();
    for (const QByteArray& part : given.split('/')) {
        if (part.isEmpty())
            continue;
        if (!prefix.isEmpty() && !prefix.endsWith('/'))
            prefix += '/';
        prefix += part;
        if (part == "." || part == "..")
            continue;
        const std::unique_ptr<TOutputFile::Place> place = Locate(QFile::decodeName(prefix));
        if (place->kind == OutputTarget::Refused && place->reason == OutputTarget::Folder)
            continue;
        if (place->kind == OutputTarget::NewFile) {
            if (::mkdirat(place->folder.Get(), place->leaf.constData(), 0777) == 0 || errno == EEXIST)
                continue;
            why = ErrorText(errno);
            return false;
        }
        why = place->kind == OutputTarget::Refused
            ? RefusalText(OutputTarget {place->kind, place->reason, place->error, path})
            : ErrorText(ENOTDIR);
        return false;
    }
    return true;
}

QString WithReason(const QString& message, const QString& why)
{
    if (why.isEmpty())
        return message;
    QString text = message;
    if (text.endsWith(u'.'))
        text.chop(1);
    return text + QStringLiteral(": ") + why + u'.';
}

QString CannotPrintToFileMessage(const QString& path, const QString& why)
{
    return WithReason(QStringLiteral("Print error: cannot write the file \"%1\".").arg(QDir::toNativeSeparators(path)), why);
}

QString RefusalText(OutputTarget::Reason reason)
{
    switch (reason) {
    case OutputTarget::None:
    case OutputTarget::SystemError:
        break;
    case OutputTarget::BadName:
        return QStringLiteral("the name names no file");
    case OutputTarget::NoFolder:
        return QStringLiteral("its folder cannot be reached");
    case OutputTarget::PlantedLink:
        return QStringLiteral("its name leads through a link that another user made in a shared folder");
    case OutputTarget::ForeignLink:
        return QStringLiteral("it is a link to a file of another user");
    case OutputTarget::DanglingLink:
        return QStringLiteral("it is a link to nothing");
    case OutputTarget::TooManyLinks:
        return QStringLiteral("its name leads through too many links");
    case OutputTarget::Folder:
        return QStringLiteral("it is a folder");
    case OutputTarget::Fifo:
        return QStringLiteral("it is a FIFO");
    case OutputTarget::Socket:
        return QStringLiteral("it is a socket");
    case OutputTarget::Device:
        return QStringLiteral("it is a device");
    case OutputTarget::ReadOnly:
        return QStringLiteral("it is read-only");
    case OutputTarget::NotOpen:
        return QStringLiteral("its descriptor is not open");
    case OutputTarget::NotWritable:
        return QStringLiteral("its descriptor is not open for writing");
    case OutputTarget::NotGiven:
        return QStringLiteral("its descriptor is one Korva opened itself, not one it was given");
    }
    return QString();
}

QString RefusalText(const OutputTarget& target)
{
    if (target.reason == OutputTarget::SystemError)
        return ErrorText(target.error);
    if (target.reason == OutputTarget::NoFolder && target.error == EACCES)
        return RefusalText(target.reason) + QStringLiteral(": ") + ErrorText(target.error);
    return RefusalText(target.reason);
}

QString CannotWriteFileMessage(const QString& path, const QString& why)
{
    return WithReason(QStringLiteral("Cannot write the file \"%1\".").arg(QDir::toNativeSeparators(path)), why);
}

TQuietWrites::TQuietWrites()
{
    sigset_t quiet;
    sigemptyset(&quiet);
    sigaddset(&quiet, SIGPIPE);
    sigaddset(&quiet, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &quiet, &saved_);
    sigpending(&pendingBefore_);
}

TQuietWrites::~TQuietWrites()
{
    // A signal a write raised here is taken away before the thread may receive signals again.
    sigset_t pending;
    sigpending(&pending);
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
        if (!sigismember(&pending, signal) || sigismember(&pendingBefore_, signal) || sigismember(&saved_, signal))
            continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        const timespec now {};
        while (sigtimedwait(&one, nullptr, &now) < 0 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

TOutputFile::TOutputFile(const QString& path, Devices devices)
    : path_(path)
    , devices_(devices)
{
}

TOutputFile::~TOutputFile() { Cancel(); }

void TOutputFile::SetExaminedHook(std::function<void()> hook) { ExaminedHook() = std::move(hook); }

void TOutputFile::SetCreatedHook(std::function<void(int)> hook) { CreatedHook() = std::move(hook); }

void TOutputFile::SetNamelessFiles(bool allowed) { NamelessAllowed() = allowed; }

void TOutputFile::SetFaultHook(std::function<int(Step, qint64&)> hook) { FaultHook() = std::move(hook); }

void TOutputFile::Fail(Step step, int error)
{
    failedStep_ = step;
    failedInMemory_ = step == Step::Write && open_ && open_->staged;
    error_ = error != 0 ? error : EIO;
    ok_ = false;
}

QString TOutputFile::Failure() const
{
    if (reason_ != OutputTarget::None)
        return RefusalText(OutputTarget {kind_, reason_, error_, path_});
    if (error_ == 0)
        return QString();
    QString text;
    if (error_ == ESTALE && failedStep_ == Step::Create)
        text = QStringLiteral("it was replaced while it was being opened");
    else if ((error_ == EACCES || error_ == EPERM) && failedStep_ == Step::Create)
        text = QStringLiteral("its folder takes no new file");
    else if (failedStep_ == Step::Rename && !renameBar_.isEmpty())
        text = renameBar_;
    else if (error_ == EBUSY && failedStep_ == Step::Rename)
        text = QStringLiteral("it is a mount point");
    else if ((error_ == ENOSPC || error_ == ENOMEM) && failedInMemory_)
        text = QStringLiteral("there is not enough memory to keep the content until it is written");
    else if (error_ == EPIPE)
        text = QStringLiteral("nothing reads the pipe any more");
    else
        text = WriteErrorText(error_);
    if (restore_ == Restore::Incomplete)
        text += QStringLiteral("; the file is left incomplete");
    return text;
}

bool TOutputFile::InPlace() const { return open_ && open_->inPlace; }

bool TOutputFile::Open()
{
    if (open_)
        return false;
    ok_ = false;
    error_ = 0;
    restore_ = Restore::NotNeeded;
    renameBar_.clear();
    std::unique_ptr<Place> place = Locate(path_);
    kind_ = place->kind;
    reason_ = place->reason;
    error_ = place->error;
    if (kind_ == OutputTarget::CharDevice && devices_ == Devices::Refuse)
        reason_ = OutputTarget::Device;
    if (reason_ != OutputTarget::None)
        return false;
    if (ExaminedHook())
        ExaminedHook()();
    bool opened = false;
    if (kind_ == OutputTarget::CharDevice)
        opened = OpenDevice(*place);
    else if (kind_ == OutputTarget::Descriptor)
        opened = OpenDescriptor(*place);
    // The sticky bit would refuse the rename at the end: the file is written in place, as
    // examined above.
    else if (kind_ == OutputTarget::RegularFile && StickyKeepsFile(place->folderStatus, place->status))
        opened = OpenInPlace(*place);
    else {
        opened = CreateBeside(*place);
        // A folder that takes no new file (another user's shared folder): the file is written
        // in place when it may be written at all, as examined above.
        if (!opened && kind_ == OutputTarget::RegularFile && (errno == EACCES || errno == EPERM)) {
            place->fd.Reset();
            opened = OpenInPlace(*place);
        }
    }
    if (!opened) {
        Fail(Step::Create, errno);
        if (!place->tempName.isEmpty())
            ::unlinkat(place->folder.Get(), place->tempName.constData(), 0);
        return false;
    }
    place->buffer.reserve(kBufferBytes);
    open_ = std::move(place);
    ok_ = true;
    return true;
}

int TOutputFile::Descriptor() const { return open_ ? open_->fd.Get() : -1; }

QString TOutputFile::ReopenName() const
{
    if (!open_)
        return QString();
    if (open_->staged ? ProcFdReachable() : ProcFdUsable())
        return QStringLiteral("/proc/self/fd/%1").arg(open_->fd.Get());
    if (open_->tempName.isEmpty())
        return QString();
    return QFile::decodeName(open_->folderName + '/' + open_->tempName);
}

bool TOutputFile::WriteOut(const char* data, qint64 size)
{
    TQuietWrites quiet;
    while (size > 0) {
        qint64 length = size;
        if (const int error = Fault(Step::Write, length)) {
            Fail(Step::Write, error);
            return false;
        }
        const ssize_t written = ::write(open_->fd.Get(), data, static_cast<size_t>(std::min(length, size)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            Fail(Step::Write, written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool TOutputFile::Flush()
{
    if (!ok_ || !open_)
        return false;
    std::vector<char>& buffer = open_->buffer;
    const bool written = WriteOut(buffer.data(), static_cast<qint64>(buffer.size()));
    buffer.clear();
    return written;
}

bool TOutputFile::Write(const char* data, qint64 size)
{
    if (!ok_ || !open_ || size < 0)
        return false;
    std::vector<char>& buffer = open_->buffer;
    if (buffer.size() + static_cast<size_t>(size) > kBufferBytes) {
        if (!Flush())
            return false;
        if (static_cast<size_t>(size) >= kBufferBytes)
            return WriteOut(data, size);
    }
    buffer.insert(buffer.end(), data, data + size);
    return true;
}

bool TOutputFile::Seek(qint64 position)
{
    if (position < 0 || !Flush())
        return false;
    if (::lseek(open_->fd.Get(), static_cast<off_t>(position), SEEK_SET) != static_cast<off_t>(position)) {
        Fail(Step::Write, errno);
        return false;
    }
    return true;
}

// The content kept in memory, written in place. Room for it is taken first where the file
// system allows, so that a full disk stops the copy before it starts; the old content is kept in
// memory too and written back when the copy fails after all.
bool TOutputFile::CommitInPlace(Place& place, qint64 size)
{
    const int target = place.target.Get();
    struct stat old { };
    if (::fstat(target, &old) != 0) {
        Fail(Step::Copy, errno);
        return false;
    }
    TDescriptor backup;
    if ((::fcntl(target, F_GETFL) & O_ACCMODE) == O_RDWR) {
        backup = TDescriptor(::memfd_create("korva-old-content", MFD_CLOEXEC));
        const int error = backup.Valid() ? CopyBytes(target, backup.Get(), old.st_size, 0, false) : errno;
        if (error != 0) {
            Fail(Step::Write, error == ENOSPC ? ENOMEM : error);
            failedInMemory_ = true;
            return false;
        }
    }
    if (size > old.st_size && ::fallocate(target, FALLOC_FL_KEEP_SIZE, old.st_size, size - old.st_size) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
        Fail(Step::Copy, errno);
        return false;
    }
    bool touched = false;
    int error = CopyBytes(place.fd.Get(), target, size, 0, true, &touched);
    if (error == 0 && ::ftruncate(target, static_cast<off_t>(size)) != 0)
        error = errno;
    const Step step = error != 0 ? Step::Copy : Step::Sync;
    if (error == 0 && (error = Fault(Step::Sync)) == 0 && ::fsync(target) != 0)
        error = errno;
    if (error == 0)
        return true;
    Fail(step, error);
    if (!touched && step == Step::Copy)
        return false;
    const bool restored = backup.Valid() && CopyBytes(backup.Get(), target, old.st_size, 0, false) == 0
        && ::ftruncate(target, old.st_size) == 0 && ::fsync(target) == 0;
    restore_ = restored ? Restore::Restored : Restore::Incomplete;
    return false;
}

// The content kept in memory, written where it goes: into the file in place, or onto the device
// or the descriptor (from where it stands, never replacing what is there).
bool TOutputFile::CommitStaged(Place& place)
{
    struct stat content { };
    if (::fstat(place.fd.Get(), &content) != 0) {
        Fail(Step::Copy, errno);
        return false;
    }
    if (place.inPlace)
        return CommitInPlace(place, content.st_size);
    // What the program printed to its own standard output or error before comes first there.
    if (place.descriptor == STDOUT_FILENO || place.descriptor == STDERR_FILENO)
        std::fflush(place.descriptor == STDOUT_FILENO ? stdout : stderr);
    if (const int error = CopyBytes(place.fd.Get(), place.target.Get(), content.st_size, -1, true)) {
        Fail(Step::Copy, error);
        return false;
    }
    struct stat target { };
    if (::fstat(place.target.Get(), &target) == 0 && S_ISREG(target.st_mode) && ::fsync(place.target.Get()) != 0) {
        Fail(Step::Sync, errno);
        return false;
    }
    return true;
}

bool TOutputFile::Commit()
{
    if (!open_ || open_->committed)
        return false;
    if (!Flush()) {
        Cancel();
        return false;
    }
    Place& place = *open_;
    if (place.staged) {
        if (!CommitStaged(place)) {
            Cancel();
            return false;
        }
    } else {
        // The permissions of the file in place, only now: until here its owner writes it.
        const auto fail = [&](Step step, int error) {
            Fail(step, error);
            Cancel();
            return false;
        };
        if (const int error = Fault(Step::Sync); error != 0 || ::fsync(place.fd.Get()) != 0)
            return fail(Step::Sync, error != 0 ? error : errno);
        if ((kind_ == OutputTarget::RegularFile && ::fchmod(place.fd.Get(), FinalMode(place)) != 0)
            || (place.tempName.isEmpty() && !LinkIntoFolder(place)))
            return fail(Step::Rename, errno);
        if (const int error = Fault(Step::Rename); error != 0
            || ::renameat(place.folder.Get(), place.tempName.constData(), place.folder.Get(), place.leaf.constData())
                != 0) {
            const int why = error != 0 ? error : errno;
            if (why == EPERM || why == EACCES)
                renameBar_ = RenameBar(place);
            return fail(Step::Rename, why);
        }
        place.tempName.clear();
        // The rename itself reaches the disk with the folder.
        const TDescriptor folder(::openat(place.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Valid())
            (void)::fsync(folder.Get());
    }
    place.fd.Reset();
    place.target.Reset();
    place.committed = true;
    return true;
}

void TOutputFile::Cancel()
{
    if (open_ && !open_->committed) {
        open_->fd.Reset();
        if (!open_->tempName.isEmpty())
            ::unlinkat(open_->folder.Get(), open_->tempName.constData(), 0);
    }
    open_.reset();
    ok_ = false;
}

} // namespace korva
