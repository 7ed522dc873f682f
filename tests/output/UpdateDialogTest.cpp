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
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korva;

namespace {

// Answers GET requests from a table of pages; a path not in it gets 404. While silent it
// accepts connections and never answers.
class LocalWebServer {
public:
    struct Page {
        Page() = default;
        Page(int status_, QByteArray body_, QByteArray location_ = {}, bool endless_ = false)
            : status(status_)
            , body(std::move(body_))
            , location(std::move(location_))
            , endless(endless_)
        {
        }
        int status = 200;
        QByteArray body;
        QByteArray location; // a redirect's target
        bool endless = false; // the body never ends
    };

    explicit LocalWebServer(const QHostAddress& address = QHostAddress::LocalHost)
    {
        EXPECT_TRUE(server_.listen(address, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
        });
    }

    QString Address() const
    {
        return QStringLiteral("http://%1:%2/").arg(server_.serverAddress().toString()).arg(server_.serverPort());
    }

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
        buffers_.remove(socket);
        QByteArray head = "HTTP/1.1 " + QByteArray::number(page.status) + " X\r\nContent-Type: text/html\r\n";
        if (!page.location.isEmpty())
            head += "Location: " + page.location + "\r\n";
        if (page.endless) {
            // Megabytes a second for as long as the client reads.
            socket->write(head + "Connection: close\r\n\r\n" + page.body);
            auto* pump = new QTimer(socket);
            QObject::connect(pump, &QTimer::timeout, socket, [socket] {
                if (socket->bytesToWrite() < 1024 * 1024)
                    socket->write(QByteArray(64 * 1024, 'x'));
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            pump->start(1);
            return;
        }
        socket->write(head + "Content-Length: " + QByteArray::number(page.body.size())
            + "\r\nConnection: close\r\n\r\n" + page.body);
        socket->disconnectFromHost();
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

// An endless or oversized page is given up as soon as it passes the size limit, not when the
// time is up; the check then says so at once.
TEST_F(UpdateDialogTest, OversizedPagesAreGivenUpAtOnce)
{
    const QByteArray tooLong = Link(kRunning + 1) + QByteArray(kMaxPageBytes, ' ');
    const struct {
        const char* name;
        LocalWebServer::Page page;
    } cases[] = {
        {"endless body", {200, Link(kRunning + 1), {}, true}},
        {"one byte over", {200, tooLong, {}, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.pages = {{"/archive.html", c.page}, {"/korva_release_note.html", c.page}};
        ui.ClearShown();
        QElapsedTimer clock;
        clock.start();
        TForm23 form(nullptr);
        form.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.CheckDone; }, 5000))
            << "the download page was read on past the size limit";
        EXPECT_EQ(ui.Texts(), QStringList {"Sorry, try later"});
        EXPECT_EQ(form.SpeedButton1->text(), "Network trouble");
        EXPECT_FALSE(form.Checking());

        TForm24 notes(nullptr);
        notes.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notes.Loaded(); }, 5000))
            << "the release notes were read on past the size limit";
        EXPECT_EQ(notes.WebBrowser1->toPlainText(), "Network trouble");
        EXPECT_LT(clock.elapsed(), kUpdateTimeoutMs);
    }
}

// Every redirect is held to the site rule: https, or http on this machine's own names, without
// a user name. A plain-http site cannot hand the check to another host's page.
TEST_F(UpdateDialogTest, RedirectsFollowTheSiteRule)
{
    LocalWebServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    elsewhere.pages = {{"/archive.html", {200, Link(kRunning + 1)}}};
    const QByteArray own = server.Address().toLatin1();
    const QByteArray port = own.mid(own.lastIndexOf(':') + 1).chopped(1);
    const struct {
        const char* name;
        QByteArray location;
        bool followed;
    } cases[] = {
        {"another host over http", elsewhere.Address().toLatin1() + "archive.html", false},
        {"credentials", "http://user:secret@127.0.0.1:" + port + "/moved.html", false},
        {"a local file", "file:///etc/hostname", false},
        {"same site", "/moved.html", true},
        {"localhost", "http://localhost:" + port + "/moved.html", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.pages = {{"/archive.html", {302, "moved", c.location}}, {"/moved.html", {200, Link(kRunning + 1)}}};
        ui.ClearShown();
        TForm23 form(nullptr);
        form.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.CheckDone; }, 5000));
        if (c.followed) {
            EXPECT_EQ(form.SpeedButton1->text(), "Download now");
            EXPECT_TRUE(ui.Texts().isEmpty());
        } else {
            EXPECT_EQ(form.SpeedButton1->text(), "Network trouble");
            EXPECT_EQ(ui.Texts(), QStringList {"Sorry, try later"});
        }
    }
    EXPECT_TRUE(elsewhere.requested.isEmpty()) << "the other host was asked";
}

