#include "platform/OutputTarget.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva {

OutputTarget ExamineOutputTarget(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (name.isEmpty())
        return {OutputTarget::Refused, path};
    if (::lstat(name.constData(), &status) != 0)
        return {errno == ENOENT ? OutputTarget::NewFile : OutputTarget::Refused, path};
    if (S_ISREG(status.st_mode))
        return {OutputTarget::RegularFile, path};
    if (S_ISCHR(status.st_mode))
        return {OutputTarget::CharDevice, path};
    if (!S_ISLNK(status.st_mode))
        return {OutputTarget::Refused, path};
    struct stat target {};
    if (::stat(name.constData(), &target) != 0 || !S_ISREG(target.st_mode) || target.st_uid != ::geteuid())
        return {OutputTarget::Refused, path};
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return {OutputTarget::Refused, path};
    return {OutputTarget::RegularFile, resolved};
}

int OpenCharDeviceForWriting(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace korva
