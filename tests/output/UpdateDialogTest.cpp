// The "Check update" dialog and the release notes against a web server of the test's own on
// 127.0.0.1, and the about box.
#include "UpdateDialogRig.h"
#include "output/UpdateCheck.h"
#include "output/WebSite.h"
#include "output/ui/TForm20.h"
#include "output/ui/TForm23.h"

#include "platform/Registry.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"
#include "support/UrlRecorder.h"

#include <QHostAddress>
#include <QLabel>
#include <QMap>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korva;
using namespace korva::test;

namespace {

class UpdateDialogTest : public ::testing::Test, protected UpdateDialogRig {
protected:
    void SetUp() override { Prepare(); }
};

TEST_F(UpdateDialogTest, CheckEndsInOneOfItsStates)
{
    struct Case {
        const char* name;
        int status;
        QByteArray page;
        bool silent;
        QString label;
        const char* button;
        bool enabled;
        QStringList messages;
    };
    const Case cases[] = {
        {"up to date", 200, Link(1000306) + Link(kRunning) + Link(1000210), false,
            "Version " + VersionText(kRunning) + " is the Latest.", "No need to update", false, {}},
        {"newer version", 200, Link(1000306) + Link(kRunning + 1) + Link(kRunning), false,
            "Version " + VersionText(kRunning + 1) + " available", "Download now", true, {}},
        {"no valid link", 200, "<a href=\"Resources/Korva_Setup_x1.zip\">", false, "", "Network trouble", false,
            {"Sorry, try later"}},
        {"404", 404, Link(kRunning + 1), false, "", "Network trouble", false, {"Sorry, try later"}},
        {"server error", 500, Link(kRunning + 1), false, "", "Network trouble", false, {"Sorry, try later"}},
        {"empty body", 200, "", false, "", "Network trouble", false, {"Sorry, try later"}},
        {"no answer", 200, Link(kRunning + 1), true, "", "Network trouble", false, {"Sorry, try later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.pages = {{"/archive.html", {c.status, c.page}}};
        server.silent = c.silent;
        ui.ClearShown();
        TForm23 form(nullptr);
        // Short only where the time limit is the case; a loaded machine may take longer to answer.
        form.TimeoutMs = c.silent ? 500 : kUpdateTimeoutMs;
        form.show();
        EXPECT_EQ(form.windowTitle(), "Current Version " + VersionText(kRunning));
        EXPECT_EQ(form.SpeedButton1->text(), "Checking update...");
        EXPECT_FALSE(form.SpeedButton1->isEnabled());
        EXPECT_EQ(ui.HourglassDepth(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.CheckDone; }, 5000));
        EXPECT_EQ(form.Label1->text(), c.label);
        EXPECT_EQ(form.SpeedButton1->text(), c.button);
        EXPECT_EQ(form.SpeedButton1->isEnabled(), c.enabled);
        EXPECT_EQ(ui.Texts(), c.messages);
        EXPECT_EQ(ui.HourglassDepth(), 0);
    }
    EXPECT_TRUE(browser.urls.isEmpty());
}

TEST_F(UpdateDialogTest, DownloadHandsTheArchiveAddressToTheBrowser)
{
    server.pages = {{"/archive.html",
        {200, "<A HREF=\"RESOURCES/KORVA_SETUP_0" + QByteArray::number(kRunning + 1) + ".ZIP\">" + Link(kRunning)}}};
    TForm23 form(nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.CheckDone; }, 5000));
    ASSERT_TRUE(form.SpeedButton1->isEnabled());
    const int requests = server.requested.size();
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    // The token keeps the page's own leading zero; the program itself fetches nothing.
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls[0].toString(),
        server.Address() + "Resources/Korva_Setup_0" + QString::number(kRunning + 1) + ".zip");
    QTest::qWait(50);
    EXPECT_EQ(server.requested.size(), requests);
    EXPECT_EQ(server.requested, QList<QByteArray> {"/archive.html"});
}

TEST_F(UpdateDialogTest, ClosingDuringTheCheckRestoresTheCursor)
{
    server.silent = true;
    {
        TForm23 form(nullptr);
        form.show();
        ASSERT_TRUE(form.Checking());
        EXPECT_EQ(ui.HourglassDepth(), 1);
        QTest::mouseClick(form.SpeedButton3, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(ui.HourglassDepth(), 0);
    EXPECT_TRUE(ui.Texts().isEmpty());
}

// The page's links show their addresses; clicking one opens nothing.
TEST_F(UpdateDialogTest, ReleaseNotesShowThePageAndFollowNoLink)
{
    server.pages = {{"/korva_release_note.html",
        {200,
            "<html><body><h1>Korva 1.0.6</h1><p>Faster contours.</p><a href=\"notes/old.html\">older</a>"
            "</body></html>"}}};
    TForm24 notes(nullptr);
    notes.TimeoutMs = 500;
    notes.show();
    EXPECT_EQ(notes.windowTitle(), "Valdo release note");
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes.Loaded(); }, 5000));
    const QString text = notes.WebBrowser1->toPlainText();
    EXPECT_TRUE(text.contains("Faster contours."));
    EXPECT_TRUE(text.contains("older (" + server.Address() + "notes/old.html)")) << text.toStdString();
    const QTextCursor link = notes.WebBrowser1->document()->find("older");
    ASSERT_FALSE(link.isNull());
    QTextCursor inside(link);
    inside.setPosition(link.selectionStart() + 2);
    EXPECT_FALSE(inside.charFormat().isAnchor());
    QTest::mouseClick(
        notes.WebBrowser1->viewport(), Qt::LeftButton, {}, notes.WebBrowser1->cursorRect(inside).center());
    QTest::qWait(20);
    EXPECT_TRUE(browser.urls.isEmpty());
    EXPECT_EQ(server.requested, QList<QByteArray> {"/korva_release_note.html"});

    server.pages.clear();
    TForm24 missing(nullptr);
    missing.TimeoutMs = 500;
    missing.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.Loaded(); }, 5000));
    EXPECT_EQ(missing.WebBrowser1->toPlainText(), "Network trouble");
}

TEST(AboutBox, VersionLineAndLinkToTheSite)
{
    ScriptedUiServices ui;
    UrlRecorder browser;
    TForm20 about(nullptr);
    about.show();
    EXPECT_EQ(about.windowTitle(), "About Korva");
    EXPECT_EQ(about.Label1->text(), "Korva");
    EXPECT_EQ(about.Label3->text(), AboutVersionText(KORVA_VERSION_NUMBER));
    EXPECT_FALSE(about.Image1->pixmap().isNull());
    EXPECT_EQ(about.LinkLabel1->toolTip(), QString::fromLatin1(kWebSiteAddress));
    emit about.LinkLabel1->linkActivated(QString::fromLatin1(kWebSiteAddress));
    EXPECT_EQ(browser.urls, QList<QUrl> {QUrl(QString::fromLatin1(kWebSiteAddress))});
    QTest::mouseClick(about.Button1, Qt::LeftButton);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.Texts().isEmpty());
}

} // namespace
