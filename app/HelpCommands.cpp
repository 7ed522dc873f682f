#include "app/HelpCommands.h"

#include "platform/Paths.h"
#include "platform/UiServices.h"

namespace korva {

QString UsersManualPath() { return ProgramFolder() + QStringLiteral("Korva_Manual.PDF"); }

void OpenUsersManual()
{
    if (!ShellOpenFile(UsersManualPath()))
        UiServices::Instance().ShowMessage(QStringLiteral("Manual.PDF open error"));
}

void VisitWebsite()
{
    if (!ShellOpenUrl(QString::fromLatin1(kHomePageAddress)))
        UiServices::Instance().ShowMessage(QStringLiteral("Web Browser open error"));
}

} // namespace korva
