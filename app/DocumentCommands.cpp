/*
 * Carries out the main window's document commands through the host interface. Each command that
 * would drop the open document first passes the save question, then asks the document mutex for a
 * lock on the target path before reading or writing it. Open and the command line read into a
 * separate document object and swap it in only on success, then rebuild the pages and import the
 * data file or ask for one. Save hands an untitled document to Save As, and both report through
 * the host's save-succeeded flag, which QuerySave reads after Save. In this file, a lock from
 * Inquire is always either handed to CatchDocumentFile or given back with CancelDocumentCatch.
 */
#include "app/DocumentCommands.h"

#include "app/DocumentFile.h"
#include "platform/FileNames.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"

#include <QDir>
#include <QFileInfo>

namespace korva {

namespace {

// The name Save As writes: a name typed with another extension, or none, gets ".Korva", so that
// no data file is replaced by a document and the document opens again (documents are known by
// that extension, in any case).
QString DocumentNameOf(const QString& chosen)
{
    // The comparison ignores case, so "a.korva" and "a.KORVA" are kept as typed.
    if (QFileInfo(chosen).suffix().toUpper() == u"KORVA")
        return chosen;
    // Examples: "report" and "report." both become "report.Korva", while "data.csv" becomes
    // "data.csv.Korva".
    return chosen + (chosen.endsWith(u'.') ? QStringLiteral("Korva") : QStringLiteral(".Korva"));
}

// The question before an existing file is replaced, about the name that will be written.
bool AgreedToReplace(const QString& path)
{
    const NameKind kind = KindOfName(path);
    // The question is asked only when the name already exists as something other than a folder;
    // nothing there, or a folder, goes on without asking.
    if (kind == NameKind::Nothing || kind == NameKind::Folder)
        return true;
    return UiServices::Instance().MessageDlg(ShownName(path) + QStringLiteral(" already exists. Overwrite?"),
               TMsgDlgType::Warning, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel)
        == TModalResult::OK;
}

TFileDialogOptions DocumentDialogOptions()
{
    TFileDialogOptions options;
    options.defaultExt = QStringLiteral("Korva");
    options.filter = QStringLiteral("Korva document file (*.Korva)|*.Korva");
    return options;
}

void ShowMessage(const QString& text) { UiServices::Instance().ShowMessage(text); }

} // namespace

// Whatever ExtractFilePath returns is cut off by its length, and the rest loses the text from its
// last dot on. So "report.v2.Korva" gives "report.v2", and a name with no dot stays whole.
QString TDocumentCommands::CaptionOf(const QString& path)
{
    QString name = path.mid(ExtractFilePath(path).size());
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

bool TDocumentCommands::QuerySave()
{
    if (!host_.DocumentModified())
        return true;
    switch (UiServices::Instance().MessageBox(QStringLiteral("Save current document?"), QStringLiteral("Korva"),
        TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel)) {
    // Save may pass on to Save As and be cancelled there, so the host's success flag decides
    // whether the command may go on.
    case TModalResult::Yes:
        Save();
        return host_.SaveSucceeded();
    case TModalResult::No:
        return true;
    // Cancel, or any other result of the box, stops the command.
    default:
        return false;
    }
}

void TDocumentCommands::New()
{
    if (!QuerySave())
        return;
    // The old lock is released and the data store dropped before the empty document replaces the
    // old one; then the page build runs on nothing.
    host_.DocumentMutex().ReleaseDocumentFile();
    host_.DropData();
    host_.Document() = KorvaDocument();
    host_.SetDocumentFile(QString());
    host_.SetCaption(QStringLiteral("Untitled"));
    host_.SetDocumentModified(false);
    host_.SetStatusText(QString());
    host_.CreateAllPages();
}

void TDocumentCommands::Open()
{
    if (!QuerySave())
        return;
    const std::optional<QString> chosen = UiServices::Instance().OpenFile(DocumentDialogOptions());
    if (!chosen)
        return;
    const QString path = *chosen;
    QString lockProblem;
    // An empty lockProblem means the generic already-opened message is shown instead.
    TMutexHandle lock = host_.DocumentMutex().Inquire(path, &lockProblem);
    if (!lock) {
        ShowMessage(lockProblem.isEmpty() ? RMutex::AlreadyOpenedMessage(path) : lockProblem);
        return;
    }
    KorvaDocument read;
    // The file is read into a local object, so a failed read only has to give back the new lock.
    const int result = loadfile(path, read);
    if (result != kLoadOk) {
        host_.DocumentMutex().CancelDocumentCatch(std::move(lock));
        ShowMessage(LoadFailureMessage(result, path, path));
        return;
    }
    // The old document's lock is released only after the read succeeded, then the new one is
    // caught.
    host_.DocumentMutex().ReleaseDocumentFile();
    host_.DocumentMutex().CatchDocumentFile(std::move(lock));
    // The old document's data belongs to it alone.
    host_.DropData();
    host_.Document() = std::move(read);
    // With no data store the build only empties the page list: no page of the old document may
    // stay on screen, or be exported or printed under the new name, whatever the import or the
    // data loader does next.
    host_.CreateAllPages();
    host_.SetDocumentFile(path);
    host_.SetCaption(CaptionOf(path));
    host_.SetDocumentModified(false);
    host_.SetStatusText(QString());
    ImportOrAskForData();
}

void TDocumentCommands::ImportOrAskForData()
{
    const QString& dataFile = host_.Document().DataFile;
    // Import runs only when the stored name exists as a plain file; an empty or missing name leads
    // to the message and the dialog.
    if (!dataFile.isEmpty() && KindOfName(dataFile) == NameKind::File) {
        host_.StartDocumentImport();
        return;
    }
    ShowMessage(dataFile.isEmpty()
            ? QStringLiteral("Data file is missing!")
            : QStringLiteral("Data file is missing! \"%1\"").arg(ShownName(QDir::toNativeSeparators(dataFile))));
    // Without a rebuild request from the dialog, the page list stays as it was.
    if (host_.ShowDataLoaderDialog())
        host_.CreateAllPages();
}

void TDocumentCommands::Save()
{
    const QString path = host_.DocumentFile();
    if (path.isEmpty()) {
        SaveAs();
        return;
    }
    // The flag is cleared first, so a refused write reports failure to QuerySave.
    host_.SetSaveSucceeded(false);
    QString refusal;
    const int result = savefile(host_.Document(), path, &refusal);
    if (result != kSaveOk) {
        ShowMessage(refusal.isEmpty() ? QStringLiteral("unexpected error") : refusal);
        return;
    }
    host_.SetCaption(CaptionOf(path));
    host_.SetDocumentModified(false);
    host_.SetStatusText(QString());
    host_.SetSaveSucceeded(true);
}

void TDocumentCommands::SaveAs()
{
    // The flag is cleared before the dialog, so a cancel or any refusal below leaves it false.
    host_.SetSaveSucceeded(false);
    // The dialog would ask about the name typed; the question is asked below about the name
    // written.
    const std::optional<QString> chosen = UiServices::Instance().SaveFile(DocumentDialogOptions());
    if (!chosen)
        return;
    const QString path = DocumentNameOf(*chosen);
    QString lockProblem;
    // The lock is asked for on the name that will be written, not the name typed.
    TMutexHandle lock = host_.DocumentMutex().Inquire(path, &lockProblem);
    if (!lock) {
        ShowMessage(lockProblem.isEmpty() ? RMutex::AlreadyOpenedMessage(path) : lockProblem);
        return;
    }
    if (!AgreedToReplace(path)) {
        host_.DocumentMutex().CancelDocumentCatch(std::move(lock));
        return;
    }
    QString refusal;
    const int result = savefile(host_.Document(), path, &refusal);
    if (result != kSaveOk) {
        host_.DocumentMutex().CancelDocumentCatch(std::move(lock));
        ShowMessage(refusal.isEmpty() ? QStringLiteral("Specified file is in use.") : refusal);
        return;
    }
    // An untitled document holds no lock to release; the new lock is caught only after the write
    // succeeded.
    if (!host_.DocumentFile().isEmpty())
        host_.DocumentMutex().ReleaseDocumentFile();
    host_.DocumentMutex().CatchDocumentFile(std::move(lock));
    host_.SetCaption(CaptionOf(path));
    host_.SetDocumentFile(path);
    host_.SetSaveSucceeded(true);
    host_.SetDocumentModified(false);
    host_.SetStatusText(QString());
}

bool TDocumentCommands::CanClose() { return QuerySave(); }

void TDocumentCommands::OpenCommandLine(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return;
    // Made absolute first: the reader changes the current folder before it opens the path.
    const QString path = CombinePath(CurrentFolderName(), arguments[0]);
    // The path is stored before any check, so the host has it even when the program is about to
    // end.
    host_.SetDocumentFile(path);
    if (QFileInfo(path).suffix().toUpper() != u"KORVA") {
        ShowMessage(QStringLiteral("This is not a Korva document file."));
        host_.Terminate();
        return;
    }
    QString lockProblem;
    TMutexHandle lock = host_.DocumentMutex().Inquire(path, &lockProblem);
    if (!lock) {
        ShowMessage(lockProblem.isEmpty() ? RMutex::AlreadyOpenedMessage(arguments[0]) : lockProblem);
        host_.Terminate();
        return;
    }
    // The lock is caught before reading, unlike in Open, and released again if the read fails.
    host_.DocumentMutex().CatchDocumentFile(std::move(lock));
    KorvaDocument read;
    const int result = loadfile(path, read);
    if (result != kLoadOk) {
        host_.DocumentMutex().ReleaseDocumentFile();
        ShowMessage(LoadFailureMessage(result, path, arguments[0]));
        host_.Terminate();
        return;
    }
    host_.Document() = std::move(read);
    host_.SetCaption(CaptionOf(path));
    if (arguments.size() > 1) {
        const QString& data = arguments[1];
        // A relative data-file argument is taken from the document's folder, not from the current
        // folder.
        host_.Document().DataFile = IsRootedPath(data) ? data : CombinePath(ExtractFilePath(path), data);
        if (arguments.size() > 2 && !arguments[2].isEmpty()) {
            // An encoding is read only from a non-empty third argument; text that is not an
            // integer ends the program.
            int encoding = 0;
            if (!TryStrToInt(arguments[2], encoding)) {
                UiServices::Instance().ShowException(
                    QStringLiteral("'") + arguments[2] + QStringLiteral("' is not a valid integer value"));
                host_.Terminate();
                return;
            }
            host_.Document().DataFileEncoding = encoding;
        }
    }
    ImportOrAskForData();
}

} // namespace korva
