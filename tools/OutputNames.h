#pragma once
// The files one run of a tool writes, checked against each other before the first byte: two
// outputs on one file would leave only the one written last.
#include "platform/OutputWalk.h"

#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace korva {

// A file the run will write, and how a message names it (`--save "x.Korva"`).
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

// parts from first on, without "." and empty parts, each ".." taking off the part before it;
// nothing when one would go above first.
inline std::optional<QByteArray> RestOfName(const QList<QByteArray>& parts, qsizetype first)
{
    QList<QByteArray> kept;
    for (qsizetype i = first; i < parts.size(); ++i) {
        if (parts[i].isEmpty() || parts[i] == ".")
            continue;
        if (parts[i] != "..")
            kept.append(parts[i]);
        else if (kept.isEmpty())
            return std::nullopt;
        else
            kept.removeLast();
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join('/');
}

// Where a folder still to be made leads (a tool's OUTDIR, with the folders above it that are
// missing): the deepest folder the walk reaches and the rest of the name from the first part
// missing there; or, where ".." steps were taken off that rest, the name to walk again from the
// folder reached, since it may lead back into folders and files that exist.
struct TMissingFolder {
    std::optional<TPlace> place;
    QByteArray walkAgain;
};

inline TMissingFolder MissingFolder(const QByteArray& folder)
{
    // The folder itself, then each shorter name in turn, up to a slash, until one leads to a
    // folder and a part missing there.
    for (qsizetype end = folder.size(); end > 0; end = folder.lastIndexOf('/', end - 1)) {
        const qsizetype before = folder.lastIndexOf('/', end - 1);
        const QByteArrayView last = QByteArrayView(folder).sliced(before + 1, end - before - 1);
        if (last.isEmpty() || last == "." || last == "..")
            continue;
        const std::unique_ptr<TLocated> missing = Locate(QFile::decodeName(folder.left(end)));
        if (missing->kind == OutputTarget::NewFile) {
            const QList<QByteArray> parts = folder.split('/');
            const qsizetype first = folder.left(end).count('/');
            const std::optional<QByteArray> rest = RestOfName(parts, first);
            if (!rest)
                return {};
            if (parts.mid(first + 1).contains(".."))
                return {std::nullopt, missing->folderName + '/' + *rest};
            return {TPlace {0, missing->folderStatus.st_dev, missing->folderStatus.st_ino, *rest}, {}};
        }
        if (missing->kind != OutputTarget::Refused || missing->reason != OutputTarget::NoFolder
            || missing->error != ENOENT)
            return {};
    }
    return {};
}

// The folders still to be made met so far, by their names.
using TMissingFolders = std::map<QByteArray, TMissingFolder>;

// Nothing where the walk does not lead anywhere a file could be written (the write then fails
// with its own reason), and for /dev/null named as such, which keeps nothing and loses nothing.
// again: whether a folder still to be made may be walked again (see TMissingFolder).
inline std::optional<TPlace> PlaceOf(const QString& path, TMissingFolders& missing, bool again = true)
{
    const std::unique_ptr<TLocated> place = Locate(path);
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
    // A folder on the way is missing: the file goes one part further than where its folder leads.
    if (place->reason != OutputTarget::NoFolder || place->error != ENOENT)
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    const qsizetype slash = name.lastIndexOf('/');
    if (slash <= 0)
        return std::nullopt;
    const QByteArray folder = name.left(slash);
    auto at = missing.find(folder);
    if (at == missing.end())
        at = missing.emplace(folder, MissingFolder(folder)).first;
    const QByteArray leaf = name.mid(slash + 1);
    if (!at->second.walkAgain.isEmpty())
        return again ? PlaceOf(QFile::decodeName(at->second.walkAgain + '/' + leaf), missing, false) : std::nullopt;
    if (!at->second.place)
        return std::nullopt;
    TPlace file = *at->second.place;
    file.rest += '/' + leaf;
    return file;
}

} // namespace output_names_detail

// Why the outputs make a wrong command line: the first two, in the order given, that lead to one
// file under any of their names (spellings, "..", hard and symbolic links, names of standard
// output), "A and B name one file"; empty when each leads to a file of its own. Decided on what
// the names lead to, as the writers' walk reaches it.
inline QString OutputsOnOneFile(const std::vector<TRunOutput>& outputs)
{
    using namespace output_names_detail;
    std::map<TPlace, size_t> seen;
    TMissingFolders missing;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].path.isEmpty())
            continue;
        const std::optional<TPlace> place = PlaceOf(outputs[i].path, missing);
        if (!place)
            continue;
        const auto [at, added] = seen.emplace(*place, i);
        if (!added)
            return QStringLiteral("%1 and %2 name one file").arg(outputs[at->second].label, outputs[i].label);
    }
    return {};
}

} // namespace korva
