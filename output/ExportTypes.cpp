/*
 * Range arithmetic, page lookup, the overwrite question and the default behaviour of the export
 * users.
 */
#include "output/ExportTypes.h"

#include "pages/ROrvanePage.h"
#include "platform/FileNames.h"

namespace korva {

int TPageRange::Count() const
{
    // Pages are counted by rounding span / step up: first 0, last 10 and step 3 give 4 pages (0,
    // 3, 6, 9); qint64 keeps last − first from overflowing.
    if (step < 1 || last <= first)
        return 0;
    const qint64 span = qint64(last) - first;
    return static_cast<int>(span / step + (span % step > 0 ? 1 : 0));
}

int TPageRange::Percent(int i) const
{
    const qint64 span = qint64(last) - first;
    if (span <= 0)
        return 100;
    // Measured against the whole span, not the count: with first 0 and last 10, page 9 reports 100
    // and page 0 reports 10.
    return static_cast<int>((qint64(i) - first + 1) * 100 / span);
}

void TExportUser::TellNoImage(const QString&, int, const QString&) { Tell(LackOfMemoryMessage()); }

void TUiExportUser::Tell(const QString& message) { UiServices::Instance().ShowMessage(message); }

TModalResult TUiExportUser::Ask(const QString& question, TMsgDlgButtons buttons)
{
    return UiServices::Instance().MessageDlg(question, TMsgDlgType::Warning, buttons);
}

void TUiExportUser::Progress(int percent)
{
    if (onProgress)
        onProgress(percent);
}

std::optional<TAviCompressor> TUiExportUser::ChooseCompressor()
{
    if (onChooseCompressor)
        return onChooseCompressor();
    return TAviCompressor {};
}

ROrvanePage* CompletePage(const std::vector<ROrvanePage*>& pages, int i)
{
    if (i < 0 || i >= static_cast<int>(pages.size()))
        return nullptr;
    ROrvanePage* page = pages[static_cast<size_t>(i)];
    return page != nullptr && page->IsComplete() ? page : nullptr;
}

bool MayWriteSingleFile(const QString& path, TExportUser& user)
{
    // Only a name with nothing behind it skips the question; any other kind of name is asked
    // about.
    if (KindOfName(path) == NameKind::Nothing)
        return true;
    return user.Ask(
               ShownName(path) + QStringLiteral(" already exists. Overwrite?"), TMsgDlgBtn::OK | TMsgDlgBtn::Cancel)
        == TModalResult::OK;
}

} // namespace korva