// The release notes are outside input: a picture or style sheet they name is never read, from
// the network or from a file, so a page cannot make the program read /dev/zero or local files.
TEST_F(UpdateDialogTest, ReleaseNotesLoadNothingThePageNames)
{
    const QString picture = dir_.filePath("picture.png");
    QImage(40, 30, QImage::Format_RGB32).save(picture);
    const QString style = dir_.filePath("style.css");
    {
        QFile css(style);
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("p { color: red; }");
    }
    const QUrl pictureUrl = QUrl::fromLocalFile(picture);
    const QUrl styleUrl = QUrl::fromLocalFile(style);
    server.pages = {{"/korva_release_note.html",
                        {200,
                            "<html><head><link rel=\"stylesheet\" href=\"" + styleUrl.toEncoded()
                                + "\"></head><body><p>Notes</p><img src=\"" + pictureUrl.toEncoded()
                                + "\"><img src=\"remote.png\"></body></html>"}},
        {"/remote.png", {200, "not a picture"}}};
    TForm24 notes(nullptr);
    notes.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes.Loaded(); }, 5000));
    QTest::qWait(50);
    EXPECT_TRUE(notes.WebBrowser1->toPlainText().contains("Notes"));
    QTextDocument* document = notes.WebBrowser1->document();
    for (const auto& [type, url] : {std::pair {int(QTextDocument::ImageResource), pictureUrl},
             std::pair {int(QTextDocument::StyleSheetResource), styleUrl},
             std::pair {int(QTextDocument::ImageResource), QUrl(server.Address() + "remote.png")},
             std::pair {int(QTextDocument::ImageResource), QUrl("remote.png")}}) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_FALSE(document->resource(type, url).isValid()) << "the page's resource was read";
    }
    EXPECT_EQ(server.requested, QList<QByteArray> {"/korva_release_note.html"});
}

// Tables nested thousands deep overflow the stack of the text layout: a page nested deeper than
// the limit is shown as its plain text; one within it as HTML.
TEST_F(UpdateDialogTest, DeeplyNestedReleaseNotesAreShownAsPlainText)
{
    auto nested = [](int depth, const QByteArray& open, const QByteArray& close) {
        QByteArray page = "<html><body><table><tr><td>top</td></tr></table>";
        for (int k = 0; k < depth; ++k)
            page += open;
        page += "Deep notes";
        for (int k = 0; k < depth; ++k)
            page += close;
        return page + "</body></html>";
    };
    const QByteArray table = "<table><tr><td>";
    const QByteArray tableEnd = "</td></tr></table>";
    const struct {
        QByteArray page;
        bool html;
    } cases[] = {
        {nested(3000, table, tableEnd), false},
        {nested(kMaxTableNesting + 1, table, tableEnd), false},
        {nested(kMaxTableNesting, table, tableEnd), true},
        {nested(kMaxPageNesting + 1, "<div>", "</div>"), false},
        {nested(kMaxPageNesting, "<div>", "</div>"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.left(60).toStdString());
        server.pages = {{"/korva_release_note.html", {200, c.page}}};
        TForm24 notes(nullptr);
        notes.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notes.Loaded(); }, 5000));
        QTest::qWait(20);
        EXPECT_TRUE(notes.WebBrowser1->toPlainText().contains("Deep notes"));
        EXPECT_EQ(notes.WebBrowser1->document()->rootFrame()->childFrames().isEmpty(), !c.html);
    }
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
