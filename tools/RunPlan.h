#pragma once
// The files one run of a tool reads and writes. Each name is read once, as the bytes given and
// before anything changes the current folder: an input is opened and read through that
// descriptor, an output walked and written through what the walk holds, OUTDIR walked once and
// made once, its files made in the folder held. What they lead to is compared before the first
// byte: two outputs on one file would leave only the one written last, and an output on an input
// would take the place of what is read. What was compared is what is read and written.
#include "CommandLine.h"
#include "StandardOutput.h"
#include "platform/FileNames.h"
#include "platform/OutputTarget.h"
#include "platform/OutputWalk.h"
#include "platform/TextFile.h"

#include <QString>

#include "platform/OutputStage.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace korva {

// What a name leads to, for the comparison: a file by device and inode; a file not made yet by
// the folder reached (device and inode) and the parts from there; /dev/null behind a descriptor
// by the descriptor's number (lines thrown away through two descriptors mix nothing; through one,
// both names are one output all the same).
struct TPlace {
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray rest;
    int nullDescriptor = -1;

    bool operator<(const TPlace& other) const
    {
        return std::tie(device, inode, rest, nullDescriptor)
            < std::tie(other.device, other.inode, other.rest, other.nullDescriptor);
    }
};

namespace run_plan_detail {

inline TPlace FilePlace(const struct stat& status) { return {status.st_dev, status.st_ino, {}, -1}; }

// Where the walk leads, as the writer would reach it; nothing where no file could be written there
// (the write fails with its own reason) and for /dev/null named as such, which keeps nothing.
inline std::optional<TPlace> PlaceOf(const TLocated& held)
{
    switch (held.kind) {
    case OutputTarget::Descriptor: {
        struct stat status { };
        if (::fstat(held.descriptor, &status) != 0)
            return std::nullopt;
        if (NullDevice(status))
            return TPlace {0, 0, {}, held.descriptor};
        return FilePlace(status);
    }
    case OutputTarget::CharDevice:
    case OutputTarget::RegularFile:
        if (NullDevice(held.status))
            return std::nullopt;
        return FilePlace(held.status);
    case OutputTarget::NewFile:
        return TPlace {held.folderStatus.st_dev, held.folderStatus.st_ino, held.leaf, -1};
    case OutputTarget::Refused:
        break;
    }
    // A file the writers refuse (a read-only input, say) is still the file it is.
    if (held.status.st_ino != 0)
        return NullDevice(held.status) ? std::nullopt : std::optional<TPlace>(FilePlace(held.status));
    // A part missing on the way, or a link at the end that points at nothing yet: the place it
    // would make, should an earlier output make it.
    if (held.missing.isEmpty())
        return std::nullopt;
    const std::unique_ptr<TLocated> made = LocateToBeMade(held);
    if (made->kind == OutputTarget::Refused && made->missing.isEmpty() && made->status.st_ino == 0)
        return std::nullopt;
    if (!made->missing.isEmpty())
        return TPlace {made->folderStatus.st_dev, made->folderStatus.st_ino, made->missing, -1};
    return PlaceOf(*made);
}

// Why a name cannot be read, as the end of a sentence.
inline QString ReadFailure(int error)
{
    return error == ENOENT ? QStringLiteral("it does not exist") : ErrorText(error);
}

} // namespace run_plan_detail

// A file the run reads, opened once.
struct TRunInput {
    QString name; // as given
    QString label; // how messages name it: the document "x.Korva", standard input
    TDescriptor fd;
    QString failure; // why it could not be opened, as the end of a sentence
    struct stat status { };
    bool fromStart = true; // read from its start, as opening its name again would (not standard input)

    bool Opened() const { return fd.Valid(); }
    // A pipe, a socket or a terminal: read as it comes, once.
    bool Stream() const { return Opened() && !S_ISREG(status.st_mode); }
    // The name as its reader takes it: read through the descriptor held; where it did not open,
    // nothing is opened under the name again.
    TInputName Name(const QString& path) const
    {
        return TInputName(path, Opened() ? fd.Get() : TInputName::kNotOpened);
    }
};

