#include "app/HelpCommands.h"

#include "platform/Paths.h"
#include "platform/UiServices.h"

#include <QDir>
#include <QFileInfo>

namespace korva {

QString UsersManualPath() { return ProgramFolder() + QStringLiteral("Korva_Manual.PDF"); }

namespace {

// Names the file looked for, so that the user knows what is missing where; where nothing on the
// desktop opens PDF files, says so, and where the manual is to be opened by other means.
void ShowManualError(const QString& path, ShellOpenFailure why)
{
    const QString file = QDir::toNativeSeparators(path);
    UiServices::Instance().ShowMessage(why == ShellOpenFailure::NoProgram
            ? QStringLiteral("Manual.PDF open error: no program to open PDF files was found. The manual is \"%1\".")
                  .arg(file)
            : QStringLiteral("Manual.PDF open error: \"%1\"").arg(file));
}

void ShowBrowserError(ShellOpenFailure) { UiServices::Instance().ShowMessage(QStringLiteral("Web Browser open error")); }

} // namespace

void OpenUsersManual() { OpenManualFile(UsersManualPath()); }

void OpenManualFile(const QString& path)
{
    if (ShellOpenFile(path, [path](ShellOpenFailure why) { ShowManualError(path, why); }))
        return;
    // A manual that is there and was not handed over had no launcher to go to.
    ShowManualError(path, QFileInfo(path).isFile() ? ShellOpenFailure::NoProgram : ShellOpenFailure::Failed);
}

void VisitWebsite()
{
    if (!ShellOpenUrl(QString::fromLatin1(kHomePageAddress), ShowBrowserError))
        ShowBrowserError(ShellOpenFailure::Failed);
}

} // namespace korva
