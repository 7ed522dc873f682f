#pragma once
// A web server on this machine's own address that answers from a table of pages, set as the
// update site of the "Check update" dialog and the release notes.
#include "output/WebSite.h"
#include "platform/Registry.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"
#include "support/UrlRecorder.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QMap>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace korva::test {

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
        socket->write(head + "Content-Length: " + QByteArray::number(page.body.size()) + "\r\nConnection: close\r\n\r\n"
            + page.body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QTcpSocket*, QByteArray> buffers_;
};

inline QByteArray Link(int version)
{
    return "<a href=\"Resources/Korva_Setup_" + QByteArray::number(version) + ".zip\">Setup</a><br>\n";
}

// A web server of the test's own named as the update site, in settings kept in a folder of the
// test's own; pages the program would open in a browser are recorded instead.
class UpdateDialogRig {
public:
    void Prepare()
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

inline constexpr int kRunning = KORVA_VERSION_NUMBER;

} // namespace korva::test
