/*
 * Reads one page into memory under a byte cap and a single-shot time limit. Start first drops any
 * earlier reading, then the reply's signals drive ReadSome, Finished and the redirect and length
 * checks; every way out, including the timer, goes through Fail or Finished into End, which stops
 * the reply and calls Done once. reply_ doubles as the busy flag: handlers that find it null
 * return at once, so signals arriving after Stop do nothing.
 */
#include "output/ui/PageDownload.h"

#include "output/UpdateCheck.h"
#include "output/WebSite.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace korva {

TPageDownload::TPageDownload(QObject* owner)
    : QObject(owner)
    , network_(new QNetworkAccessManager(this))
    , timeout_(new QTimer(this))
{
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, &TPageDownload::Fail);
}

TPageDownload::~TPageDownload() { Stop(); }

void TPageDownload::Start(const QUrl& address, int timeoutMs, Done done)
{
    // Stopping first means the earlier reading's Done is dropped without a call.
    Stop();
    done_ = std::move(done);
    body_.clear();
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setRawHeader("Cache-Control", "no-cache");
    reply_ = network_->get(request);
    // Bytes wait in the reply only until they are read, so an endless body never piles up.
    reply_->setReadBufferSize(64 * 1024);
    QNetworkReply* reply = reply_;
    // Each lambda captures its own reply and compares it with reply_, so a signal from a reply
    // already replaced by a newer Start is ignored.
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        // The site's own rule holds for every hop, or a plain-http site could hand the check to
        // any host.
        if (reply == reply_ && AcceptableSite(reply->url().resolved(target)))
            emit reply->redirectAllowed();
        else
            Fail();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply == reply_ && length.isValid() && length.toLongLong() > kMaxPageBytes)
            Fail();
    });
    connect(reply, &QNetworkReply::readyRead, this, &TPageDownload::ReadSome);
    connect(reply, &QNetworkReply::finished, this, &TPageDownload::Finished);
    timeout_->start(timeoutMs);
}

void TPageDownload::Stop()
{
    timeout_->stop();
    if (reply_ == nullptr)
        return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // Disconnecting before abort keeps the finished signal that abort raises from reaching
    // Finished.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void TPageDownload::ReadSome()
{
    if (reply_ == nullptr)
        return;
    // Reads at most one byte past the cap: with 1,048,000 bytes held it asks for 577, so a body
    // that ends above kMaxPageBytes proves the page too large without holding more of it.
    body_ += reply_->read(kMaxPageBytes + 1 - body_.size());
    if (body_.size() > kMaxPageBytes)
        Fail();
}

void TPageDownload::Finished()
{
    if (reply_ == nullptr)
        return;
    // The last bytes may push the body over the cap, and then ReadSome has already ended the
    // reading through Fail, hence the second check.
    ReadSome();
    if (reply_ == nullptr)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply_->error() == QNetworkReply::NoError && status >= 200 && status <= 299 && !body_.isEmpty();
    End(ok ? std::optional<QString>(QString::fromUtf8(body_)) : std::nullopt);
}

void TPageDownload::Fail()
{
    if (reply_ != nullptr)
        End(std::nullopt);
}

void TPageDownload::End(const std::optional<QString>& text)
{
    Stop();
    body_.clear();
    // Done is moved out before it is called, so the callback may Start a new reading without its
    // new Done being cleared afterwards.
    Done done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(text);
}

} // namespace korva
