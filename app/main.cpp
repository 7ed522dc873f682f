// The program's entry: the application object, the user-interface services and the main
// window; the message loop runs until the main window closes.
#include "app/ui/TKorvaMain.h"
#include "platform/FontSubstitutes.h"
#include "platform/UiServices.h"
#include "platform/ui/KorvaApplication.h"
#include "platform/ui/QtUiServices.h"

#include <clocale>
#include <exception>

int main(int argc, char** argv)
{
    korva::KorvaApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    korva::QtUiServices ui;
    korva::UiServices::SetInstance(&ui);
    try {
        korva::InstallFontSubstitutions();
        korva::TKorvaMain mainWindow;
        mainWindow.CommandLine = app.arguments().mid(1);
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
