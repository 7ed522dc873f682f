#pragma once
// One export run of the export dialog without its window: the file names, the overwrite
// questions of numbered files, and the writer of each format.
#include "output/ExportTypes.h"

#include <QStringList>

#include <functional>

#include <vector>

namespace korva {

// The dialog's range choice.
enum class TRangeMode { Current, All, From };

// The suffix that follows the base name in the names written ("_#.bmp", ".GIF", ".PS", ...; #
// stands for the page number), and whether the format and range write one file per page named
// with the page number (PageText).
QString PageText(TExportFormat format, TRangeMode mode, bool animation, bool* numbered = nullptr);

// What the format's writer says of a file it cannot open, with why.
QString ExportOpenFailure(TExportFormat format, const QString& path, const QString& why);

// Name of a written file: folder + base + the format's suffix; numbered files carry the page's
// 1-based number (pageIndex + 1).
QString ExportFileName(
    const QString& folder, const QString& base, TExportFormat format, bool numbered, int pageIndex = 0);

struct TExportRun {
    TExportFormat format = TExportFormat::Bmp;
    bool numbered = false;
    QString folder; // ends with a separator, or empty for the current folder
    QString base;
    TPageRange range;
    TExportOptions options;
    // Where each file of the run goes, by its name: the places a caller walked once and compared
    // (korva-render); without it each name is walked as its file is opened.
    std::function<TOutputName(const QString& path)> place;
};

// One file the run writes: the page it holds (an index), or -1 for the file the whole range goes to.
struct TExportFile {
    int page = -1;
    QString path;
};

// The files the run writes, in the order written, as RunExport names them: one per page of the
// range for a format written page by page, else the one file the range goes to.
std::vector<TExportFile> ExportFiles(const TExportRun& run);

// Writes the files of the run, those of ExportFiles. BMP, JPEG and numbered GIF go page by page, asking before each
// existing file (OK and Cancel for one file; Yes, No, Cancel, No to All and Yes to All for
// numbered ones) and skipping pages that are not complete; a failing page ends the run. The
// other formats hand the whole range to their writer. The result is the last writer's result
// (0 when nothing failed; a declined or cancelled question is not a failure here).
// written, when given, gets the name of each file written whole.
int RunExport(
    const std::vector<ROrvanePage*>& pages, const TExportRun& run, TExportUser& user, QStringList* written = nullptr);

} // namespace korva
