#pragma once
// The names of a tool's output files, checked on the command line before any work.
#include "StandardOutput.h"

#include <QFileInfo>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace korva {

namespace output_names_detail {
inline bool Same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
inline bool Stat(const QString& path, struct stat& status)
{
    return ::stat(QFile::encodeName(path).constData(), &status) == 0;
}
} // namespace output_names_detail

// Whether two output names lead to one file, so that the second written would take the place
// of the first: the same standard output ("-" counts where dash says so), the same existing
// file under any names, or the same name in the same folder. /dev/null keeps nothing, and
// loses nothing.
inline bool SameOutputFile(const QString& a, const QString& b, bool dash)
{
    using namespace output_names_detail;
    if (NamesStandardOutput(a, dash) && NamesStandardOutput(b, dash))
        return true;
    if ((dash && a == QLatin1String("-")) || (dash && b == QLatin1String("-")))
        return false;
    struct stat first { };
    struct stat second { };
    if (Stat(a, first) && Stat(b, second))
        return Same(first, second) && !(S_ISCHR(first.st_mode) && first.st_rdev == makedev(1, 3));
    const QFileInfo fa(a), fb(b);
    struct stat folderA { };
    struct stat folderB { };
    return fa.fileName() == fb.fileName() && !fa.fileName().isEmpty() && Stat(fa.path(), folderA)
        && Stat(fb.path(), folderB) && Same(folderA, folderB);
}

} // namespace korva
