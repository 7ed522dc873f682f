// The target written in place, where its folder takes no new file (or lets only the file's owner
// replace it) and the file itself may be written. The new content waits in a nameless file on
// disk until Commit; nothing of the target changes before. At Commit room is reserved for the
// whole new size (holes included), so that a full disk stops the copy before its first byte; the
// old bytes each part of the copy overwrites are kept on disk first and only those are written
// back when the copy fails after all.
#include "platform/OutputKinds.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

namespace korva {

namespace {

constexpr size_t kChunkBytes = size_t(1) << 16;

int ReadSome(int fd, char* data, size_t size, off_t at)
{
    for (;;) {
        const ssize_t got = ::pread(fd, data, size, at);
        if (got < 0 && errno == EINTR)
            continue;
        return static_cast<int>(got < 0 ? -errno : got);
    }
}

class TInPlace : public TStagedKind {
public:
    explicit TInPlace(std::unique_ptr<TLocated> place)
        : place_(std::move(place))
    {
    }
    bool Open(OutputFailure& failure);
    bool Commit() override;
    bool InPlace() const override { return true; }

private:
    // Puts back the old bytes kept of [0, end) and the old size and times.
    bool Restore(int backup, off_t end, const struct stat& old);

    std::unique_ptr<TLocated> place_;
};

bool TInPlace::Open(OutputFailure& failure)
{
    TLocated& place = *place_;
    const auto failed = [&](int error, const QString& why = QString()) {
        Fail(error, why);
        failure = failure_;
        return false;
    };
    constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    // Read as well, to keep aside the old bytes the copy overwrites.
    target_ = TDescriptor(::openat(place.folder.Get(), place.leaf.constData(), O_RDWR | kFlags));
    if (!target_.Valid() && errno == EACCES)
        target_ = TDescriptor(::openat(place.folder.Get(), place.leaf.constData(), O_WRONLY | kFlags));
    if (!target_.Valid()) {
        // Decided on what is under the name now: a link put there says the link rule's reason.
        Fail(ReopenFailure(place, errno));
        failure = failure_;
        return false;
    }
    struct stat status { };
    const int flags = ::fcntl(target_.Get(), F_GETFL);
    if (::fstat(target_.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_ino != place.status.st_ino
        || status.st_dev != place.status.st_dev || flags < 0)
        return failed(ESTALE, QStringLiteral("it was replaced while it was being opened"));
    if (::fcntl(target_.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return failed(errno);
    if (!MakeStage(place.folder.Get())) {
        failure = failure_;
        return false;
    }
    return true;
}

bool TInPlace::Restore(int backup, off_t end, const struct stat& old)
{
    if (backup < 0)
        return false;
    std::vector<char> chunk(kChunkBytes);
    for (off_t at = 0; at < end;) {
        const int got = ReadSome(backup, chunk.data(), static_cast<size_t>(std::min<off_t>(end - at, off_t(chunk.size()))), at);
        if (got <= 0 || WriteAll(target_.Get(), chunk.data(), got, std::nullopt, at) != 0)
            return false;
        at += got;
    }
    const timespec times[2] = {old.st_atim, old.st_mtim};
    return ::ftruncate(target_.Get(), old.st_size) == 0 && ::fsync(target_.Get()) == 0
        && ::futimens(target_.Get(), times) == 0;
}

bool TInPlace::Commit()
{
    TQuietWrites quiet;
    const int target = target_.Get();
    struct stat content { };
    struct stat old { };
    if (::fstat(stage_.Get(), &content) != 0 || ::fstat(target, &old) != 0)
        return Fail(errno);
    const off_t size = content.st_size;
    // Room for the whole new content, the old file's holes included: a full disk is met here,
    // before any byte of the file changes.
    qint64 reserved = size;
    if (const int error = Fault(Step::Reserve, reserved))
        return Fail(error);
    // Taking room counts as a change of the file: its time is put back whenever the write fails.
    const timespec oldTimes[2] = {old.st_atim, old.st_mtim};
    if (size > 0 && ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS
        && errno != EINVAL) {
        const int error = errno;
        (void)::futimens(target, oldTimes);
        return Fail(error);
    }
    // The old bytes the copy overwrites, kept on disk as it goes (a file the user may only write
    // cannot be read back: it is left incomplete when the copy fails).
    bool backupInTemp = false;
    TDescriptor backup;
    if ((::fcntl(target, F_GETFL) & O_ACCMODE) == O_RDWR) {
        // Kept as the waiting content is, beside the file where its folder takes a nameless one.
        OutputFailure failure;
        backup = CreateStage(place_->folder.Get(), backupInTemp, failure);
        if (!backup.Valid()) {
            (void)::futimens(target, oldTimes);
            return Fail(failure);
        }
    }
    std::vector<char> chunk(kChunkBytes);
    std::vector<char> before(kChunkBytes);
    // Keeps the old bytes of [from, to) aside; 0 or the error.
    const auto keepOld = [&](off_t from, off_t to) {
        for (off_t at = from; backup.Valid() && at < to;) {
            const int kept = ReadSome(target, before.data(), static_cast<size_t>(std::min<off_t>(to - at, off_t(before.size()))), at);
            if (kept <= 0)
                return kept < 0 ? -kept : EIO;
            if (const int error = WriteAll(backup.Get(), before.data(), kept, std::nullopt, at))
                return error;
            at += kept;
        }
        return 0;
    };
    off_t touched = 0;
    const auto failed = [&](int error, const QString& why = QString()) {
        Fail(error, why);
        if (touched > 0)
            failure_.incomplete = !Restore(backup.Get(), std::min(touched, old.st_size), old);
        else
            (void)::futimens(target, oldTimes);
        return false;
    };
    for (off_t done = 0; done < size;) {
        const int got = ReadSome(stage_.Get(), chunk.data(), static_cast<size_t>(std::min<off_t>(size - done, off_t(chunk.size()))), done);
        if (got <= 0)
            return failed(got < 0 ? -got : EIO);
        if (const int error = keepOld(done, std::min<off_t>(done + got, old.st_size)))
            return failed(error, error == EIO ? QString() : StageFailure(error, backupInTemp));
        qint64 put = 0;
        const int error = WriteAll(target, chunk.data(), got, Step::Copy, done, &put);
        touched = std::max<off_t>(touched, done + static_cast<off_t>(put));
        if (error != 0)
            return failed(error);
        done += got;
    }
    if (const int error = Fault(Step::Sync); error != 0 || ::fsync(target) != 0)
        return failed(error != 0 ? error : errno);
    // A shorter content ends the file only once it is on the disk: the old tail is not kept
    // aside (a whole old file would be), so up to here it is still there.
    if (size < old.st_size && ::ftruncate(target, size) != 0)
        return failed(errno);
    if (size < old.st_size && ::fsync(target) != 0) {
        Fail(errno);
        failure_.incomplete = true;
        return false;
    }
    stage_.Reset();
    target_.Reset();
    return true;
}

} // namespace

std::unique_ptr<TOutputKind> OpenInPlace(std::unique_ptr<TLocated>& place, OutputFailure& failure)
{
    auto inPlace = std::make_unique<TInPlace>(std::move(place));
    if (!inPlace->Open(failure))
        return nullptr;
    return inPlace;
}

} // namespace korva
