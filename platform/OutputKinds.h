#pragma once
// The kinds of output target, each with its own open, write, commit and cancel:
// - a new file beside the target, renamed over it when complete (OutputReplace.cpp);
// - the target written in place, where its folder takes no new file: the content waits in a
//   nameless file on disk until Commit (OutputInPlace.cpp);
// - a stream: a device or a descriptor the program was given, written as the bytes come, or from
//   a file on disk at Commit for a writer that goes back over what it wrote (OutputStream.cpp).
// Each records its failure where the failing call is.
#include "platform/OutputTarget.h"
#include "platform/OutputWalk.h"

#include <cerrno>
#include <memory>

#include <unistd.h>

namespace korva {

using Step = TOutputFile::Step;

// The error a test makes the step fail with, 0 for none; size may be lowered for a short write.
int Fault(Step step, qint64& size);
int Fault(Step step);
// Runs the test's hook with the descriptor of a new file beside the target.
void Created(int fd);
// Whether files without a name may be made (tests turn it off).
bool NamelessAllowed();
// Whether the process's descriptors can be opened again by name under /proc.
bool ProcFdReachable();

// Writes all of data to fd at its position, each write a step the tests may make fail; 0 or the
// error of the write that failed.
int WriteAll(int fd, const char* data, qint64 size, Step step);

class TOutputKind {
public:
    virtual ~TOutputKind() = default;
    virtual bool Write(const char* data, qint64 size) = 0;
    virtual bool Seek(qint64 position) = 0;
    virtual bool Commit() = 0;
    virtual void Cancel() = 0;
    // The descriptor of the content written so far (-1 for bytes that went out as they came).
    virtual int Descriptor() const = 0;
    // A name that opens the content written so far again; empty when there is none.
    virtual QString ReopenName() const = 0;
    virtual bool InPlace() const { return false; }

    const OutputFailure& Failure() const { return failure_; }

protected:
    bool Fail(int error, const QString& why = QString())
    {
        failure_.error = error != 0 ? error : (why.isEmpty() ? EIO : 0);
        failure_.why = why;
        return false;
    }
    OutputFailure failure_;
};

// A kind whose content waits in a file on disk (the stage) before it goes to the target at
// Commit: the stage is what a writer goes back over, and what a name reopens.
class TStagedKind : public TOutputKind {
public:
    bool Seek(qint64 position) override
    {
        if (::lseek(stage_.Get(), static_cast<off_t>(position), SEEK_SET) != static_cast<off_t>(position))
            return Fail(errno);
        return true;
    }
    void Cancel() override
    {
        stage_.Reset();
        target_.Reset();
    }
    int Descriptor() const override { return stage_.Get(); }
    QString ReopenName() const override
    {
        return ProcFdReachable() && stage_.Valid() ? QStringLiteral("/proc/self/fd/%1").arg(stage_.Get()) : QString();
    }

protected:
    TDescriptor target_;
    TDescriptor stage_;
};

// A nameless file on disk for content that waits for Commit: in the given folder where it takes
// one, else in the temporary folder ($TMPDIR, else /tmp). inTemp tells which; an invalid
// descriptor with errno set when neither takes one.
TDescriptor CreateStage(int folder, bool& inTemp);
// Why a write into the waiting content failed.
QString StageFailure(int error, bool inTemp);

// Each open takes the place when it opens, records its failure in failure and gives nothing back
// when it fails. OpenReplace leaves the place and sets takesNoNewFile where the folder takes no
// new file but the file itself may be written in place.
std::unique_ptr<TOutputKind> OpenReplace(std::unique_ptr<TLocated>& place, OutputFailure& failure, bool& takesNoNewFile);
std::unique_ptr<TOutputKind> OpenInPlace(std::unique_ptr<TLocated>& place, OutputFailure& failure);
std::unique_ptr<TOutputKind> OpenStream(std::unique_ptr<TLocated>& place, bool goesBack, OutputFailure& failure);

} // namespace korva
