#pragma once
// The files one run of a tool writes, checked before the first byte against each other and
// against the files it reads: two outputs on one file would leave only the one written last, and
// an output on an input would take the place of what was read.
#include "StandardOutput.h"
#include "platform/OutputWalk.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace korva {

// A file the run will write or read, and how a message names it (`--save "x.Korva"`).
struct TRunOutput {
    QString path;
    QString label;
};

namespace output_names_detail {

// Where a name leads, as the writer's walk takes it: an existing file (or the file behind a
// descriptor) by device and inode, with rest empty; a file not made yet by the folder the walk
// reached and the rest of the name from there (the folders still to be made, and the file).
struct TPlace {
    int kind = 0; // 0: by device and inode; 1: /dev/null behind a descriptor, by its number
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray rest;

    bool operator<(const TPlace& other) const
    {
        return std::tie(kind, device, inode, rest) < std::tie(other.kind, other.device, other.inode, other.rest);
    }
};

// How often the rest of a name is walked again (see PlaceOf): as many times as the system
// follows links; a name that leads further is no place.
constexpr int kMaxWalksAgain = 40;

// Nothing where the walk does not lead anywhere a file could be written (the write then fails
// with its own reason), and for /dev/null named as such, which keeps nothing and loses nothing.
inline std::optional<TPlace> PlaceOf(const QString& path)
{
    std::unique_ptr<TLocated> place = Locate(path);
    for (int walks = 0; walks <= kMaxWalksAgain; ++walks) {
        switch (place->kind) {
        case OutputTarget::Descriptor: {
            struct stat status { };
            if (::fstat(place->descriptor, &status) != 0)
                return std::nullopt;
            // Lines thrown away through two descriptors mix nothing; through one, both names are
            // one output all the same.
            if (NullDevice(status))
                return TPlace {1, 0, static_cast<ino_t>(place->descriptor), {}};
            return TPlace {0, status.st_dev, status.st_ino, {}};
        }
        case OutputTarget::CharDevice:
            if (NullDevice(place->status))
                return std::nullopt;
            return TPlace {0, place->status.st_dev, place->status.st_ino, {}};
        case OutputTarget::RegularFile:
            return TPlace {0, place->status.st_dev, place->status.st_ino, {}};
        case OutputTarget::NewFile:
            return TPlace {0, place->folderStatus.st_dev, place->folderStatus.st_ino, place->leaf};
        case OutputTarget::Refused:
            break;
        }
        // A part missing on the way, or a link at the end that points at nothing yet: the place
        // it would make, should an earlier output make it. The folders still to be made are made
        // as the name spells them, so a ".." after one takes it off; where a ".." was met, the
        // rest may lead back into folders and files that exist, and is walked again from the
        // folder reached.
        if (place->missing.isEmpty())
            return std::nullopt;
        QList<QByteArray> kept;
        bool steppedBack = false;
        for (const QByteArray& part : place->missing.split('/')) {
            if (part != "..") {
                kept.append(part);
                continue;
            }
            steppedBack = true;
            if (!kept.isEmpty() && kept.back() != "..")
                kept.removeLast();
            else
                kept.append(part);
        }
        if (kept.isEmpty() || kept.back() == "..")
            return std::nullopt;
        if (!steppedBack)
            return TPlace {0, place->folderStatus.st_dev, place->folderStatus.st_ino, kept.join('/')};
        place = LocateFrom(*place, kept.join('/'));
    }
    return std::nullopt;
}

// The regular file an input name reads, as its reader opens it: through the descriptor the name
// stands for, or under the name, links followed. Nothing for anything else (a pipe, a device, a
// name that does not open): no output can take its place.
inline std::optional<TPlace> InputPlace(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = NamedDescriptor(name);
    struct stat status { };
    if ((fd >= 0 ? ::fstat(fd, &status) : ::stat(name.constData(), &status)) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return TPlace {0, status.st_dev, status.st_ino, {}};
}

} // namespace output_names_detail

// Standard output where it is a regular file and the tool's own lines go there: then it is an
// output of the run like the files the tool writes.
inline std::vector<TRunOutput> ToolLinesFile()
{
    struct stat status { };
    if (ToolLines() != stdout || StandardOutputClosed() || ::fstat(STDOUT_FILENO, &status) != 0
        || !S_ISREG(status.st_mode))
        return {};
    return {{QStringLiteral("/dev/stdout"), QStringLiteral("standard output")}};
}

// Why the outputs make a wrong command line: the first output, in the order given, that leads to
// the file of an input ("OUTPUT and INPUT name one file") or of an earlier output ("EARLIER and
// OUTPUT name one file"), under any of their names (spellings, "..", hard and symbolic links,
// names of standard output, a link that points at nothing yet); empty when each leads to a file
// of its own. Decided on what the names lead to, as the writers' walk reaches it.
inline QString OutputsOnOneFile(const std::vector<TRunOutput>& outputs, const std::vector<TRunOutput>& inputs = {})
{
    using namespace output_names_detail;
    struct TSeen {
        QString label;
        bool input;
    };
    std::map<TPlace, TSeen> seen;
    for (const TRunOutput& input : inputs)
        if (!input.path.isEmpty())
            if (const std::optional<TPlace> place = InputPlace(input.path))
                seen.emplace(*place, TSeen {input.label, true});
    for (const TRunOutput& output : outputs) {
        if (output.path.isEmpty())
            continue;
        const std::optional<TPlace> place = PlaceOf(output.path);
        if (!place)
            continue;
        const auto [at, added] = seen.emplace(*place, TSeen {output.label, false});
        if (added)
            continue;
        return at->second.input ? QStringLiteral("%1 and %2 name one file").arg(output.label, at->second.label)
                                : QStringLiteral("%1 and %2 name one file").arg(at->second.label, output.label);
    }
    return {};
}

} // namespace korva
