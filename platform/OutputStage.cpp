#include "platform/OutputStage.h"

#include "platform/OutputKinds.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace korva {

TDescriptor TemporaryFolder(QByteArray* name)
{
    const QByteArray named = qgetenv("TMPDIR");
    if (!named.isEmpty()) {
        TDescriptor folder(::open(named.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.Valid()) {
            if (name)
                *name = named;
            return folder;
        }
    }
    if (name)
        *name = "/tmp";
    return TDescriptor(::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool ProcFdReachable() { return ::access("/proc/self/fd", X_OK) == 0; }

int WriteAll(int fd, const char* data, qint64 size, std::optional<TOutputFile::Step> step, off_t at, qint64* written)
{
    TQuietWrites quiet;
    qint64 done = 0;
    const auto finish = [&](int error) {
        if (written)
            *written = done;
        return error;
    };
    while (done < size) {
        qint64 length = size - done;
        if (step) {
            if (const int error = Fault(*step, length))
                return finish(error);
            length = std::min(length, size - done);
        }
        const ssize_t put = at >= 0
            ? ::pwrite(fd, data + done, static_cast<size_t>(length), at + static_cast<off_t>(done))
            : ::write(fd, data + done, static_cast<size_t>(length));
        if (put < 0 && errno == EINTR)
            continue;
        // A descriptor handed over as not waiting (a pipe some shells and parents set so) is
        // waited for here.
        if (put < 0 && errno == EAGAIN) {
            pollfd out {fd, POLLOUT, 0};
            (void)::poll(&out, 1, -1);
            continue;
        }
        if (put <= 0)
            return finish(put < 0 ? errno : ENOSPC);
        done += put;
    }
    return finish(0);
}

TDescriptor CreateStage(int folder, bool& inTemp, OutputFailure& failure)
{
    inTemp = false;
    if (NamelessAllowed() && folder >= 0) {
        TDescriptor fd(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (fd.Valid())
            return fd;
    }
    inTemp = true;
    const auto failed = [&](int error) {
        // Refused by the folder itself: the call that made the file says so.
        failure = {error,
            error == EACCES || error == EPERM ? QStringLiteral("the temporary folder takes no new file")
                                              : StageFailure(error, true)};
        return TDescriptor();
    };
    const TDescriptor temp = TemporaryFolder();
    if (!temp.Valid())
        return failed(errno);
    if (NamelessAllowed()) {
        TDescriptor fd(::openat(temp.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (fd.Valid())
            return fd;
    }
    // A name of its own, taken away as soon as the file is open.
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray name = "korva-waiting." + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        TDescriptor fd(
            ::openat(temp.Get(), name.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.Valid()) {
            ::unlinkat(temp.Get(), name.constData(), 0);
            return fd;
        }
        if (errno != EEXIST)
            return failed(errno);
    }
    return failed(EEXIST);
}

QString StageFailure(int error, bool inTemp)
{
    if (!inTemp)
        return WriteErrorText(error);
    switch (error) {
    case ENOSPC:
        return QStringLiteral("the temporary folder's disk is full");
    case EDQUOT:
        return QStringLiteral("the disk quota of the temporary folder is used up");
    default:
        return WriteErrorText(error);
    }
}

} // namespace korva
