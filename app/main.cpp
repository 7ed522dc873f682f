// The program's entry: the application object, the user-interface services and the main
// window; the message loop runs until the main window closes.
#include "app/ui/TKorvaMain.h"
#include "platform/FileNames.h"
#include "platform/FontSubstitutes.h"
#include "platform/OutputStage.h"
#include "platform/UiServices.h"
#include "platform/ui/KorvaApplication.h"
#include "platform/ui/QtUiServices.h"

#include <clocale>
#include <exception>

int main(int argc, char** argv)
{
    // Before anything changes the current folder: a relative TMPDIR names the folder it names now.
    korva::HoldTemporaryFolder();
    // Qt takes its own options (-platform, -style ...) out of argv.
    korva::KorvaApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    korva::QtUiServices ui;
    korva::UiServices::SetInstance(&ui);
    try {
        korva::InstallFontSubstitutions();
        korva::TKorvaMain mainWindow;
        // The names as the bytes given: app.arguments() would decode them.
        mainWindow.CommandLine = korva::ArgumentNames(argc, argv);
        korva::KorvaMain = &mainWindow;
        mainWindow.show();
        app.exec();
    } catch (const std::exception& e) {
        ui.ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ui.ShowException(QString());
    }
    korva::UiServices::SetInstance(nullptr);
    return 0;
}
