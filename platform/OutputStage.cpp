/*
 * Makes new files that leave no name behind for a link to take over, writes buffers out in full,
 * and makes the stage that holds content until Commit. HoldTemporaryFolder opens the temporary
 * folder once and keeps it in HeldFolder, and TemporaryFolder then hands out copies of that
 * descriptor, or opens the folder afresh when nothing was held. CreateNewFile tries a file without
 * a name first and falls back to random names from NewName. NameNewFile and LinkAs give a nameless
 * file its name later, and CreateStage chooses between the target's folder and the temporary one.
 */
#include "platform/OutputStage.h"

#include "platform/FileNames.h"
#include "platform/OutputKinds.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace korva {

namespace {

TDescriptor OpenTemporaryFolder(QByteArray* name)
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
    // The name is "/tmp" even when that open fails too, so a message can still name the folder
    // tried.
    if (name)
        *name = "/tmp";
    return TDescriptor(::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

struct THeldFolder {
    bool held = false;
    TDescriptor folder;
    int error = 0; // why it could not be opened
    QByteArray name;
};

THeldFolder& HeldFolder()
{
    static THeldFolder held;
    return held;
}

} // namespace

void HoldTemporaryFolder()
{
    THeldFolder& held = HeldFolder();
    held.folder = OpenTemporaryFolder(&held.name);
    held.error = held.folder.Valid() ? 0 : errno;
    // A relative TMPDIR is made whole with the current folder of this moment, so the name still
    // matches the held descriptor if the current folder changes later.
    if (!held.name.startsWith('/')) {
        const QByteArray current = NameBytes(CurrentFolderName());
        if (!current.isEmpty())
            held.name = current + (current.endsWith('/') ? "" : "/") + held.name;
    }
    held.held = true;
}

TDescriptor TemporaryFolder(QByteArray* name)
{
    const THeldFolder& held = HeldFolder();
    // Nothing held: every call opens the folder again, and the name may differ between calls.
    if (!held.held)
        return OpenTemporaryFolder(name);
    if (name)
        *name = held.name;
    if (!held.folder.Valid()) {
        errno = held.error;
        return TDescriptor();
    }
    // A copy, so the caller owns and closes its own descriptor while the held one stays open.
    return TDescriptor(::fcntl(held.folder.Get(), F_DUPFD_CLOEXEC, 0));
}

namespace {

// A new name: stem and six letters.
QByteArray NewName(const QByteArray& stem)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = stem;
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
    return name;
}

// Links the file without a name into folder as name: through the descriptor itself or, where
// the system lets only /proc do that for this user, through the descriptor's name there. 0, or
// the error of the way that went furthest.
int LinkAs(int fd, int folder, const char* name)
{
    if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0)
        return 0;
    if (errno == EEXIST)
        return EEXIST;
    // The fallback runs for any error but EEXIST, since an existing name is already the answer.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), folder, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

} // namespace

TDescriptor CreateNewFile(int folder, NewFileName naming, const QByteArray& stem, mode_t mode, QByteArray* name)
{
    if (name)
        name->clear();
    // Kept always takes a real name. Otherwise a file without a name comes first, unless a test
    // turns that off.
    if (naming != NewFileName::Kept && NamelessAllowed()) {
        TDescriptor fd(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        const int error = errno;
        // The kernel finds the descriptor, and checks the right to link it, before it finds "."
        // taken: EEXIST, and nothing made, exactly where a name can be given later.
        if (fd.Valid() && (naming != NewFileName::Later || LinkAs(fd.Get(), folder, ".") == EEXIST))
            return fd;
        // NamelessOnly never falls back to a named file.
        if (naming == NewFileName::NamelessOnly) {
            errno = fd.Valid() ? EOPNOTSUPP : error;
            return TDescriptor();
        }
    } else if (naming == NewFileName::NamelessOnly) {
        errno = EOPNOTSUPP;
        return TDescriptor();
    }
    // Only EEXIST tries another name. With 62^6 names a clash is rare, and 100 clashes give
    // EEXIST.
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray made = NewName(stem);
        TDescriptor fd(::openat(folder, made.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, mode));
        if (fd.Valid()) {
            // Unlinked at once, so nothing stays named in the folder, even if the program is
            // killed.
            if (naming == NewFileName::NamelessOrRemoved)
                ::unlinkat(folder, made.constData(), 0);
            else if (name)
                *name = made;
            return fd;
        }
        // errno still holds openat's error for the caller.
        if (errno != EEXIST)
            return TDescriptor();
    }
    errno = EEXIST;
    return TDescriptor();
}

int NameNewFile(int fd, int folder, const QByteArray& stem, QByteArray& name)
{
    for (int tries = 0; tries < 100; ++tries) {
        name = NewName(stem);
        const int error = LinkAs(fd, folder, name.constData());
        if (error == 0)
            return 0;
        // Cleared on each failure, so the caller finds name empty whenever the call fails.
        name.clear();
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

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
        // A test may lower length to force a short write. The min keeps it from growing past what
        // is left to write.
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
        // A write of zero bytes would otherwise loop forever, so it counts as a full disk. done
        // still reports the bytes already out.
        if (put <= 0)
            return finish(put < 0 ? errno : ENOSPC);
        done += put;
    }
    return finish(0);
}

TDescriptor CreateStage(int folder, bool& inTemp, OutputFailure& failure)
{
    inTemp = false;
    // In the target's folder only a file without a name will do; any failure there falls through
    // to the temporary folder without being recorded.
    if (folder >= 0) {
        TDescriptor fd = CreateNewFile(folder, NewFileName::NamelessOnly, {}, 0600);
        if (fd.Valid())
            return fd;
    }
    // Set before any temporary file is tried, so a failure's text names the temporary folder.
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
    // The stem gives the file its name only for the moment before it is unlinked.
    TDescriptor fd = CreateNewFile(temp.Get(), NewFileName::NamelessOrRemoved, "korva-waiting.", 0600);
    if (fd.Valid())
        return fd;
    return failed(errno);
}

QString StageFailure(int error, bool inTemp)
{
    // Space errors are pinned on the temporary folder, so the user does not take the target's disk
    // for full.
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
