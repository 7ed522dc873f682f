#include "platform/NamedMutex.h"

#include "platform/FileNames.h"
#include "platform/OutputStage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace korva {

namespace {

// flock also refuses a second open file of the same process, but the set makes that refusal
// independent of how the lock file was opened and answers without touching the file system.
std::mutex heldMutex;
QSet<QString> heldNames; // guarded by heldMutex

// A runtime folder given by the session counts when it is a folder of this user's that no one
// else can write to.
bool IsPrivateRuntimeFolder(const QString& folder)
{
    struct stat status { };
    return !folder.isEmpty() && ::lstat(NameBytes(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::geteuid() && (status.st_mode & 022) == 0;
}

QString RuntimeFolder() { return NameText(qgetenv("XDG_RUNTIME_DIR")); }

bool UsesRuntimeFolder() { return IsPrivateRuntimeFolder(RuntimeFolder()); }

// The user's own folder in the temporary folder.
QByteArray OwnFolder() { return "korva-" + QByteArray::number(::geteuid()); }

// The lock file of a name, in the lock folder.
QByteArray LockFileName(const QString& name)
{
    // The name's bytes: two names that differ in a byte that is not UTF-8 are two locks.
    return "korva-" + QCryptographicHash::hash(NameBytes(name), QCryptographicHash::Sha256).toHex() + ".lock";
}

QString Refusal(const QString& folder)
{
    return QStringLiteral("Documents cannot be locked: the folder for the locks, %1, is not a private folder of "
                          "this user (it must belong to the user and have mode 0700).")
        .arg(ShownName(QDir::toNativeSeparators(folder)));
}

// Opens the lock folder, making it first when it is the program's own folder under the
// temporary folder (reached through the folder held open, whatever the current folder is now).
// Every check is made on the opened folder, so it cannot be swapped for another between the
// check and the use. -1 with problem set when the folder will not do.
int OpenLockFolder(QString& problem)
{
    const bool own = !UsesRuntimeFolder();
    const TDescriptor temp = own ? TemporaryFolder() : TDescriptor();
    const int base = own ? temp.Get() : AT_FDCWD;
    const QByteArray name = own ? OwnFolder() : NameBytes(QDir::cleanPath(RuntimeFolder()));
    if (own && (!temp.Valid() || (::mkdirat(base, name.constData(), 0700) != 0 && errno != EEXIST))) {
        problem = Refusal(TNamedMutex::LockFolder());
        return -1;
    }
    const int fd = ::openat(base, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status { };
    const bool usable = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (own ? (status.st_mode & 07777) == 0700 : (status.st_mode & 022) == 0);
    if (!usable) {
        if (fd >= 0)
            ::close(fd);
        problem = Refusal(TNamedMutex::LockFolder());
        return -1;
    }
    return fd;
}

} // namespace

QString TNamedMutex::LockFolder()
{
    if (UsesRuntimeFolder())
        return QDir::cleanPath(RuntimeFolder());
    // The temporary folder is shared; the user's own folder in it is not.
    QByteArray temp;
    (void)TemporaryFolder(&temp);
    QString folder = NameText(temp);
    if (!folder.startsWith(u'/'))
        folder = CurrentFolderName() + u'/' + folder;
    return QDir::cleanPath(folder) + u'/' + QString::fromLatin1(OwnFolder());
}

QString TNamedMutex::LockFilePath(const QString& name)
{
    return LockFolder() + u'/' + QString::fromLatin1(LockFileName(name));
}

std::unique_ptr<TNamedMutex> TNamedMutex::Acquire(const QString& name, QString* problem)
{
    std::lock_guard<std::mutex> lock(heldMutex);
    if (problem)
        problem->clear();
    if (heldNames.contains(name))
        return nullptr;
    QString refusal;
    const int folder = OpenLockFolder(refusal);
    if (folder < 0) {
        if (problem)
            *problem = refusal;
        return nullptr;
    }
    // O_NOFOLLOW: never follow a link, whoever put it there.
    const QByteArray file = LockFileName(name);
    int fd = -1;
    // A holder removes its file when it lets go; a file locked just after that is no longer
    // the one under the name, so the take starts over with a fresh file.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        fd = ::openat(folder, file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            break;
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(fd);
            fd = -1;
            break;
        }
        struct stat opened {
        }, named {};
        if (::fstat(fd, &opened) != 0 || ::fstatat(folder, file.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        ::close(folder);
        return nullptr;
    }
    heldNames.insert(name);
    return std::unique_ptr<TNamedMutex>(new TNamedMutex(name, fd, folder, file));
}

TNamedMutex::~TNamedMutex()
{
    std::lock_guard<std::mutex> lock(heldMutex);
    // Removed while still locked, so lock files do not pile up; a taker that opened it a moment
    // earlier finds the name gone once it gets the lock, and starts over (Acquire).
    struct stat opened {
    }, named {};
    if (::fstat(fd_, &opened) == 0 && ::fstatat(folder_, file_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        ::unlinkat(folder_, file_.constData(), 0);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    ::close(folder_);
    heldNames.remove(name_);
}

} // namespace korva
