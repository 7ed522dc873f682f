#include "output/PageExport.h"

#include "output/AviWriter.h"
#include "output/ImageWriters.h"
#include "output/PostScriptDocument.h"
#include "platform/FileNames.h"

namespace korva {

namespace {

using TPageWriter = int (*)(const std::vector<ROrvanePage*>&, const TOutputName&, int, const TExportOptions&, TExportUser&);
using TRangeWriter
    = int (*)(const std::vector<ROrvanePage*>&, const TOutputName&, const TPageRange&, const TExportOptions&, TExportUser&);

// One export format: the suffix of numbered files, the suffix of the one file of a page or a
// range, and its writers. A format with a page writer writes one numbered file per page when the
// range holds several pages, unless it has a range writer and the animation is chosen; a format
// with a range writer only writes the range into one file.
struct SExportFormat {
    TExportFormat format;
    const char* suffix;
    const char* singleSuffix;
    TPageWriter pageWriter;
    TRangeWriter rangeWriter;
    QString (*openFailure)(const QString& path, const QString& why);
};

constexpr SExportFormat kExportFormats[] = {
    {TExportFormat::Bmp, ".bmp", ".bmp", &SavePageBMP, nullptr, &ImageOpenFailure},
    {TExportFormat::Jpeg, ".jpg", ".jpg", &SavePageJPG, nullptr, &ImageOpenFailure},
    {TExportFormat::PostScript, ".ps", ".PS", nullptr, &SavePostScript, &PostScriptOpenFailure},
    {TExportFormat::Gif, ".gif", ".GIF", &SavePageGIF, &SaveGIFAnimation, &ImageOpenFailure},
    {TExportFormat::Avi, ".avi", ".AVI", nullptr, &SaveAVI, &AviOpenFailure},
};

const SExportFormat& FormatOf(TExportFormat format)
{
    for (const SExportFormat& entry : kExportFormats)
        if (entry.format == format)
            return entry;
    return kExportFormats[0];
}

// What follows the base name in a written file's name; number is the page's number as text, or
// "#" for the dialog, which shows this same suffix so that it names what is written.
QString FileSuffix(const SExportFormat& entry, bool numbered, const QString& number)
{
    if (numbered && entry.pageWriter != nullptr)
        return QStringLiteral("_") + number + QLatin1String(entry.suffix);
    return QLatin1String(entry.singleSuffix);
}

} // namespace

QString PageText(TExportFormat format, TRangeMode mode, bool animation, bool* numbered)
{
    const SExportFormat& entry = FormatOf(format);
    const bool perPage
        = entry.pageWriter != nullptr && mode != TRangeMode::Current && !(entry.rangeWriter != nullptr && animation);
    if (numbered != nullptr)
        *numbered = perPage;
    return FileSuffix(entry, perPage, QStringLiteral("#"));
}

QString ExportOpenFailure(TExportFormat format, const QString& path, const QString& why)
{
    return FormatOf(format).openFailure(path, why);
}

QString ExportFileName(const QString& folder, const QString& base, TExportFormat format, bool numbered, int pageIndex)
{
    return folder + base + FileSuffix(FormatOf(format), numbered, QString::number(pageIndex + 1));
}

namespace {

// Whether the run hands the whole range to the format's range writer.
bool WholeRange(const SExportFormat& entry, const TExportRun& run)
{
    return entry.rangeWriter != nullptr && (entry.pageWriter == nullptr || !run.numbered);
}

TOutputName PlaceOf(const TExportRun& run, const QString& path) { return run.place ? run.place(path) : TOutputName(path); }

} // namespace

std::vector<TExportFile> ExportFiles(const TExportRun& run)
{
    if (WholeRange(FormatOf(run.format), run))
        return {{-1, ExportFileName(run.folder, run.base, run.format, false)}};
    std::vector<TExportFile> files;
    const int count = run.range.Count();
    for (int n = 0; n < count; ++n) {
        const int i = run.range.At(n);
        files.push_back({i, ExportFileName(run.folder, run.base, run.format, run.numbered, i)});
    }
    return files;
}

int RunExport(const std::vector<ROrvanePage*>& pages, const TExportRun& run, TExportUser& user, QStringList* written)
{
    const SExportFormat& entry = FormatOf(run.format);
    const std::vector<TExportFile> files = ExportFiles(run);
    if (WholeRange(entry, run)) {
        const int result = entry.rangeWriter(pages, PlaceOf(run, files.front().path), run.range, run.options, user);
        if (result == 0 && written != nullptr)
            written->append(files.front().path);
        return result;
    }
    const TPageWriter writer = entry.pageWriter;
    bool answerForAll = false;
    TModalResult remembered = TModalResult::None;
    for (const TExportFile& file : files) {
        const int i = file.page;
        // A page a worker is still drawing is left out.
        if (CompletePage(pages, i) == nullptr) {
            user.Progress(run.range.Percent(i));
            continue;
        }
        const QString& path = file.path;
        if (!run.numbered) {
            if (!MayWriteSingleFile(path, user))
                continue;
        } else if (KindOfName(path) != NameKind::Nothing) {
            TModalResult answer = remembered;
            if (!answerForAll) {
                answer = user.Ask(ShownName(path) + QStringLiteral(" already exists. Overwrite?"),
                    TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel | TMsgDlgBtn::NoToAll | TMsgDlgBtn::YesToAll);
                remembered = answer;
            }
            if (answer == TModalResult::Cancel || answer == TModalResult::None)
                return 0;
            if (answer == TModalResult::NoToAll) {
                answerForAll = true;
                remembered = TModalResult::NoToAll;
            } else if (answer == TModalResult::YesToAll) {
                answerForAll = true;
                remembered = TModalResult::YesToAll;
            }
            if (answer == TModalResult::No || answer == TModalResult::NoToAll)
                continue;
        }
        const int result = writer(pages, PlaceOf(run, path), i, run.options, user);
        if (result != 0)
            return result;
        if (written != nullptr)
            written->append(path);
        user.Progress(run.range.Percent(i));
    }
    return 0;
}

} // namespace korva
