#pragma once
// The kinds of output target, each with its own open, write, commit and cancel:
// - a new file beside the target, renamed over it when complete (OutputReplace.cpp);
// - the target written in place, where its folder takes no new file: the content waits in a
//   stage until Commit (OutputInPlace.cpp);
// - a stream: a device or a descriptor the program was given, written as the bytes come; or,
//   for a writer that goes back over what it wrote, from a stage at Commit (OutputStream.cpp).
// Each records its failure where the failing call is. The stage, the making of new files, the
// write loop and the temporary folder are OutputStage.h's.
#include "platform/OutputStage.h"
#include "platform/OutputTarget.h"
#include "platform/OutputWalk.h"

#include <cerrno>
#include <memory>

#include <unistd.h>

namespace korva {

using Step = TOutputFile::Step;

// The error a test makes the step fail with, 0 for none; size may be lowered for a short write
// (for Reserve it holds the length reserved, from the file's start).
int Fault(Step step, qint64& size);
int Fault(Step step);
// Runs the test's hook with the descriptor of a new file beside the target.
void Created(int fd);
// Whether files without a name may be made (tests turn it off).
bool NamelessAllowed();

class TOutputKind {
public:
    virtual ~TOutputKind() = default;
    virtual bool Write(const char* data, qint64 size) = 0;
    virtual bool Seek(qint64 position) = 0;
    virtual bool Commit() = 0;
    virtual void Cancel() = 0;
    // The descriptor of the content written so far, open for reading and writing where the next
    // byte goes; -1 for bytes that went out as they came.
    virtual int Descriptor() const = 0;
    virtual bool InPlace() const { return false; }

    const OutputFailure& Failure() const { return failure_; }

protected:
    bool Fail(int error, const QString& why = QString())
    {
        failure_.error = error != 0 ? error : (why.isEmpty() ? EIO : 0);
        failure_.why = why;
        return false;
    }
    bool Fail(const OutputFailure& failure)
    {
        failure_ = failure;
        return false;
    }
    OutputFailure failure_;
};

// A kind whose content waits in a stage before it goes to the target at Commit: the stage is
// what a writer goes back over.
class TStagedKind : public TOutputKind {
public:
    bool Write(const char* data, qint64 size) override
    {
        if (const int error = WriteAll(stage_.Get(), data, size, Step::Write))
            return Fail(error, StageFailure(error, stageInTemp_));
        return true;
    }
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

protected:
    // Makes the stage beside the target's folder where it takes one (-1: the temporary folder);
    // false with the failure recorded.
    bool MakeStage(int folder)
    {
        OutputFailure failure;
        stage_ = CreateStage(folder, stageInTemp_, failure);
        return stage_.Valid() || Fail(failure);
    }

    TDescriptor target_;
    TDescriptor stage_;
    bool stageInTemp_ = false;
};

// Each open takes the place when it opens, records its failure in failure and gives nothing back
// when it fails. OpenReplace leaves the place and sets takesNoNewFile where the folder takes no
// new file but the file itself may be written in place.
std::unique_ptr<TOutputKind> OpenReplace(std::unique_ptr<TLocated>& place, OutputFailure& failure, bool& takesNoNewFile);
std::unique_ptr<TOutputKind> OpenInPlace(std::unique_ptr<TLocated>& place, OutputFailure& failure);
// A stream written as the bytes come.
std::unique_ptr<TOutputKind> OpenStream(std::unique_ptr<TLocated>& place, OutputFailure& failure);
// A stream whose writer goes back over what it wrote: its content waits in a stage until Commit.
std::unique_ptr<TOutputKind> OpenStagedStream(std::unique_ptr<TLocated>& place, OutputFailure& failure);

} // namespace korva
