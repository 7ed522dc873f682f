#include "platform/NamedMutex.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace korva {

namespace {

// flock also refuses a second open file of the same process, but the set makes that refusal
// independent of how the lock file was opened and answers without touching the file system.
std::mutex heldMutex;
QSet<QString> heldNames; // guarded by heldMutex

} // namespace

QString TNamedMutex::LockFilePath(const QString& name)
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QStringLiteral("/tmp");
    // The user id keeps users apart in a shared folder such as /tmp.
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex();
    return dir + QStringLiteral("/korva-%1-").arg(getuid()) + QString::fromLatin1(hash) + QStringLiteral(".lock");
}

std::unique_ptr<TNamedMutex> TNamedMutex::Acquire(const QString& name)
{
    std::lock_guard<std::mutex> lock(heldMutex);
    if (heldNames.contains(name))
        return nullptr;
    // O_NOFOLLOW: in a shared folder, never follow a link someone else planted under our name.
    const QByteArray path = LockFilePath(name).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return nullptr;
    }
    heldNames.insert(name);
    return std::unique_ptr<TNamedMutex>(new TNamedMutex(name, fd));
}

TNamedMutex::~TNamedMutex()
{
    std::lock_guard<std::mutex> lock(heldMutex);
    // The file stays: removing it could let a process that opened it a moment earlier lock a
    // file that no longer has this name while a third one creates and locks a new one.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    heldNames.remove(name_);
}

} // namespace korva
