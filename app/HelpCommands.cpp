#include "app/HelpCommands.h"

#include "platform/Paths.h"
#include "platform/UiServices.h"

namespace korva {

QString UsersManualPath() { return ProgramFolder() + QStringLiteral("Korva_Manual.PDF"); }

namespace {

void ShowManualError() { UiServices::Instance().ShowMessage(QStringLiteral("Manual.PDF open error")); }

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
