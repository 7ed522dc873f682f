// A stream: a device named directly (/dev/null, a terminal) or a descriptor the program was given
// (a pipe, a terminal, a file the shell opened), written from where it stands, never opened anew
// or replaced. Two kinds: one that writes the bytes as they come, as every Unix tool writes (there
// is no earlier content to keep; a failure part way is reported), and one for a writer that goes
// back over what it wrote (a video's headers, a printer), whose content waits in a stage in the
// temporary folder and is copied out at Commit.
#include "platform/OutputKinds.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

namespace korva {

namespace {

constexpr size_t kChunkBytes = size_t(1) << 16;

// Opens the stream the place stands for into target; false with the failure recorded.
bool OpenTarget(const TLocated& place, TDescriptor& target, OutputFailure& failure)
{
    if (place.kind == OutputTarget::Descriptor) {
        // A copy of the descriptor the name stands for, which stays the process's own.
        target = TDescriptor(::fcntl(place.descriptor, F_DUPFD_CLOEXEC, 3));
        if (!target.Valid()) {
            failure = {errno, QString()};
            return false;
        }
        // What the program printed to its own standard output or error comes first there.
        if (place.descriptor == STDOUT_FILENO || place.descriptor == STDERR_FILENO)
            std::fflush(place.descriptor == STDOUT_FILENO ? stdout : stderr);
        return true;
    }
    // The device named, opened without waiting and checked to be the one examined.
    target = TDescriptor(::openat(
        place.folder.Get(), place.leaf.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!target.Valid()) {
        failure = ReopenFailure(place, errno);
        return false;
    }
    struct stat status { };
    const int flags = ::fcntl(target.Get(), F_GETFL);
    if (::fstat(target.Get(), &status) != 0 || !S_ISCHR(status.st_mode) || status.st_rdev != place.status.st_rdev
        || status.st_ino != place.status.st_ino || status.st_dev != place.status.st_dev || flags < 0) {
        failure = {ESTALE, QStringLiteral("it was replaced while it was being opened")};
        return false;
    }
    if (::fcntl(target.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        failure = {errno, QString()};
        return false;
    }
    return true;
}

// A file the shell opened is brought to the disk as a file written by name is; 0 or the error.
int SyncWhenFile(int target)
{
    struct stat status { };
    if (::fstat(target, &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    if (const int error = Fault(Step::Sync))
        return error;
    return ::fsync(target) == 0 ? 0 : errno;
}

class TStream : public TOutputKind {
public:
    explicit TStream(std::unique_ptr<TLocated> place)
        : place_(std::move(place))
    {
    }
    bool Open(OutputFailure& failure)
    {
        OutputFailure opening;
        if (!OpenTarget(*place_, target_, opening))
            failure = failure_ = opening;
        return !failure_.Failed();
    }
    bool Write(const char* data, qint64 size) override
    {
        if (const int error = WriteAll(target_.Get(), data, size, Step::Write))
            return Fail(error);
        return true;
    }
    bool Seek(qint64) override
    {
        return Fail(ESPIPE, QStringLiteral("the writer goes back over bytes that have already gone out"));
    }
    bool Commit() override
    {
        if (const int error = SyncWhenFile(target_.Get()))
            return Fail(error);
        target_.Reset();
        return true;
    }
    void Cancel() override { target_.Reset(); }
    int Descriptor() const override { return -1; }

private:
    std::unique_ptr<TLocated> place_;
    TDescriptor target_;
};

class TStagedStream : public TStagedKind {
public:
    explicit TStagedStream(std::unique_ptr<TLocated> place)
        : place_(std::move(place))
    {
    }
    bool Open(OutputFailure& failure)
    {
        OutputFailure opening;
        if (!OpenTarget(*place_, target_, opening))
            Fail(opening);
        else
            MakeStage(-1);
        failure = failure_;
        return !failure_.Failed();
    }
    bool Commit() override;

private:
    std::unique_ptr<TLocated> place_;
};

bool TStagedStream::Commit()
{
    std::vector<char> chunk(kChunkBytes);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(stage_.Get(), chunk.data(), chunk.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Fail(errno);
        if (got == 0)
            break;
        if (const int error = WriteAll(target_.Get(), chunk.data(), got, Step::Copy))
            return Fail(error);
        at += got;
    }
    stage_.Reset();
    if (const int error = SyncWhenFile(target_.Get()))
        return Fail(error);
    target_.Reset();
    return true;
}

} // namespace

std::unique_ptr<TOutputKind> OpenStream(std::unique_ptr<TLocated>& place, OutputFailure& failure)
{
    auto stream = std::make_unique<TStream>(std::move(place));
    if (!stream->Open(failure))
        return nullptr;
    return stream;
}

std::unique_ptr<TOutputKind> OpenStagedStream(std::unique_ptr<TLocated>& place, OutputFailure& failure)
{
    auto stream = std::make_unique<TStagedStream>(std::move(place));
    if (!stream->Open(failure))
        return nullptr;
    return stream;
}

} // namespace korva
