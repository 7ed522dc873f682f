#include "platform/OutputTarget.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The descriptors of the process can be opened again by name, which lets a file without a name
// be linked into its folder and handed to writers that take only names.
bool ProcFdUsable()
{
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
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

// Splits a name into its folder and its last part; false when the last part names a folder.
bool Split(const QByteArray& name, QByteArray& folder, QByteArray& leaf)
{
    const qsizetype slash = name.lastIndexOf('/');
    leaf = name.mid(slash + 1);
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
    return !leaf.isEmpty() && leaf != "." && leaf != "..";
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
    bool throughLink = false;
    TDescriptor folder;
    QByteArray folderName; // for messages and for writers that open by name
    QByteArray leaf;
    struct stat status { };

    // The new file (or the device) once opened.
    TDescriptor fd;
    // The new file's name in the folder; empty while it has none.
    QByteArray tempName;
    std::vector<char> buffer;
    bool committed = false;

    QString Where() const { return QFile::decodeName(folderName == "/" ? "/" + leaf : folderName + '/' + leaf); }
};

namespace {

// Follows the name as the rules allow, one link at a time, looking at each step inside its
// folder without following it; nothing there is opened.
std::unique_ptr<TOutputFile::Place> Locate(const QString& path)
{
    auto place = std::make_unique<TOutputFile::Place>();
    const QByteArray given = QFile::encodeName(path);
    if (given.isEmpty() || given.contains('\0'))
        return place;
    // The name relative to `base`, and the same name as text from the root or the current folder.
    QByteArray name = given;
    QByteArray where = given;
    TDescriptor base;
    for (int links = 0;; ++links) {
        QByteArray folderName;
        QByteArray leaf;
        QByteArray whereFolder;
        QByteArray whereLeaf;
        if (!Split(name, folderName, leaf) || !Split(where, whereFolder, whereLeaf))
            return place;
        TDescriptor folder(
            ::openat(base.Valid() ? base.Get() : AT_FDCWD, folderName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat folderStatus { };
        if (!folder.Valid() || ::fstat(folder.Get(), &folderStatus) != 0)
            return place;
        struct stat status { };
        OutputTarget::Kind kind = OutputTarget::Refused;
        if (::fstatat(folder.Get(), leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // A link to nothing would make a file wherever it points.
            if (errno != ENOENT || links > 0)
                return place;
            kind = OutputTarget::NewFile;
        } else if (S_ISLNK(status.st_mode)) {
            if (links == kMaxLinks || !MayFollow(folderStatus, status))
                return place;
            const QByteArray text = ReadLink(folder.Get(), leaf, status.st_size);
            if (text.isEmpty())
                return place;
            // The link's text starts from the link's own folder.
            name = text;
            where = text.startsWith('/') ? text : whereFolder + '/' + text;
            base = std::move(folder);
            continue;
        } else if (S_ISREG(status.st_mode) && (links == 0 || status.st_uid == ::geteuid())) {
            kind = OutputTarget::RegularFile;
        } else if (S_ISCHR(status.st_mode) && links == 0) {
            kind = OutputTarget::CharDevice;
        } else {
            return place;
        }
        place->kind = kind;
        place->throughLink = links > 0;
        place->folder = std::move(folder);
        place->folderName = whereFolder;
        place->leaf = leaf;
        place->status = status;
        return place;
    }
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

// The file that becomes the target: made in the target's folder, without a name where the
// system allows it, else under a new name of its own that no link can stand in for.
bool CreateBeside(TOutputFile::Place& place)
{
    if (ProcFdUsable())
        place.fd = TDescriptor(::openat(place.folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    for (int tries = 0; !place.fd.Valid() && tries < 100; ++tries) {
        place.tempName = NewTempName(place.leaf);
        place.fd = TDescriptor(::openat(
            place.folder.Get(), place.tempName.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0666));
        if (!place.fd.Valid()) {
            const int error = errno;
            place.tempName.clear();
            if (error != EEXIST)
                return false;
        }
    }
    if (!place.fd.Valid())
        return false;
    // A replaced file keeps its permissions.
    if (place.kind == OutputTarget::RegularFile)
        (void)::fchmod(place.fd.Get(), place.status.st_mode & 0777);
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
    return {place->kind, place->throughLink ? place->Where() : path};
}

QString CannotPrintToFileMessage(const QString& path)
{
    return QStringLiteral("Print error: cannot write the file \"%1\".").arg(QDir::toNativeSeparators(path));
}

TOutputFile::TOutputFile(const QString& path, Devices devices)
    : path_(path)
    , devices_(devices)
{
}

TOutputFile::~TOutputFile() { Cancel(); }

void TOutputFile::SetExaminedHook(std::function<void()> hook) { ExaminedHook() = std::move(hook); }

bool TOutputFile::Open()
{
    if (open_)
        return false;
    ok_ = false;
    std::unique_ptr<Place> place = Locate(path_);
    kind_ = place->kind;
    if (kind_ == OutputTarget::Refused || (kind_ == OutputTarget::CharDevice && devices_ == Devices::Refuse))
        return false;
    if (ExaminedHook())
        ExaminedHook()();
    if (!(kind_ == OutputTarget::CharDevice ? OpenDevice(*place) : CreateBeside(*place))) {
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
    if (kind_ != OutputTarget::CharDevice) {
        if (::fsync(place.fd.Get()) != 0 || (place.tempName.isEmpty() && !LinkIntoFolder(place))
            || ::renameat(place.folder.Get(), place.tempName.constData(), place.folder.Get(), place.leaf.constData())
                != 0) {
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
