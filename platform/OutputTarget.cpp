#include "platform/OutputTarget.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

bool& NamelessAllowed()
{
    static bool allowed = true;
    return allowed;
}

// The descriptors of the process can be opened again by name, which lets a file without a name
// be linked into its folder and handed to writers that take only names.
bool ProcFdUsable()
{
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable && NamelessAllowed();
}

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
        if (fd_ >= 0)
            ::close(fd_);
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

// The kernel's link protection, whether or not it is switched on: in a sticky folder that
// everyone may write to, a link is followed only when it belongs to the follower or to the
// folder's owner.
bool MayFollow(const struct stat& folder, const struct stat& link)
{
    if (link.st_uid == ::geteuid())
        return true;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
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

} // namespace

// Where a name leads: the folder of the place the bytes go, held open, the last part of the
// name there and what was found under it (not followed).
struct TOutputFile::Place {
    OutputTarget::Kind kind = OutputTarget::Refused;
    OutputTarget::Reason reason = OutputTarget::None;
    bool throughLink = false;
    TDescriptor folder;
    QByteArray folderName; // for messages and for writers that open by name
    QByteArray leaf;
    struct stat status { };

    // The new file (or the device, or the file written in place) once opened.
    TDescriptor fd;
    // The new file's name in the folder; empty while it has none.
    QByteArray tempName;
    bool inPlace = false;
    std::vector<char> buffer;
    bool committed = false;

    QString Where() const { return QFile::decodeName(folderName == "/" ? "/" + leaf : folderName + '/' + leaf); }
};

