// The main window's File > "Preference ...", Help > "Version" and Help > "Check Update ...".
#include "app/ui/TKorvaMain.h"
#include "output/ui/TForm19.h"
#include "output/ui/TForm20.h"
#include "output/ui/TForm23.h"

namespace korva {

void TKorvaMain::Preference1Click()
{
    // The command is disabled while a page build or an import runs; a shortcut may still fire.
    if (!MenuStates(MenuFlags()).Preference)
        return;
    if (ShowPreferenceDialog(this, Host()))
        CreateAllPages();
    RefreshMenuStates();
}

void TKorvaMain::Version1Click() { ShowAboutBox(this); }

void TKorvaMain::CheckUpdate1Click() { ShowCheckUpdate(this); }

} // namespace korva
