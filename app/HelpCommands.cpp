#include "app/HelpCommands.h"

#include "platform/Paths.h"
#include "platform/UiServices.h"

#include <QDir>

namespace korva {

QString UsersManualPath() { return ProgramFolder() + QStringLiteral("Korva_Manual.PDF"); }

namespace {

// Names the file looked for, so that the user knows what is missing where.
void ShowManualError()
{
    UiServices::Instance().ShowMessage(
        QStringLiteral("Manual.PDF open error: \"%1\"").arg(QDir::toNativeSeparators(UsersManualPath())));
}

void ShowBrowserError() { UiServices::Instance().ShowMessage(QStringLiteral("Web Browser open error")); }

} // namespace

void OpenUsersManual()
{
    if (!ShellOpenFile(UsersManualPath(), ShowManualError))
        ShowManualError();
}

void VisitWebsite()
{
    if (!ShellOpenUrl(QString::fromLatin1(kHomePageAddress), ShowBrowserError))
        ShowBrowserError();
}

} // namespace korva
