// A stream: a device named directly (/dev/null, a terminal) or a descriptor the program was given
// (a pipe, a terminal, a file the shell opened), written from where it stands, never opened anew
// or replaced. There is no earlier content to keep, so the bytes go out as they come, as every
// Unix tool writes; a failure part way is reported. A writer that goes back over what it wrote
// (a video's headers, a printer that opens its file by name) gets a nameless file on disk in the
// temporary folder, copied out at Commit.
#include "platform/OutputKinds.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

namespace korva {

namespace {

constexpr size_t kChunkBytes = size_t(1) << 16;

class TStream : public TStagedKind {
public:
    TStream(std::unique_ptr<TLocated> place, bool goesBack)
        : place_(std::move(place))
        , goesBack_(goesBack)
    {
    }
    bool Open(OutputFailure& failure);
    bool Write(const char* data, qint64 size) override
    {
        if (goesBack_) {
            if (const int error = WriteAll(stage_.Get(), data, size, Step::Write))
                return Fail(error, StageFailure(error, true));
            return true;
        }
        if (const int error = WriteAll(target_.Get(), data, size, Step::Write))
            return Fail(error);
        return true;
    }
    bool Seek(qint64 position) override
    {
        if (!goesBack_)
            return Fail(ESPIPE, QStringLiteral("the writer goes back over bytes that have already gone out"));
        return TStagedKind::Seek(position);
    }
    bool Commit() override;

private:
    std::unique_ptr<TLocated> place_;
    bool goesBack_;
};

bool TStream::Open(OutputFailure& failure)
{
    TLocated& place = *place_;
    const auto failed = [&](int error, const QString& why = QString()) {
        Fail(error, why);
        failure = failure_;
        return false;
    };
    if (place.kind == OutputTarget::Descriptor) {
        // A copy of the descriptor the name stands for, which stays the process's own.
        target_ = TDescriptor(::fcntl(place.descriptor, F_DUPFD_CLOEXEC, 3));
        if (!target_.Valid())
            return failed(errno);
        // What the program printed to its own standard output or error comes first there.
        if (place.descriptor == STDOUT_FILENO || place.descriptor == STDERR_FILENO)
            std::fflush(place.descriptor == STDOUT_FILENO ? stdout : stderr);
    } else {
        // The device named, opened without waiting and checked to be the one examined.
        target_ = TDescriptor(::openat(
            place.folder.Get(), place.leaf.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (!target_.Valid())
            return failed(errno);
        struct stat status { };
        const int flags = ::fcntl(target_.Get(), F_GETFL);
        if (::fstat(target_.Get(), &status) != 0 || !S_ISCHR(status.st_mode) || status.st_rdev != place.status.st_rdev
            || status.st_ino != place.status.st_ino || status.st_dev != place.status.st_dev || flags < 0)
            return failed(ESTALE, QStringLiteral("it was replaced while it was being opened"));
        if (::fcntl(target_.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            return failed(errno);
    }
    if (goesBack_) {
        bool inTemp = true;
        stage_ = CreateStage(-1, inTemp);
        if (!stage_.Valid())
            return failed(errno, StageFailure(errno, true));
    }
    return true;
}

bool TStream::Commit()
{
    if (goesBack_) {
        TQuietWrites quiet;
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
    }
    // A file the shell opened is brought to the disk as a file written by name is.
    struct stat status { };
    if (::fstat(target_.Get(), &status) == 0 && S_ISREG(status.st_mode)) {
        if (const int error = Fault(Step::Sync); error != 0 || ::fsync(target_.Get()) != 0)
            return Fail(error != 0 ? error : errno);
    }
    target_.Reset();
    return true;
}

} // namespace

std::unique_ptr<TOutputKind> OpenStream(std::unique_ptr<TLocated>& place, bool goesBack, OutputFailure& failure)
{
    auto stream = std::make_unique<TStream>(std::move(place), goesBack);
    if (!stream->Open(failure))
        return nullptr;
    return stream;
}

} // namespace korva
