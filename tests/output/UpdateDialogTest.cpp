// The "Check update" dialog and the release notes against a web server of the test's own on
// 127.0.0.1, and the about box.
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
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace korva;

namespace {

// Answers GET requests from a table of pages; a path not in it gets 404. While silent it
// accepts connections and never answers.
class LocalWebServer {
public:
    struct Page {
        int status = 200;
        QByteArray body;
    };

    LocalWebServer()
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
        });
    }

    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }

    QMap<QByteArray, Page> pages;
    bool silent = false;
    QList<QByteArray> requested;

private:
    void Serve(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n") || silent)
            return;
        const QByteArray path = buffer.split(' ').value(1);
        requested.append(path);
        const Page page = pages.value(path, Page {404, "<html><body>Not Found</body></html>"});
        socket->write("HTTP/1.1 " + QByteArray::number(page.status) + " X\r\nContent-Type: text/html\r\n"
            + "Content-Length: " + QByteArray::number(page.body.size()) + "\r\nConnection: close\r\n\r\n" + page.body);
        socket->disconnectFromHost();
        buffers_.remove(socket);
    }

    QTcpServer server_;
    QMap<QTcpSocket*, QByteArray> buffers_;
};

QByteArray Link(int version)
{
    return "<a href=\"Resources/Korva_Setup_" + QByteArray::number(version) + ".zip\">Setup</a><br>\n";
}

class UpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        Registry registry(false);
        ASSERT_TRUE(registry.OpenKey("Software\\Tamir\\Korva", true));
        ASSERT_TRUE(registry.WriteString(kUpdateSiteValue, server.Address()));
    }

    QTemporaryDir dir_;
    ScopedEnvironmentVariable configHome_ {"XDG_CONFIG_HOME", dir_.path().toLocal8Bit()};
    ScriptedUiServices ui;
    UrlRecorder browser;
    LocalWebServer server;
};

constexpr int kRunning = KORVA_VERSION_NUMBER;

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
        form.TimeoutMs = 500;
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

TEST_F(UpdateDialogTest, ReleaseNotesShowThePageAndOpenOnlyWebLinks)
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
    EXPECT_TRUE(notes.WebBrowser1->toPlainText().contains("Faster contours."));
    emit notes.WebBrowser1->anchorClicked(QUrl("notes/old.html"));
    emit notes.WebBrowser1->anchorClicked(QUrl("file:///etc/passwd"));
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls[0].toString(), server.Address() + "notes/old.html");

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
