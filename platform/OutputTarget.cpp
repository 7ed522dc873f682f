/*
 * Decides how each output is written and keeps the state its writers share. TOutputFile::Open
 * walks the name (again from its last part when one is held), refuses what the walk refused, and
 * hands an open kind to a stream, a staged stream, an in-place writer or a replacing writer.
 * Writes gather in a 64 KiB buffer before going to that kind, and Commit flushes and then commits,
 * cancelling on any failure. TOutputFolder walks its name once and makes the missing parts, each
 * from the one made before, keeping them so that stopped walks can go on from there. The test
 * hooks live in function-local statics shared by the whole process.
 */
#include "platform/OutputTarget.h"

#include "platform/FileNames.h"
#include "platform/OutputKinds.h"

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace korva {

namespace {

// What the writer gathers before it hands bytes to the kind of target.
constexpr size_t kBufferBytes = size_t(1) << 16;

// Made on first use and shared by every TOutputFile; a Set call replaces the hook for all of them.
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

// With no hook set every step goes ahead (0); otherwise the hook's error number fails the step,
// and it may lower size.
int Fault(Step step, qint64& size) { return FaultHook() ? FaultHook()(step, size) : 0; }

int Fault(Step step)
{
    // Steps without a size show the hook 0, and any change the hook makes to it is dropped.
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
    // A name reached through a link is reported as the place the walk led to; any other is
    // reported as given.
    return {place->kind, place->reason, place->error, place->throughLink ? place->Where() : path};
}

namespace {

bool SameFolder(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Each folder a walk that stopped would make, by the parts that name it from the folder reached
// ("new", "new/a", "new/a/../b"); the steps up ("..") make none.
std::vector<QByteArray> FoldersToMake(const QByteArray& missing)
{
    // For "new/a/../b" the prefixes are "new", "new/a", "new/a/.." and "new/a/../b"; the ".."
    // prefix is skipped, so three folders are listed.
    std::vector<QByteArray> folders;
    QByteArray prefix;
    for (const QByteArray& part : missing.split('/')) {
        prefix += prefix.isEmpty() ? part : '/' + part;
        if (part != "..")
            folders.push_back(prefix);
    }
    return folders;
}

} // namespace

TOutputFolder::TOutputFolder(const QString& name)
    : name_(name)
    , place_(LocateFolder(NameBytes(name)))
{
}

TOutputFolder::~TOutputFolder() = default;

QString TOutputFolder::Refusal() const
{
    // Empty while the folder is there or has parts still to make; only Make finds out whether they
    // can be made.
    if (place_->kind == OutputTarget::NewFile || !place_->missing.isEmpty())
        return QString();
    // A part that is no folder is said as the system says it.
    if (place_->reason == OutputTarget::NoFolder && place_->error == ENOTDIR)
        return ErrorText(ENOTDIR);
    return RefusalText(OutputTarget {place_->kind, place_->reason, place_->error, name_});
}

std::unique_ptr<TLocated> TOutputFolder::Locate(const QByteArray& leaf) const
{
    if (place_->kind == OutputTarget::NewFile)
        return LocateFrom(*place_, leaf);
    // While parts are missing, the leaf joins them so that the place stops where the file would
    // be; a refused folder comes back as it is.
    std::unique_ptr<TLocated> place = CopyOfPlace(*place_);
    if (!place->missing.isEmpty())
        place->missing += '/' + leaf;
    return place;
}

bool TOutputFolder::WillMake(const TLocated& stopped) const
{
    // Only a stopped place in the very folder this one stopped in (same device and inode) can
    // share its missing parts.
    if (place_->kind == OutputTarget::NewFile || place_->missing.isEmpty() || stopped.missing.isEmpty()
        || !SameFolder(stopped.folderStatus, place_->folderStatus))
        return false;
    const QByteArray first = stopped.missing.left(stopped.missing.indexOf('/'));
    const std::vector<QByteArray> folders = FoldersToMake(place_->missing);
    // The first missing part must be one Make makes, and something must follow it: a single part
    // with no '/' gives false.
    return stopped.missing.contains('/') && std::find(folders.begin(), folders.end(), first) != folders.end();
}

bool TOutputFolder::Make(QString& why)
{
    if (const QString refusal = Refusal(); !refusal.isEmpty()) {
        why = refusal;
        return false;
    }
    if (place_->kind == OutputTarget::NewFile)
        return true;
    // Each part made in the folder made before it and entered as every folder of a walk is (a
    // link someone put there since is decided by the walk's rule): no name is walked again.
    madeFrom_ = place_->folderStatus;
    std::unique_ptr<TLocated> at = CopyOfPlace(*place_);
    at->kind = OutputTarget::NewFile;
    at->missing.clear();
    QByteArray prefix;
    for (const QByteArray& part : place_->missing.split('/')) {
        prefix += prefix.isEmpty() ? part : '/' + part;
        // EEXIST is not a failure: whatever is already there is entered by the walk below, which
        // decides whether it is a folder.
        if (part != ".." && ::mkdirat(at->folder.Get(), part.constData(), 0777) != 0 && errno != EEXIST) {
            why = ErrorText(errno);
            return false;
        }
        // Each part is entered from the descriptor held for the one before, never walked from the
        // start again.
        std::unique_ptr<TLocated> next = LocateFolderFrom(*at, part);
        if (next->kind != OutputTarget::NewFile) {
            why = next->reason == OutputTarget::NoFolder && next->error == ENOTDIR
                ? ErrorText(ENOTDIR)
                : RefusalText(OutputTarget {next->kind, next->reason, next->error, name_});
            return false;
        }
        // ".." is entered but not recorded, as in FoldersToMake, so that Reached's prefixes match.
        if (part != "..")
            made_.emplace_back(prefix, CopyOfPlace(*next));
        at = std::move(next);
    }
    // From here on place_ is the last folder made, of kind NewFile, so Locate walks leaves from
    // it.
    place_ = std::move(at);
    return true;
}

std::unique_ptr<TLocated> TOutputFolder::Reached(const TLocated& stopped) const
{
    if (stopped.missing.isEmpty() || made_.empty() || !SameFolder(stopped.folderStatus, madeFrom_))
        return CopyOfPlace(stopped);
    // The longest part of the name that names a folder made; the rest is walked from there.
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
        const QByteArray& folder = made->first;
        if (stopped.missing.startsWith(folder + '/'))
            return LocateFrom(*made->second, stopped.missing.mid(folder.size() + 1));
    }
    return CopyOfPlace(stopped);
}

bool MakeOutputFolder(const QString& path, QString& why) { return TOutputFolder(path).Make(why); }

QString WalkedOutputName(const QString& path)
{
    const std::unique_ptr<TLocated> place = Locate(path);
    // A refused name, or one that stands for a descriptor, has no walked place, so it comes back
    // as given.
    return place->kind == OutputTarget::Refused || place->kind == OutputTarget::Descriptor ? path : place->Where();
}

QString AbsoluteOutputName(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return path;
    const QString folder = CurrentFolderName();
    // The root already ends in '/', which avoids "//".
    return folder.endsWith(u'/') ? folder + path : folder + u'/' + path;
}

TQuietWrites::TQuietWrites()
{
    sigset_t quiet;
    sigemptyset(&quiet);
    sigaddset(&quiet, SIGPIPE);
    sigaddset(&quiet, SIGXFSZ);
    // saved_ keeps the thread's mask from before; pendingBefore_ keeps what was already pending
    // then.
    pthread_sigmask(SIG_BLOCK, &quiet, &saved_);
    sigpending(&pendingBefore_);
}

TQuietWrites::~TQuietWrites()
{
    // A signal a write raised here is taken away before the thread may receive signals again.
    sigset_t pending;
    sigpending(&pending);
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
        // Only signals that became pending during the lifetime, and that the caller had not
        // blocked, are taken; the others stay for the caller.
        if (!sigismember(&pending, signal) || sigismember(&pendingBefore_, signal) || sigismember(&saved_, signal))
            continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        // A zero timeout keeps sigtimedwait from blocking; the loop repeats only on EINTR.
        const timespec now {};
        while (sigtimedwait(&one, nullptr, &now) < 0 && errno == EINTR) { }
    }
    // The mask goes back only after draining, so a signal that was taken is never delivered.
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

TOutputFile::TOutputFile(const TOutputName& name, Devices devices, Order order)
    : path_(name.path)
    , held_(name.held)
    , devices_(devices)
    , order_(order)
{
}

// An uncommitted file is dropped, as with Cancel.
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
    // A second Open while one is open fails and leaves the open file untouched.
    if (open_)
        return false;
    ok_ = false;
    committed_ = false;
    failure_ = {};
    std::unique_ptr<TLocated> place = held_ ? LocateAgain(*held_) : Locate(path_);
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
        // OpenReplace sets this when the folder takes no new file; the failure is then cleared and
        // the file is written in place.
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
    // Always returns false, so callers can write "return step || Failed()"; later writes are
    // refused once ok_ is false.
    if (open_)
        failure_ = open_->Failure();
    ok_ = false;
    return false;
}

bool TOutputFile::Flush()
{
    if (!ok_ || !open_ || committed_)
        return false;
    // An empty buffer counts as written; the buffer is cleared even when the write fails.
    const bool written = buffer_.empty() || open_->Write(buffer_.data(), static_cast<qint64>(buffer_.size()));
    buffer_.clear();
    return written || Failed();
}

bool TOutputFile::Write(const char* data, qint64 size)
{
    if (!ok_ || !open_ || committed_ || size < 0)
        return false;
    // With 60000 bytes buffered, a write of 10000 would reach 70000, over 65536, so the buffer is
    // flushed and the 10000 are buffered; 65536 or more go straight to the kind.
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
    // Buffered bytes go out before the position moves, so they land where they were meant to.
    if (position < 0 || !Flush())
        return false;
    return open_->Seek(position) || Failed();
}

bool TOutputFile::Commit()
{
    if (!open_ || committed_)
        return false;
    // On failure the reason is recorded first, then the new content is dropped; the old file
    // stays.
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
    // A committed kind is not cancelled; either way the kind is released, and Descriptor gives -1
    // after that.
    if (open_ && !committed_)
        open_->Cancel();
    open_.reset();
    buffer_.clear();
    ok_ = false;
}

} // namespace korva
