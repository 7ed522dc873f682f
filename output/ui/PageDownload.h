#pragma once
// One page of the update site read into memory: a fresh copy, never from a cache, at most
// kMaxPageBytes, within a time limit, and following only redirects to addresses the update
// check accepts. Anything else ends the reading at once as a failure.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace korva {

class TPageDownload : public QObject {
public:
    // The page's text, or nothing when it could not be had (error status, empty, too large,
    // too slow, a refused redirect).
    using Done = std::function<void(const std::optional<QString>& text)>;

    explicit TPageDownload(QObject* owner);
    ~TPageDownload() override;

    void Start(const QUrl& address, int timeoutMs, Done done);
    // Stops a reading under way without calling its Done.
    void Stop();
    bool Busy() const { return reply_ != nullptr; }

private:
    void ReadSome();
    void Finished();
    void Fail();
    void End(const std::optional<QString>& text);

    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QTimer* timeout_ = nullptr;
    QByteArray body_;
    Done done_;
};

} // namespace korva
