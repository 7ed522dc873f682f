#include "output/PageExport.h"

#include "output/AviWriter.h"
#include "output/ImageWriters.h"
#include "output/PostScriptDocument.h"

#include <QFileInfo>

namespace korva {

QString PageText(TExportFormat format, TRangeMode mode, bool animation, bool* numbered)
{
    const bool several = mode != TRangeMode::Current;
    bool perPage = false;
    QString suffix;
    switch (format) {
    case TExportFormat::Bmp:
        perPage = several;
        suffix = QStringLiteral(".bmp");
        break;
    case TExportFormat::Jpeg:
        perPage = several;
        suffix = QStringLiteral(".jpg");
        break;
    case TExportFormat::PostScript:
        suffix = QStringLiteral(".ps");
        break;
    case TExportFormat::Gif:
        perPage = several && !animation;
        suffix = QStringLiteral(".gif");
        break;
    case TExportFormat::Avi:
        suffix = QStringLiteral(".avi");
        break;
    }
    if (numbered != nullptr)
        *numbered = perPage;
    return perPage ? QStringLiteral("_#") + suffix : suffix;
}

QString ExportFileName(const QString& folder, const QString& base, TExportFormat format, bool numbered, int pageIndex)
{
    const QString stem = folder + base;
    const QString number = QStringLiteral("_%1").arg(pageIndex + 1);
    switch (format) {
    case TExportFormat::Bmp:
        return stem + (numbered ? number : QString()) + QStringLiteral(".bmp");
    case TExportFormat::Jpeg:
        return stem + (numbered ? number : QString()) + QStringLiteral(".jpg");
    case TExportFormat::Gif:
        return numbered ? stem + number + QStringLiteral(".gif") : stem + QStringLiteral(".GIF");
    case TExportFormat::PostScript:
        return stem + QStringLiteral(".PS");
    case TExportFormat::Avi:
        return stem + QStringLiteral(".AVI");
    }
    return stem;
}

int RunExport(const std::vector<ROrvanePage*>& pages, const TExportRun& run, TExportUser& user)
{
    const QString single = ExportFileName(run.folder, run.base, run.format, false);
    switch (run.format) {
    case TExportFormat::PostScript:
        return SavePostScript(pages, single, run.range, run.options, user);
    case TExportFormat::Avi:
        return SaveAVI(pages, single, run.range, run.options, user);
    case TExportFormat::Gif:
        if (!run.numbered)
            return SaveGIFAnimation(pages, single, run.range, run.options, user);
        break;
    case TExportFormat::Bmp:
    case TExportFormat::Jpeg:
        break;
    }
    auto writer = run.format == TExportFormat::Bmp ? &SavePageBMP
        : run.format == TExportFormat::Jpeg        ? &SavePageJPG
                                                   : &SavePageGIF;
    bool answerForAll = false;
    TModalResult remembered = TModalResult::None;
    const int count = run.range.Count();
    for (int n = 0; n < count; ++n) {
        const int i = run.range.At(n);
        // A page a worker is still drawing is left out.
        if (CompletePage(pages, i) == nullptr) {
            user.Progress(run.range.Percent(i));
            continue;
        }
        const QString path = ExportFileName(run.folder, run.base, run.format, run.numbered, i);
        if (!run.numbered) {
            if (!MayWriteSingleFile(path, user))
                continue;
        } else if (QFileInfo::exists(path)) {
            TModalResult answer = remembered;
            if (!answerForAll) {
                answer = user.Ask(path + QStringLiteral(" already exists. Overwrite?"),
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
        const int result = writer(pages, path, i, run.options, user);
        if (result != 0)
            return result;
        user.Progress(run.range.Percent(i));
    }
    return 0;
}

} // namespace korva
