#include "platform/OutputTarget.h"

#include "platform/FileNames.h"
#include "platform/OutputKinds.h"

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace korva {

namespace {

// What the writer gathers before it hands bytes to the kind of target.
constexpr size_t kBufferBytes = size_t(1) << 16;

std::function<void()>& ExaminedHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void(int)>& CreatedHook()
{
    static std::function<void(int)> hook;
    return hook;
}

std::function<int(TOutputFile::Step, qint64&)>& FaultHook()
{
    static std::function<int(TOutputFile::Step, qint64&)> hook;
    return hook;
}

bool& Nameless()
{
    static bool allowed = true;
    return allowed;
}

} // namespace

int Fault(Step step, qint64& size) { return FaultHook() ? FaultHook()(step, size) : 0; }

int Fault(Step step)
{
    qint64 none = 0;
    return Fault(step, none);
}

void Created(int fd)
{
    if (CreatedHook())
        CreatedHook()(fd);
}

bool NamelessAllowed() { return Nameless(); }

OutputTarget ExamineOutputTarget(const QString& path)
{
    const std::unique_ptr<TLocated> place = Locate(path);
    return {place->kind, place->reason, place->error, place->throughLink ? place->Where() : path};
}

bool MakeOutputFolder(const QString& path, QString& why)
{
    const QByteArray given = NameBytes(path);
    if (given.isEmpty() || given.contains('\0')) {
        why = RefusalText(OutputTarget::BadName);
        return false;
    }
    // Each part in turn, as the last part of a name: a folder already there is refused as the
    // file it is not, and a missing one is made in the folder the walk reached.
    QByteArray prefix = given.startsWith('/') ? QByteArray("/") : QByteArray();
    for (const QByteArray& part : given.split('/')) {
        if (part.isEmpty())
            continue;
        if (!prefix.isEmpty() && !prefix.endsWith('/'))
            prefix += '/';
        prefix += part;
        if (part == "." || part == "..")
            continue;
        const std::unique_ptr<TLocated> place = Locate(NameText(prefix));
        if (place->kind == OutputTarget::Refused && place->reason == OutputTarget::Folder)
            continue;
        if (place->kind == OutputTarget::NewFile) {
            if (::mkdirat(place->folder.Get(), place->leaf.constData(), 0777) == 0 || errno == EEXIST)
                continue;
            why = ErrorText(errno);
            return false;
        }
        why = place->kind == OutputTarget::Refused
            ? RefusalText(OutputTarget {place->kind, place->reason, place->error, path})
            : ErrorText(ENOTDIR);
        return false;
    }
    return true;
}

QString WalkedOutputName(const QString& path)
{
    const std::unique_ptr<TLocated> place = Locate(path);
    return place->kind == OutputTarget::Refused || place->kind == OutputTarget::Descriptor ? path : place->Where();
}

QString AbsoluteOutputName(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return path;
    const QString folder = CurrentFolderName();
    return folder.endsWith(u'/') ? folder + path : folder + u'/' + path;
}

TQuietWrites::TQuietWrites()
{
    sigset_t quiet;
    sigemptyset(&quiet);
    sigaddset(&quiet, SIGPIPE);
    sigaddset(&quiet, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &quiet, &saved_);
    sigpending(&pendingBefore_);
}

TQuietWrites::~TQuietWrites()
{
    // A signal a write raised here is taken away before the thread may receive signals again.
    sigset_t pending;
    sigpending(&pending);
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
        if (!sigismember(&pending, signal) || sigismember(&pendingBefore_, signal) || sigismember(&saved_, signal))
            continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        const timespec now {};
        while (sigtimedwait(&one, nullptr, &now) < 0 && errno == EINTR) { }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

TOutputFile::TOutputFile(const QString& path, Devices devices, Order order)
    : path_(path)
    , devices_(devices)
    , order_(order)
{
}

TOutputFile::~TOutputFile() { Cancel(); }

void TOutputFile::SetExaminedHook(std::function<void()> hook) { ExaminedHook() = std::move(hook); }

void TOutputFile::SetCreatedHook(std::function<void(int)> hook) { CreatedHook() = std::move(hook); }

void TOutputFile::SetNamelessFiles(bool allowed) { Nameless() = allowed; }

void TOutputFile::SetFaultHook(std::function<int(Step, qint64&)> hook) { FaultHook() = std::move(hook); }

QString TOutputFile::Failure() const
{
    if (refusal_.reason != OutputTarget::None)
        return RefusalText(refusal_);
    return FailureText(failure_);
}

bool TOutputFile::InPlace() const { return open_ && open_->InPlace(); }

int TOutputFile::Descriptor()
{
    if (!open_ || committed_)
        return -1;
    // What Write was given is there before the caller writes on through the descriptor.
    (void)Flush();
    return open_->Descriptor();
}

bool TOutputFile::Open()
{
    if (open_)
        return false;
    ok_ = false;
    committed_ = false;
    failure_ = {};
    std::unique_ptr<TLocated> place = Locate(path_);
    kind_ = place->kind;
    refusal_ = {place->kind, place->reason, place->error, path_};
    if (kind_ == OutputTarget::CharDevice && devices_ == Devices::Refuse)
        refusal_.reason = OutputTarget::Device;
    if (refusal_.reason != OutputTarget::None)
        return false;
    if (ExaminedHook())
        ExaminedHook()();
    if (kind_ == OutputTarget::CharDevice || kind_ == OutputTarget::Descriptor) {
        open_ = order_ == Order::GoesBack ? OpenStagedStream(place, failure_) : OpenStream(place, failure_);
    } else if (kind_ == OutputTarget::RegularFile && StickyKeepsFile(place->folderStatus, place->status)) {
        // The sticky bit would refuse the rename at the end: the file is written in place.
        open_ = OpenInPlace(place, failure_);
    } else {
        bool takesNoNewFile = false;
        open_ = OpenReplace(place, failure_, takesNoNewFile);
        // A folder that takes no new file: the file is written in place when it may be written
        // at all, as examined above.
        if (!open_ && takesNoNewFile) {
            failure_ = {};
            open_ = OpenInPlace(place, failure_);
        }
    }
    if (!open_)
        return false;
    buffer_.reserve(kBufferBytes);
    ok_ = true;
    return true;
}

bool TOutputFile::Failed()
{
    if (open_)
        failure_ = open_->Failure();
    ok_ = false;
    return false;
}

bool TOutputFile::Flush()
{
    if (!ok_ || !open_ || committed_)
        return false;
    const bool written = buffer_.empty() || open_->Write(buffer_.data(), static_cast<qint64>(buffer_.size()));
    buffer_.clear();
    return written || Failed();
}

bool TOutputFile::Write(const char* data, qint64 size)
{
    if (!ok_ || !open_ || committed_ || size < 0)
        return false;
    if (buffer_.size() + static_cast<size_t>(size) > kBufferBytes) {
        if (!Flush())
            return false;
        if (static_cast<size_t>(size) >= kBufferBytes)
            return open_->Write(data, size) || Failed();
    }
    buffer_.insert(buffer_.end(), data, data + size);
    return true;
}

bool TOutputFile::Seek(qint64 position)
{
    if (position < 0 || !Flush())
        return false;
    return open_->Seek(position) || Failed();
}

bool TOutputFile::Commit()
{
    if (!open_ || committed_)
        return false;
    if (!Flush() || !open_->Commit()) {
        Failed();
        Cancel();
        return false;
    }
    committed_ = true;
    return true;
}

void TOutputFile::Cancel()
{
    if (open_ && !committed_)
        open_->Cancel();
    open_.reset();
    buffer_.clear();
    ok_ = false;
}

} // namespace korva