namespace {

// The folders walked so far, as text from the root or from the current folder.
class TWalkedName {
public:
    explicit TWalkedName(bool fromRoot)
        : fromRoot_(fromRoot)
    {
    }
    void Root()
    {
        fromRoot_ = true;
        parts_.clear();
    }
    void Enter(const QByteArray& part)
    {
        if (part != "..")
            parts_.push_back(part);
        else if (!parts_.empty() && parts_.back() != "..")
            parts_.pop_back();
        else if (!fromRoot_)
            parts_.push_back(part);
    }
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
};

std::unique_ptr<TOutputFile::Place> Refuse(std::unique_ptr<TOutputFile::Place> place, OutputTarget::Reason reason)
{
    place->kind = OutputTarget::Refused;
    place->reason = reason;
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
    const bool fromRoot = given.startsWith('/');
    TDescriptor folder(::open(fromRoot ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat folderStatus { };
    if (!folder.Valid() || ::fstat(folder.Get(), &folderStatus) != 0)
        return Refuse(std::move(place), OutputTarget::NoFolder);
    TWalkedName walked(fromRoot);
    int links = 0;
    bool lastThroughLink = false;
    while (!parts.empty()) {
        const QByteArray part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (part == "..") {
            TDescriptor up(::openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!up.Valid() || ::fstat(up.Get(), &folderStatus) != 0)
                return Refuse(std::move(place), OutputTarget::NoFolder);
            folder = std::move(up);
            walked.Enter(part);
            continue;
        }
        struct stat status { };
        if (::fstatat(folder.Get(), part.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // A link to nothing would make a file wherever it points.
            if (!last || errno != ENOENT)
                return Refuse(std::move(place), OutputTarget::NoFolder);
            if (lastThroughLink)
                return Refuse(std::move(place), OutputTarget::DanglingLink);
            place->kind = OutputTarget::NewFile;
        } else if (S_ISLNK(status.st_mode)) {
            if (++links > kMaxLinks)
                return Refuse(std::move(place), OutputTarget::TooManyLinks);
            if (!MayFollow(folderStatus, status))
                return Refuse(std::move(place), OutputTarget::PlantedLink);
            const QByteArray text = ReadLink(folder.Get(), part, status.st_size);
            std::deque<QByteArray> target;
            if (text.isEmpty() || !Parts(text, target, last))
                return Refuse(std::move(place), OutputTarget::Folder);
            // The link's text starts from the link's own folder, or from the root.
            if (text.startsWith('/')) {
                folder = TDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder.Valid() || ::fstat(folder.Get(), &folderStatus) != 0)
                    return Refuse(std::move(place), OutputTarget::NoFolder);
                walked.Root();
            }
            parts.insert(parts.begin(), target.begin(), target.end());
            lastThroughLink = lastThroughLink || last;
            continue;
        } else if (!last) {
            TDescriptor next(::openat(folder.Get(), part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.Valid() || ::fstat(next.Get(), &folderStatus) != 0)
                return Refuse(std::move(place), OutputTarget::NoFolder);
            folder = std::move(next);
            walked.Enter(part);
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

// The permissions of a replaced file; a new file takes those the user's mask leaves.
mode_t FinalMode(const TOutputFile::Place& place) { return place.status.st_mode & 0777; }

// The file that becomes the target: made in the target's folder, without a name where the
// system allows it, else under a new name of its own that no link can stand in for. It is made
// with no more permissions for others than it will have in place, and writable by its owner
// until then (a printer opens it again by name to write it).
bool CreateBeside(TOutputFile::Place& place)
{
    const mode_t mode = place.kind == OutputTarget::RegularFile ? FinalMode(place) | S_IRUSR | S_IWUSR : 0666;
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
    if (CreatedHook())
        CreatedHook()(place.fd.Get());
    return true;
}

// The file itself, for a folder that takes no new file: opened without waiting, checked to be
// the one examined, and emptied.
bool OpenInPlace(TOutputFile::Place& place)
{
    constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    place.fd = TDescriptor(::openat(place.folder.Get(), place.leaf.constData(), O_RDWR | kFlags));
    if (!place.fd.Valid() && errno == EACCES)
        place.fd = TDescriptor(::openat(place.folder.Get(), place.leaf.constData(), O_WRONLY | kFlags));
    if (!place.fd.Valid())
        return false;
    struct stat status { };
    const int flags = ::fcntl(place.fd.Get(), F_GETFL);
    if (::fstat(place.fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_ino != place.status.st_ino
        || status.st_dev != place.status.st_dev || flags < 0) {
        errno = EAGAIN;
        return false;
    }
    if (::fcntl(place.fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(place.fd.Get(), 0) != 0)
        return false;
    place.inPlace = true;
    return true;
}

// The device named, opened without waiting and checked to be the one examined.
bool OpenDevice(TOutputFile::Place& place)
{
    place.fd = TDescriptor(::openat(
        place.folder.Get(), place.leaf.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!place.fd.Valid())
        return false;
    struct stat status { };
    const int flags = ::fcntl(place.fd.Get(), F_GETFL);
    return ::fstat(place.fd.Get(), &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == place.status.st_rdev
        && status.st_ino == place.status.st_ino && status.st_dev == place.status.st_dev && flags >= 0
        && ::fcntl(place.fd.Get(), F_SETFL, flags & ~O_NONBLOCK) == 0;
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

} // namespace

OutputTarget ExamineOutputTarget(const QString& path)
{
    const std::unique_ptr<TOutputFile::Place> place = Locate(path);
    return {place->kind, place->reason, place->throughLink ? place->Where() : path};
}

QString CannotPrintToFileMessage(const QString& path)
{
    return QStringLiteral("Print error: cannot write the file \"%1\".").arg(QDir::toNativeSeparators(path));
}

QString RefusalText(OutputTarget::Reason reason)
{
    switch (reason) {
    case OutputTarget::None:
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
    }
    return QString();
}

QString CannotWriteFileMessage(const QString& path, const QString& why)
{
    QString message = QStringLiteral("Cannot write the file \"%1\"").arg(QDir::toNativeSeparators(path));
    return why.isEmpty() ? message + u'.' : message + QStringLiteral(": ") + why + u'.';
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

QString TOutputFile::Failure() const
{
    if (reason_ != OutputTarget::None)
        return RefusalText(reason_);
    switch (error_) {
    case 0:
        return QString();
    case EACCES:
    case EPERM:
        return QStringLiteral("its folder takes no new file");
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    case EROFS:
        return QStringLiteral("the disk is read-only");
    case EFBIG:
        return QStringLiteral("the file grows too large");
    default:
        break;
    }
    QString text = QString::fromLocal8Bit(::strerror(error_));
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

bool TOutputFile::InPlace() const { return open_ && open_->inPlace; }

bool TOutputFile::Open()
{
    if (open_)
        return false;
    ok_ = false;
    error_ = 0;
    std::unique_ptr<Place> place = Locate(path_);
    kind_ = place->kind;
    reason_ = place->reason;
    if (kind_ == OutputTarget::CharDevice && devices_ == Devices::Refuse)
        reason_ = OutputTarget::Device;
    if (reason_ != OutputTarget::None)
        return false;
    if (ExaminedHook())
        ExaminedHook()();
    bool opened = kind_ == OutputTarget::CharDevice ? OpenDevice(*place) : CreateBeside(*place);
    // A folder that takes no new file (another user's shared folder): the file is written in
    // place when it may be written at all, as examined above.
    if (!opened && kind_ == OutputTarget::RegularFile && (errno == EACCES || errno == EPERM))
        opened = OpenInPlace(*place);
    if (!opened) {
        error_ = errno;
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
    if (ProcFdUsable())
        return QStringLiteral("/proc/self/fd/%1").arg(open_->fd.Get());
    if (open_->tempName.isEmpty())
        return QString();
    return QFile::decodeName(open_->folderName + '/' + open_->tempName);
}

bool TOutputFile::WriteOut(const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(open_->fd.Get(), data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : ENOSPC;
            ok_ = false;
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
    if (kind_ == OutputTarget::CharDevice || position < 0 || !Flush())
        return false;
    if (::lseek(open_->fd.Get(), static_cast<off_t>(position), SEEK_SET) != static_cast<off_t>(position)) {
        error_ = errno;
        ok_ = false;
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
    if (place.inPlace) {
        if (::fsync(place.fd.Get()) != 0) {
            error_ = errno;
            Cancel();
            return false;
        }
    } else if (kind_ != OutputTarget::CharDevice) {
        // The permissions of the file in place, only now: until here its owner writes it.
        if (::fsync(place.fd.Get()) != 0
            || (kind_ == OutputTarget::RegularFile && ::fchmod(place.fd.Get(), FinalMode(place)) != 0)
            || (place.tempName.isEmpty() && !LinkIntoFolder(place))
            || ::renameat(place.folder.Get(), place.tempName.constData(), place.folder.Get(), place.leaf.constData())
                != 0) {
            error_ = errno;
            Cancel();
            return false;
        }
        place.tempName.clear();
        // The rename itself reaches the disk with the folder.
        const TDescriptor folder(::openat(place.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Valid())
            (void)::fsync(folder.Get());
    }
    place.fd.Reset();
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
