#pragma once
// The files one run of a tool writes, checked against each other before the first byte: two
// outputs on one file would leave only the one written last.
#include "platform/OutputWalk.h"

#include <QFile>
#include <QList>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>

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
    int kind = 0; // 0: a file or a folder by device and inode, 1: /dev/null behind a descriptor
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray rest;

    bool operator<(const TPlace& other) const
    {
        return std::tie(kind, device, inode, rest) < std::tie(other.kind, other.device, other.inode, other.rest);
    }
};

inline bool IsNullDevice(const struct stat& status)
{
    return S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3);
}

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

// Nothing where the walk does not lead anywhere a file could be written (the write then fails
// with its own reason), and for /dev/null named as such, which keeps nothing and loses nothing.
// again: whether a name whose ".." steps were taken off past a missing folder is walked again,
// since it may lead back into folders and files that exist.
inline std::optional<TPlace> PlaceOf(const QString& path, bool again = true)
{
    const std::unique_ptr<TLocated> place = Locate(path);
    switch (place->kind) {
    case OutputTarget::Descriptor: {
        struct stat status { };
        if (::fstat(place->descriptor, &status) != 0)
            return std::nullopt;
        // Lines thrown away through two descriptors mix nothing; through one, both names are
        // one output all the same.
        if (IsNullDevice(status))
            return TPlace {1, 0, static_cast<ino_t>(place->descriptor), {}};
        return TPlace {0, status.st_dev, status.st_ino, {}};
    }
    case OutputTarget::CharDevice:
        if (IsNullDevice(place->status))
            return std::nullopt;
        return TPlace {0, place->status.st_dev, place->status.st_ino, {}};
    case OutputTarget::RegularFile:
        return TPlace {0, place->status.st_dev, place->status.st_ino, {}};
    case OutputTarget::NewFile:
        return TPlace {0, place->folderStatus.st_dev, place->folderStatus.st_ino, place->leaf};
    case OutputTarget::Refused:
        break;
    }
    if (place->reason != OutputTarget::NoFolder || place->error != ENOENT)
        return std::nullopt;
    // Folders still to be made (a tool's OUTDIR): the deepest folder the walk reaches, and the
    // name from the first part missing there.
    const QList<QByteArray> parts = QFile::encodeName(path).split('/');
    for (qsizetype k = parts.size() - 1; k >= 1; --k) {
        const QByteArray& last = parts[k - 1];
        if (last.isEmpty() || last == "." || last == "..")
            continue;
        const QList<QByteArray> prefix = parts.mid(0, k);
        const std::unique_ptr<TLocated> missing = Locate(QFile::decodeName(prefix.join('/')));
        if (missing->kind == OutputTarget::NewFile) {
            const std::optional<QByteArray> rest = RestOfName(parts, k - 1);
            if (!rest)
                return std::nullopt;
            if (again && parts.mid(k).contains(".."))
                return PlaceOf(QFile::decodeName(missing->folderName + '/' + *rest), false);
            return TPlace {0, missing->folderStatus.st_dev, missing->folderStatus.st_ino, *rest};
        }
        if (missing->kind != OutputTarget::Refused || missing->reason != OutputTarget::NoFolder
            || missing->error != ENOENT)
            return std::nullopt;
    }
    return std::nullopt;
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
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].path.isEmpty())
            continue;
        const std::optional<TPlace> place = PlaceOf(outputs[i].path);
        if (!place)
            continue;
        const auto [at, added] = seen.emplace(*place, i);
        if (!added)
            return QStringLiteral("%1 and %2 name one file").arg(outputs[at->second].label, outputs[i].label);
    }
    return {};
}

} // namespace korva
