#include "platform/OutputWalk.h"

#include "platform/FileNames.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace korva {

namespace {

// As many links in a row as the kernel follows.
constexpr int kMaxLinks = 40;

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

// A number as the system spells it (no sign, no leading zero); -1 for anything else.
int Number(const QByteArray& number)
{
    const char* begin = number.constData();
    const char* end = begin + number.size();
    int value = -1;
    if (number.isEmpty() || (number.size() > 1 && *begin == '0')
        || !std::all_of(begin, end, [](char c) { return c >= '0' && c <= '9'; })
        || std::from_chars(begin, end, value).ec != std::errc())
        return -1;
    return value;
}

// The one rule for links on the way (see the header), decided on the link itself.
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

// Another user's file in a shared folder: only a file of the user's own or of the folder's owner
// may be written there, whoever writes (the folder's owner and root too, the case the system's
// own rule for such folders exists for); anything else there would reach a file another user
// reads and changes.
bool ForeignInSharedFolder(const struct stat& folder, const struct stat& file)
{
    return SharedFolder(folder) && file.st_uid != ::geteuid() && file.st_uid != folder.st_uid;
}

OutputTarget::Reason NotAFile(mode_t mode)
{
    return S_ISDIR(mode) ? OutputTarget::Folder
        : S_ISFIFO(mode) ? OutputTarget::Fifo
        : S_ISSOCK(mode) ? OutputTarget::Socket
                         : OutputTarget::Device;
}

// The text of the link held open (by O_PATH | O_NOFOLLOW); empty when it cannot be read.
QByteArray ReadLink(int link, off_t size)
{
    QByteArray text(std::max<qsizetype>(size, 64) + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlinkat(link, "", text.data(), static_cast<size_t>(text.size()));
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

// The folders walked so far, as text from the root or from the current folder, and for each
// whether it is a shared folder.
class TWalkedName {
public:
    TWalkedName(bool fromRoot, std::vector<bool> shared)
        : fromRoot_(fromRoot)
        , shared_(std::move(shared))
    {
    }
    // Going on from a folder the walk reached before, under the name it had then.
    TWalkedName(const QByteArray& text, std::vector<bool> shared)
        : fromRoot_(text.startsWith('/'))
        , shared_(std::move(shared))
    {
        for (const QByteArray& part : text.split('/'))
            if (!part.isEmpty() && part != ".")
                parts_.push_back(part);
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

std::unique_ptr<TLocated> Refuse(std::unique_ptr<TLocated> place, OutputTarget::Reason reason, int error = 0)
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
std::unique_ptr<TLocated> LocateDescriptor(std::unique_ptr<TLocated> place, int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    const int own = ::fcntl(fd, F_GETFD);
    // Everything the program opens itself is closed on exec (its files being written, its lock,
    // Qt's): a number taken by one of those is a descriptor the program was not given, so the
    // one the user named was not open when it started.
    if (flags < 0 || own < 0 || (own & FD_CLOEXEC) != 0)
        return Refuse(std::move(place), OutputTarget::NotOpen);
    if ((flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_RDONLY)
        return Refuse(std::move(place), OutputTarget::NotWritable);
    place->kind = OutputTarget::Descriptor;
    place->descriptor = fd;
    return place;
}

} // namespace

void TDescriptor::Reset()
{
    if (fd_ >= 0) {
        const int error = errno;
        ::close(fd_);
        errno = error;
    }
    fd_ = -1;
}

namespace {

// The attributes statx reports of the file held open, as far as the file system tells them.
quint64 Attributes(int fd)
{
    struct statx status { };
    if (fd < 0 || ::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, 0, &status) != 0)
        return 0;
    return status.stx_attributes & status.stx_attributes_mask;
}

} // namespace

bool MarkedImmutable(int fd) { return (Attributes(fd) & STATX_ATTR_IMMUTABLE) != 0; }

bool MarkedAppendOnly(int fd) { return (Attributes(fd) & STATX_ATTR_APPEND) != 0; }

OutputFailure ReopenFailure(const TLocated& place, int error)
{
    const TDescriptor now(::openat(place.folder.Get(), place.leaf.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status { };
    if (!now.Valid() || ::fstat(now.Get(), &status) != 0)
        return {error, QString()};
    if (status.st_dev == place.status.st_dev && status.st_ino == place.status.st_ino)
        return {error, QString()};
    if (S_ISLNK(status.st_mode) && !MayFollow(place.folderStatus, status, place.belowShared))
        return {EPERM, RefusalText(OutputTarget::PlantedLink)};
    return {ESTALE, QStringLiteral("it was replaced while it was being opened")};
}

QString TLocated::Where() const { return NameText(folderName == "/" ? "/" + leaf : folderName + '/' + leaf); }

bool SharedFolder(const struct stat& folder) { return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH); }

bool StickyKeepsFile(const struct stat& folder, const struct stat& file)
{
    const uid_t user = ::geteuid();
    return (folder.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user && folder.st_uid != user;
}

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
    if (path.size() == 3 && path[0] == "dev" && path[1] == "fd")
        return Number(path[2]);
    // /proc/self, /proc/thread-self and this process's own number all hold its descriptors.
    if (path.size() == 4 && path[0] == "proc" && path[2] == "fd"
        && (path[1] == "self" || path[1] == "thread-self" || Number(path[1]) == static_cast<int>(::getpid())))
        return Number(path[3]);
    return -1;
}

namespace {

// How a walk takes the end of its name.
struct TWalkRule {
    // The name ends in a folder, entered as every folder on the way: the place is that folder.
    bool toFolder = false;
    // The last part is looked at again where an earlier walk left it: a link there now is not
    // what was compared.
    bool leafAgain = false;
    // The earlier walk reached the last part through a link.
    bool throughLink = false;
};

// Where the walk ends: the folder reached, and what it found under the last part, kept for the
// comparison of outputs also where the name is refused.
std::unique_ptr<TLocated> Reached(std::unique_ptr<TLocated> place, TDescriptor folder, const struct stat& folderStatus,
    const TWalkedName& walked, const QByteArray& leaf = QByteArray(), TDescriptor object = TDescriptor(),
    const struct stat& status = {})
{
    place->belowShared = walked.BelowShared();
    place->object = std::move(object);
    place->folder = std::move(folder);
    place->folderStatus = folderStatus;
    place->folderName = walked.Text();
    place->leaf = leaf;
    place->status = status;
    return place;
}

// Walks parts from the folder held, as Locate describes.
std::unique_ptr<TLocated> Walk(std::unique_ptr<TLocated> place, TDescriptor folder, struct stat folderStatus,
    TWalkedName walked, std::deque<QByteArray> parts, const TWalkRule& rule = {})
{
    int links = 0;
    bool lastThroughLink = rule.throughLink;
    while (!parts.empty()) {
        const QByteArray part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty() && !rule.toFolder;
        if (part == "..") {
            TDescriptor up(::openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!up.Valid() || ::fstat(up.Get(), &folderStatus) != 0)
                return Refuse(std::move(place), OutputTarget::NoFolder, errno);
            folder = std::move(up);
            walked.Enter(part, folderStatus);
            continue;
        }
        // The object under the name itself, never what it points to: whatever is decided below
        // is decided on this descriptor, and a link's text is read through it.
        TDescriptor object(::openat(folder.Get(), part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status { };
        if (!object.Valid() || ::fstat(object.Get(), &status) != 0) {
            const int error = errno;
            if (error == ENOENT && (!last || lastThroughLink)) {
                // What is missing would be made where the walk stands, should anything make it:
                // the folder reached and the parts from the missing one on are kept for that.
                place->missing = part;
                for (const QByteArray& rest : parts)
                    place->missing += '/' + rest;
                place = Reached(std::move(place), std::move(folder), folderStatus, walked);
                // A link to nothing would make a file wherever it points.
                return last ? Refuse(std::move(place), OutputTarget::DanglingLink)
                            : Refuse(std::move(place), OutputTarget::NoFolder, error);
            }
            if (!last || error != ENOENT)
                return Refuse(std::move(place), OutputTarget::NoFolder, error);
            place->kind = OutputTarget::NewFile;
            return Reached(std::move(place), std::move(folder), folderStatus, walked, part);
        }
        if (S_ISLNK(status.st_mode)) {
            if (last && rule.leafAgain)
                return Refuse(std::move(place), OutputTarget::Replaced);
            if (++links > kMaxLinks)
                return Refuse(std::move(place), OutputTarget::TooManyLinks);
            if (!MayFollow(folderStatus, status, walked.BelowShared()))
                return Refuse(std::move(place), OutputTarget::PlantedLink);
            const QByteArray text = ReadLink(object.Get(), status.st_size);
            // A link to /dev/stdout and the like names the descriptor, as the name itself does:
            // what the system would find behind it is the descriptor's file, or a pipe that has no
            // name at all.
            if (last)
                if (const int fd = NamedDescriptor(text); fd >= 0)
                    return LocateDescriptor(std::move(place), fd);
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
            if (!S_ISDIR(status.st_mode))
                return Refuse(std::move(place), OutputTarget::NoFolder, ENOTDIR);
            // The folder examined is the folder entered.
            folder = std::move(object);
            folderStatus = status;
            walked.Enter(part, folderStatus);
            continue;
        }
        // The last part: what is there is kept, refused or not, so that an output the writers
        // refuse is still compared with the run's other files.
        OutputTarget::Reason refusal = OutputTarget::None;
        if (S_ISREG(status.st_mode)) {
            if (lastThroughLink && status.st_uid != ::geteuid())
                refusal = OutputTarget::ForeignLink;
            else if (ForeignInSharedFolder(folderStatus, status))
                refusal = OutputTarget::SharedForeignFile;
            else if (!MayWrite(folder.Get(), part, status))
                refusal = MarkedImmutable(object.Get()) ? OutputTarget::Immutable : OutputTarget::ReadOnly;
            else
                place->kind = OutputTarget::RegularFile;
        } else if (S_ISCHR(status.st_mode) && !lastThroughLink) {
            place->kind = OutputTarget::CharDevice;
        } else {
            refusal = NotAFile(status.st_mode);
        }
        place->throughLink = refusal == OutputTarget::None && lastThroughLink;
        place = Reached(std::move(place), std::move(folder), folderStatus, walked, part, std::move(object), status);
        return refusal == OutputTarget::None ? std::move(place) : Refuse(std::move(place), refusal);
    }
    if (rule.toFolder) {
        place->kind = OutputTarget::NewFile;
        return Reached(std::move(place), std::move(folder), folderStatus, walked);
    }
    return Refuse(std::move(place), OutputTarget::BadName);
}

} // namespace

namespace {

std::unique_ptr<TLocated> WalkName(const QByteArray& given, const TWalkRule& rule)
{
    auto place = std::make_unique<TLocated>();
    std::deque<QByteArray> parts;
    if (given.isEmpty() || given.contains('\0') || !Parts(given, parts, !rule.toFolder))
        return Refuse(std::move(place), OutputTarget::BadName);
    if (!rule.toFolder)
        if (const int fd = NamedDescriptor(given); fd >= 0)
            return LocateDescriptor(std::move(place), fd);
    const bool fromRoot = given.startsWith('/');
    TDescriptor folder(::open(fromRoot ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat folderStatus { };
    if (!folder.Valid() || ::fstat(folder.Get(), &folderStatus) != 0)
        return Refuse(std::move(place), OutputTarget::NoFolder, errno);
    std::vector<bool> shared
        = fromRoot ? std::vector<bool> {SharedFolder(folderStatus)} : SharedFoldersAbove(folder.Get(), folderStatus);
    // A relative name starts from the current folder: the place reached is named from the root all
    // the same, for whatever reads the name later, after the current folder has changed.
    const QByteArray current = fromRoot ? QByteArray() : NameBytes(CurrentFolderName());
    TWalkedName walked = current.startsWith('/') ? TWalkedName(current, std::move(shared))
                                                 : TWalkedName(fromRoot, std::move(shared));
    return Walk(std::move(place), std::move(folder), folderStatus, std::move(walked), std::move(parts), rule);
}

std::unique_ptr<TLocated> WalkFrom(const TLocated& from, const QByteArray& name, const TWalkRule& rule)
{
    auto place = std::make_unique<TLocated>();
    std::deque<QByteArray> parts;
    if (!from.folder.Valid() || name.isEmpty() || name.startsWith('/') || name.contains('\0')
        || !Parts(name, parts, !rule.toFolder))
        return Refuse(std::move(place), OutputTarget::BadName);
    TDescriptor folder(::fcntl(from.folder.Get(), F_DUPFD_CLOEXEC, 0));
    struct stat folderStatus { };
    if (!folder.Valid() || ::fstat(folder.Get(), &folderStatus) != 0)
        return Refuse(std::move(place), OutputTarget::NoFolder, errno);
    TWalkedName walked(from.folderName, SharedFoldersAbove(folder.Get(), folderStatus));
    return Walk(std::move(place), std::move(folder), folderStatus, std::move(walked), std::move(parts), rule);
}

} // namespace

std::unique_ptr<TLocated> Locate(const QByteArray& name) { return WalkName(name, {}); }

std::unique_ptr<TLocated> Locate(const QString& path) { return Locate(NameBytes(path)); }

std::unique_ptr<TLocated> LocateFolder(const QByteArray& name) { return WalkName(name, {.toFolder = true}); }

std::unique_ptr<TLocated> LocateFolderFrom(const TLocated& from, const QByteArray& name)
{
    return WalkFrom(from, name, {.toFolder = true});
}

std::unique_ptr<TLocated> LocateAgain(const TLocated& held)
{
    auto place = std::make_unique<TLocated>();
    if (held.kind == OutputTarget::Descriptor)
        return LocateDescriptor(std::move(place), held.descriptor);
    if (held.kind == OutputTarget::Refused || held.leaf.isEmpty()) {
        place->kind = OutputTarget::Refused;
        place->reason = held.reason != OutputTarget::None ? held.reason : OutputTarget::BadName;
        place->error = held.error;
        return place;
    }
    TDescriptor folder(::fcntl(held.folder.Get(), F_DUPFD_CLOEXEC, 0));
    struct stat folderStatus { };
    if (!folder.Valid() || ::fstat(folder.Get(), &folderStatus) != 0)
        return Refuse(std::move(place), OutputTarget::NoFolder, errno);
    // What lies above the folder was decided by the walk that reached it.
    TWalkedName walked(held.folderName, {held.belowShared, SharedFolder(folderStatus)});
    return Walk(std::move(place), std::move(folder), folderStatus, std::move(walked), {held.leaf},
        {.leafAgain = true, .throughLink = held.throughLink});
}

std::unique_ptr<TLocated> CopyOfPlace(const TLocated& from)
{
    auto place = std::make_unique<TLocated>();
    place->kind = from.kind;
    place->reason = from.reason;
    place->error = from.error;
    place->throughLink = from.throughLink;
    if (from.folder.Valid())
        place->folder = TDescriptor(::fcntl(from.folder.Get(), F_DUPFD_CLOEXEC, 0));
    place->folderStatus = from.folderStatus;
    place->folderName = from.folderName;
    place->leaf = from.leaf;
    place->status = from.status;
    place->belowShared = from.belowShared;
    place->descriptor = from.descriptor;
    place->missing = from.missing;
    return place;
}

std::unique_ptr<TLocated> LocateToBeMade(const TLocated& stopped)
{
    auto nowhere = [] {
        auto place = std::make_unique<TLocated>();
        place->kind = OutputTarget::Refused;
        place->reason = OutputTarget::NoFolder;
        place->error = ENOENT;
        return place;
    };
    const TLocated* at = &stopped;
    std::unique_ptr<TLocated> walkedOn;
    for (int walks = 0; walks <= kMaxLinks; ++walks) {
        if (at->kind != OutputTarget::Refused || at->missing.isEmpty())
            return walkedOn ? std::move(walkedOn) : nowhere();
        // The folders still to be made are made as the name spells them, so a ".." after one
        // takes it off; where a ".." was met, the rest may lead back into folders and files that
        // exist, and is walked on from the folder reached.
        QList<QByteArray> kept;
        bool steppedBack = false;
        for (const QByteArray& part : at->missing.split('/')) {
            if (part != "..") {
                kept.append(part);
                continue;
            }
            steppedBack = true;
            if (!kept.isEmpty() && kept.back() != "..")
                kept.removeLast();
            else
                kept.append(part);
        }
        if (kept.isEmpty() || kept.back() == "..")
            return nowhere();
        if (!steppedBack) {
            std::unique_ptr<TLocated> place = CopyOfPlace(*at);
            place->missing = kept.join('/');
            return place;
        }
        walkedOn = LocateFrom(*at, kept.join('/'));
        at = walkedOn.get();
    }
    return nowhere();
}

std::unique_ptr<TLocated> LocateFrom(const TLocated& from, const QByteArray& name) { return WalkFrom(from, name, {}); }

} // namespace korva
