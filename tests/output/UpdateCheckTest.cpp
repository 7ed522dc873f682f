// Reading the newest setup archive from the download page, the version texts and the update
// site's addresses.
#include "output/UpdateCheck.h"
#include "output/WebSite.h"

#include "platform/Registry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/ScopedEnvironment.h"

using namespace korva;

namespace {

QString Link(const QString& token, const char* prefix = "<a href=\"Resources/Korva_Setup_")
{
    return QString::fromLatin1(prefix) + token + QStringLiteral(".zip\">setup</a>\n");
}

TEST(UpdateCheck, NewestArchiveOfThePage)
{
    struct Case {
        const char* name;
        QString page;
        QString latest;
    };
    const QString pad95 = QString(95, u'0');
    const Case cases[] = {
        {"worked example: 1.0.3(06), 1.0.4(01), 1.0.2(10)", Link("1000306") + Link("1000401") + Link("1000210"),
            "1000401"},
        {"no links", QStringLiteral("<html><body>Not found</body></html>"), ""},
        {"empty page", QString(), ""},
        {"capitals found, token kept as written", Link("01000401", "<A HREF=\"RESOURCES/KORVA_SETUP_"), "01000401"},
        {"mixed case",
            Link("1000306", "<a HREF=\"resources/korva_setup_") + Link("7", "<A href=\"Resources/KORVA_Setup_"),
            "1000306"},
        {"equal numbers keep the first", Link("007") + Link("7") + Link("0007"), "007"},
        {"zero never wins", Link("0") + Link("000"), ""},
        {"empty token skipped", Link("") + Link("5"), "5"},
        {"sign skipped", Link("+9") + Link("5"), "5"},
        {"blank skipped", Link(" 9") + Link("5"), "5"},
        {"hexadecimal skipped", Link("0x10") + Link("5"), "5"},
        {"overflow skipped", Link("99999999999") + Link("5"), "5"},
        {"largest int taken", Link("2147483647") + Link("5"), "2147483647"},
        {".zip ends the window: found", Link(pad95 + "7") + Link("5"), pad95 + "7"},
        {".zip one past the window: skipped", Link(pad95 + "07") + Link("5"), "5"},
        {".zip missing", QStringLiteral("<a href=\"Resources/Korva_Setup_9.exe\">") + Link("5"), "5"},
        {"truncated page", QStringLiteral("<a href=\"Resources/Korva_Setup_123"), ""},
        {"link inside a broken link", QStringLiteral("<a href=\"Resources/Korva_Setup_") + Link("12"), "12"},
        {"single quotes are not links", QStringLiteral("<a href='Resources/Korva_Setup_9.zip'>") + Link("5"), "5"},
        {"unicode before the link keeps positions", QStringLiteral("\u00DF\u0131\uFB00 ") + Link("42"), "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetLatestVerString(c.page), c.latest);
    }
}

TEST(UpdateCheck, VersionTexts)
{
    EXPECT_EQ(VersionText(1000306), "1.0.3(06)");
    EXPECT_EQ(VersionText(1000401), "1.0.4(01)");
    EXPECT_EQ(VersionText(99999999), "99.99.99(99)");
    EXPECT_EQ(AboutVersionText(1000306), "Version 1.0.3.6");
    EXPECT_EQ(AboutVersionText(99999999), "Version 99.99.99.99");
}

// Points the preferences at an empty folder for the test's lifetime.
class UpdateSiteTest : public ::testing::Test {
protected:
    void StoreSite(const QString& site)
    {
        Registry registry(false);
        ASSERT_TRUE(registry.OpenKey("Software\\Tamir\\Korva", true));
        ASSERT_TRUE(registry.WriteString(kUpdateSiteValue, site));
    }

    ScopedConfigHome config_;
};

TEST_F(UpdateSiteTest, SecureSiteByDefaultAndOnlySafeReplacements)
{
    const QString site = QString::fromLatin1(kWebSiteAddress);
    ASSERT_TRUE(site.startsWith("https://"));
    EXPECT_EQ(UpdateSiteAddress().toString(), site);
    EXPECT_EQ(DownloadPageAddress().toString(), site + "archive.html");
    EXPECT_EQ(ReleaseNoteAddress().toString(), site + "korva_release_note.html");
    EXPECT_EQ(ArchiveAddress("01000401").toString(), site + "Resources/Korva_Setup_01000401.zip");

    struct Case {
        const char* stored;
        const char* used; // null: the maker's site
    };
    const Case cases[] = {
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123/"},
        {"http://localhost:8123/mirror/", "http://localhost:8123/mirror/"},
        {"https://mirror.example/korva?x=1", "https://mirror.example/korva/"},
        {"http://mirror.example/korva/", nullptr},
        {"http://127.0.0.1.evil.example/", nullptr},
        {"https://user:secret@mirror.example/", nullptr},
        {"ftp://127.0.0.1/", nullptr},
        {"file:///etc/", nullptr},
        {"not an address", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        StoreSite(QString::fromLatin1(c.stored));
        EXPECT_EQ(UpdateSiteAddress().toString(), c.used ? QString::fromLatin1(c.used) : site);
    }
    StoreSite("http://127.0.0.1:8123/");
    EXPECT_EQ(ArchiveAddress("5").toString(), "http://127.0.0.1:8123/Resources/Korva_Setup_5.zip");
}

} // namespace
