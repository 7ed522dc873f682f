#include "app/HelpCommands.h"

#include "platform/Paths.h"
#include "support/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace korva;

namespace {

TEST(HelpCommands, ManualBesideTheProgramAndItsMessageWhenMissing)
{
    EXPECT_EQ(UsersManualPath(), ProgramFolder() + "Korva_Manual.PDF");
    ASSERT_FALSE(QFileInfo::exists(UsersManualPath())); // no manual is installed beside the tests
    ScriptedUiServices ui;
    OpenUsersManual();
    EXPECT_EQ(ui.Texts(), QStringList({"Manual.PDF open error"}));
}

} // namespace