namespace run_plan_detail {

inline long long Megabytes(int64_t bytes) { return static_cast<long long>(bytes >> 20); }

// What a copy leaves free on the temporary folder's file system (or, on one that keeps its files
// in memory and tells no size, of the memory): enough for the system and the other programs to go
// on, whatever the disk's size.
constexpr int64_t kKeepFree = int64_t(1) << 20;

// False when writing bytes more into fd would leave less than kKeepFree free.
inline bool HasRoomFor(int fd, int64_t bytes)
{
    struct statvfs space { };
    if (::fstatvfs(fd, &space) != 0)
        return true; // the write itself will tell
    int64_t free = static_cast<int64_t>(space.f_bavail) * static_cast<int64_t>(space.f_frsize);
    if (space.f_blocks == 0) {
        struct sysinfo memory { };
        if (::sysinfo(&memory) != 0)
            return true;
        free = static_cast<int64_t>(memory.freeram) * static_cast<int64_t>(memory.mem_unit);
    }
    return free - bytes >= kKeepFree;
}

} // namespace run_plan_detail

// A stream read more than once (an import reads its file twice) is first copied, to its end,
// into a file without a name in the temporary folder, held in its place: nothing is left behind
// however the tool ends. Empty when kept, else why not (name: how the stream is named).
inline QString KeepStream(TRunInput& input, const QString& name)
{
    using namespace run_plan_detail;
    QByteArray folderName;
    const TDescriptor folder = TemporaryFolder(&folderName);
    const QString temporary = ShownName(NameText(folderName));
    TDescriptor copy = folder.Valid() ? CreateNewFile(folder.Get(), NewFileName::NamelessOrRemoved, "korva-copy.", 0600) : TDescriptor();
    if (!copy.Valid())
        return QStringLiteral("cannot create a temporary file in %1: %2").arg(temporary, ErrorText(errno));
    int64_t copied = 0;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        ssize_t got = ::read(input.fd.Get(), block.data(), static_cast<size_t>(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return QStringLiteral("cannot read %1: %2").arg(name, ErrorText(errno));
        if (got == 0)
            break;
        if (!HasRoomFor(copy.Get(), got))
            return QStringLiteral("cannot copy %1: the disk of the temporary folder %2 is full (a copy keeps %3 MB "
                                  "of it free; %4 MB copied)")
                .arg(name, temporary)
                .arg(Megabytes(kKeepFree))
                .arg(Megabytes(copied));
        if (const int error = WriteAll(copy.Get(), block.constData(), got))
            return QStringLiteral("cannot copy %1 into the temporary folder %2: %3 (%4 MB copied)")
                .arg(name, temporary, ErrorText(error))
                .arg(Megabytes(copied));
        copied += got;
    }
    input.fd = std::move(copy);
    ::fstat(input.fd.Get(), &input.status);
    input.fromStart = true;
    return {};
}

// A file the run writes: walked once, written through what the walk holds.
struct TRunOutput {
    QString name; // as walked: "/dev/stdout" for "-"
    QString label; // how messages name it: --print "p.pdf", the page file "o/page-1.png"
    QString path; // the name the writer's own messages give it
    std::shared_ptr<const TLocated> held;
    bool inFolder = false; // made in OUTDIR, once it is made
    TOutputFile::Devices devices = TOutputFile::Devices::WriteInPlace;
    // What its writer says of it where it cannot be written: the file and why.
    std::function<QString(const QString& path, const QString& why)> message = &CannotWriteFileMessage;
};

class TRunPlan {
public:
    // Opens the input name ("-": standard input, read from where it stands; a name of a
    // descriptor: that descriptor, from its start): a regular file, or with streams a pipe or a
    // socket. A folder or a device is refused, as any name that does not open, with why.
    TRunInput& Input(const QString& name, const QString& label, bool streams)
    {
        inputs_.push_back(std::make_unique<TRunInput>());
        TRunInput& input = *inputs_.back();
        input.name = name;
        input.label = label;
        const bool standard = name == QLatin1String("-");
        const int given = standard ? STDIN_FILENO : NamedDescriptor(NameBytes(name));
        input.fromStart = !standard;
        if (given >= 0) {
            const int flags = ::fcntl(given, F_GETFL);
            if (flags < 0)
                input.failure = QStringLiteral("its descriptor is not open");
            else if ((flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_WRONLY)
                input.failure = QStringLiteral("its descriptor is not open for reading");
            else
                input.fd = TDescriptor(::fcntl(given, F_DUPFD_CLOEXEC, 3));
        } else {
            // Without O_NONBLOCK the open of a FIFO waits for a writer, and a device may never
            // answer: what it is is known first.
            input.fd = TDescriptor(
                ::open(NameBytes(name).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        }
        if (!input.fd.Valid()) {
            if (input.failure.isEmpty())
                input.failure = run_plan_detail::ReadFailure(errno);
            return input;
        }
        QString refusal;
        if (::fstat(input.fd.Get(), &input.status) != 0)
            refusal = run_plan_detail::ReadFailure(errno);
        else if (S_ISDIR(input.status.st_mode))
            refusal = QStringLiteral("it is a folder");
        else if (!S_ISREG(input.status.st_mode) && !(streams && (S_ISFIFO(input.status.st_mode) || S_ISSOCK(input.status.st_mode)))
            // What comes on standard input is read as it comes, a terminal's lines too.
            && !(streams && standard && S_ISCHR(input.status.st_mode)))
            refusal = streams ? QStringLiteral("it is a device, not a file") : QStringLiteral("it is not a file");
        else if (given < 0 && !WaitForWriter(input.fd.Get(), input.status))
            refusal = run_plan_detail::ReadFailure(errno);
        if (!refusal.isEmpty()) {
            input.failure = refusal;
            input.fd.Reset();
        }
        return input;
    }

    // Walks the output name ("-": standard output) once.
    TRunOutput& Output(const QString& label, const QString& name, const QString& path = QString())
    {
        outputs_.push_back(std::make_unique<TRunOutput>());
        TRunOutput& output = *outputs_.back();
        output.label = label;
        output.name = name == QLatin1String("-") ? QStringLiteral("/dev/stdout") : name;
        output.path = path.isEmpty() ? output.name : path;
        output.held = Locate(NameBytes(output.name));
        return output;
    }

    // The folder the run's own files are made in (korva-render's OUTDIR), walked once; shown
    // names it in messages.
    TOutputFolder& Folder(const QString& name, const QString& shown)
    {
        folder_ = std::make_unique<TOutputFolder>(name);
        folderShown_ = shown;
        return *folder_;
    }
    const TOutputFolder* Folder() const { return folder_.get(); }

    // A file in the run's folder.
    TRunOutput& InFolder(const QString& label, const QString& leaf, const QString& path)
    {
        outputs_.push_back(std::make_unique<TRunOutput>());
        TRunOutput& output = *outputs_.back();
        output.name = path;
        output.label = label;
        output.path = path;
        output.inFolder = true;
        output.held = folder_->Locate(NameBytes(leaf));
        return output;
    }

    // Standard output, where it is a regular file that takes the tool's lines: an output of the
    // run like the files it writes.
    void StandardOutputTakesLines()
    {
        struct stat status { };
        if (ToolLines() != stdout || StandardOutputClosed() || ::fstat(STDOUT_FILENO, &status) != 0
            || !S_ISREG(status.st_mode))
            return;
        Output(QStringLiteral("standard output"), QStringLiteral("/dev/stdout"));
    }

    // The first output that leads to standard output: a name of descriptor 1, or of the file
    // standard output is open on (not /dev/null, which takes all and mixes nothing).
    const TRunOutput* StandardOutputWriter() const
    {
        struct stat out { };
        const bool shared = ::fstat(STDOUT_FILENO, &out) == 0 && !NullDevice(out) && !StandardOutputClosed();
        for (const auto& output : outputs_) {
            if (output->inFolder)
                continue;
            if (NamedDescriptor(NameBytes(output->name)) == STDOUT_FILENO)
                return output.get();
            const std::optional<TPlace> place = run_plan_detail::PlaceOf(*output->held);
            if (shared && place && place->rest.isEmpty() && place->nullDescriptor < 0 && place->device == out.st_dev
                && place->inode == out.st_ino)
                return output.get();
        }
        return nullptr;
    }

    // Sends the tool's lines to standard error where an output is standard output: a file written
    // there holds that file alone. False, with why on standard error, where standard output is
    // closed.
    bool RouteToolLines(const char* tool) const
    {
        const TRunOutput* writer = StandardOutputWriter();
        if (writer == nullptr)
            return true;
        if (StandardOutputClosed()) {
            ToolComplaint(tool, QStringLiteral("cannot write \"%1\": standard output is closed").arg(ShownName(writer->name)));
            return false;
        }
        SendToolLinesToErrors();
        return true;
    }

    // Why the run is a wrong command line: the first output, in the order given, that leads to
    // the file of an input ("OUTPUT and INPUT name one file") or of an earlier output ("EARLIER and
    // OUTPUT name one file"), under any of their names (spellings, "..", hard and symbolic links,
    // names of standard output, a link that points at nothing yet, a file the writers refuse);
    // empty when each leads to a file of its own.
    QString Collision() const
    {
        struct TSeen {
            QString label;
            bool input;
        };
        std::map<TPlace, TSeen> seen;
        for (const auto& input : inputs_)
            if (input->Opened() && S_ISREG(input->status.st_mode))
                seen.emplace(run_plan_detail::FilePlace(input->status), TSeen {input->label, true});
        for (const auto& output : outputs_) {
            const std::optional<TPlace> place = run_plan_detail::PlaceOf(*output->held);
            if (!place)
                continue;
            const auto [at, added] = seen.emplace(*place, TSeen {output->label, false});
            if (added)
                continue;
            return at->second.input ? QStringLiteral("%1 and %2 name one file").arg(output->label, at->second.label)
                                    : QStringLiteral("%1 and %2 name one file").arg(at->second.label, output->label);
        }
        return {};
    }

    // Each output the walk refuses, in the order given, with the message its writer gives: a run
    // refused for one output makes nothing for the others. A file still to be made counts as
    // refused only where no folder the run makes holds it.
    QStringList Refusals() const
    {
        QStringList refusals;
        if (folder_)
            if (const QString why = folder_->Refusal(); !why.isEmpty())
                refusals.append(WithReason(QStringLiteral("Cannot create %1").arg(ShownName(folderShown_)), why));
        for (const auto& output : outputs_) {
            const TLocated& held = *output->held;
            OutputTarget target {held.kind, held.reason, held.error, output->path};
            if (held.kind == OutputTarget::CharDevice && output->devices == TOutputFile::Devices::Refuse)
                target.reason = OutputTarget::Device;
            if (target.reason == OutputTarget::None)
                continue;
            if (output->inFolder && folder_ && !folder_->Refusal().isEmpty())
                continue;
            if (target.reason == OutputTarget::NoFolder && !held.missing.isEmpty() && folder_
                && (output->inFolder || folder_->WillMake(held)))
                continue;
            refusals.append(output->message(output->path, RefusalText(target)));
        }
        return refusals;
    }

    // Makes the run's folder, once; false with the message.
    bool MakeFolder(QString& message)
    {
        QString why;
        if (!folder_ || folder_->Make(why))
            return true;
        message = WithReason(QStringLiteral("Cannot create %1").arg(ShownName(folderShown_)), why);
        return false;
    }

    // What the output's writer writes through: the place its walk holds, or in a folder made
    // since, the place reached from it.
    TOutputName Name(const TRunOutput& output) const
    {
        if (folder_ && !output.held->missing.isEmpty())
            return TOutputName(output.path, std::shared_ptr<const TLocated>(folder_->Reached(*output.held)));
        return TOutputName(output.path, output.held);
    }

private:
    // A FIFO opened without waiting is read once a writer has come (or it ends at once where none
    // ever opens it); a regular file is read as any. False with errno set when it cannot be.
    static bool WaitForWriter(int fd, const struct stat& status)
    {
        if (S_ISFIFO(status.st_mode)) {
            pollfd waiting {fd, POLLIN, 0};
            while (::poll(&waiting, 1, -1) < 0)
                if (errno != EINTR)
                    return false;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }

    std::deque<std::unique_ptr<TRunInput>> inputs_;
    std::deque<std::unique_ptr<TRunOutput>> outputs_;
    std::unique_ptr<TOutputFolder> folder_;
    QString folderShown_;
};

} // namespace korva
