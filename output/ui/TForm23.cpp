#include "output/ui/TForm23.h"

#include "output/UpdateCheck.h"
#include "output/WebSite.h"
#include "output/ui/PageDownload.h"
#include "pages/VersionInfo.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/ui/ScopedDialog.h"

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

#include <atomic>
#include <mutex>

namespace korva {

namespace {

int RunningVersionNumber() { return VersionInfo(QCoreApplication::applicationFilePath()); }

// The release notes' document: every resource the page names (an image, a style sheet) is
// empty, so the page can make the program open no file and reach no address.
class TSealedDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

TForm23::TForm23(QWidget* owner)
    : QDialog(owner)
{
    setFixedSize(236, 175);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Label1 = new QLabel(this);
    Label1->setGeometry(8, 16, 220, 17);
    Label1->setAlignment(Qt::AlignCenter);
    SpeedButton1 = new QPushButton(QStringLiteral("Download now"), this);
    SpeedButton1->setGeometry(38, 46, 160, 28);
    SpeedButton1->setAutoDefault(false);
    SpeedButton2 = new QPushButton(QStringLiteral("Read release note"), this);
    SpeedButton2->setGeometry(38, 84, 160, 28);
    SpeedButton2->setAutoDefault(false);
    SpeedButton3 = new QPushButton(QStringLiteral("Close"), this);
    SpeedButton3->setGeometry(38, 132, 160, 28);
    SpeedButton3->setAutoDefault(false);
    download_ = new TPageDownload(this);
    connect(SpeedButton1, &QPushButton::clicked, this, &TForm23::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TForm23::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TForm23::SpeedButton3Click);
}

TForm23::~TForm23()
{
    download_->Stop();
    EndHourglass();
}

bool TForm23::Checking() const { return download_->Busy(); }

void TForm23::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TForm23::FormShow()
{
    if (Checking())
        return;
    if (!hourglass_) {
        UiServices::Instance().BeginHourglass();
        hourglass_ = true;
    }
    CheckDone = false;
    RunningVersion = RunningVersionNumber();
    setWindowTitle(QStringLiteral("Current Version ") + VersionText(RunningVersion));
    Label1->clear();
    SpeedButton1->setEnabled(false);
    SpeedButton1->setText(QStringLiteral("Checking update..."));
    download_->Start(DownloadPageAddress(), TimeoutMs, [this](const std::optional<QString>& text) { PageFinished(text); });
}

void TForm23::EndHourglass()
{
    if (hourglass_) {
        hourglass_ = false;
        UiServices::Instance().EndHourglass();
    }
}

void TForm23::PageFinished(const std::optional<QString>& text)
{
    PageSource = text.value_or(QString());
    WebBrowser1DocumentComplete(text.has_value());
}

void TForm23::WebBrowser1DocumentComplete(bool loaded)
{
    if (CheckDone)
        return;
    CheckDone = true;
    if (!loaded)
        PageSource.clear();
    GetLatestVerString(LatestVersion);
    const std::optional<int> latest = VersionTokenValue(LatestVersion);
    // The cursor comes back before any message, and on every outcome.
    EndHourglass();
    if (LatestVersion.isEmpty() || !latest) {
        UiServices::Instance().ShowMessage(QStringLiteral("Sorry, try later"));
        SpeedButton1->setText(QStringLiteral("Network trouble"));
        SpeedButton1->setEnabled(false);
        return;
    }
    RunningVersion = RunningVersionNumber();
    if (RunningVersion >= *latest) {
        Label1->setText(QStringLiteral("Version ") + VersionText(RunningVersion) + QStringLiteral(" is the Latest."));
        SpeedButton1->setText(QStringLiteral("No need to update"));
        SpeedButton1->setEnabled(false);
    } else {
        Label1->setText(QStringLiteral("Version ") + VersionText(*latest) + QStringLiteral(" available"));
        SpeedButton1->setText(QStringLiteral("Download now"));
        SpeedButton1->setEnabled(true);
    }
}

void TForm23::GetLatestVerString(QString& result) const { result = korva::GetLatestVerString(PageSource); }

void TForm23::SpeedButton1Click()
{
    if (LatestVersion.isEmpty())
        return;
    // The browser fetches the archive over the site's own secure address; nothing is
    // downloaded or started from here.
    const auto showError = [](ShellOpenFailure) {
        UiServices::Instance().ShowMessage(QStringLiteral("Web Browser open error"));
    };
    if (!ShellOpenUrl(ArchiveAddress(LatestVersion).toString(), showError))
        showError(ShellOpenFailure::Failed);
}

void TForm23::SpeedButton2Click() { TScopedDialog<TForm24>(std::in_place, this).Exec(); }

// One reading of the release notes, shared by the window and the thread that reads: the window
// may go before the reading ends, and the reading then ends on its own.
struct TNoteJob {
    std::mutex mutex;
    TForm24* window = nullptr; // until the window goes
    std::atomic<bool> stop {false};
    NoteRead result = NoteRead::Stopped;
    // The page made into a document, handed to the window's thread.
    std::unique_ptr<QTextDocument> document;
};

namespace {

const QString kReadingText = QStringLiteral("Reading the release notes ...");
const QString kNotShownText = QStringLiteral("The release notes cannot be shown.");

// On a worker thread: the page is read and made into a document there, so that neither the
// parse nor the making of the document holds the window up.
void ReadNote(const std::shared_ptr<TNoteJob>& job, const QString& page, const QUrl& base, const QFont& font,
    NoteReadLimits limits, QThread* home)
{
    limits.stop = &job->stop;
    NoteReading reading = ReadReleaseNote(page, base, limits);
    std::unique_ptr<QTextDocument> document;
    if (reading.result == NoteRead::Done && !job->stop) {
        document = std::make_unique<TSealedDocument>();
        document->setDefaultFont(font);
        document->setBaseUrl(base);
        // Only the rebuilt page reaches the layout, never the site's own markup.
        document->setHtml(reading.html);
    }
    const std::lock_guard lock(job->mutex);
    if (job->window == nullptr)
        return;
    if (document != nullptr)
        document->moveToThread(home);
    job->result = reading.result;
    job->document = std::move(document);
    TForm24* window = job->window;
    QMetaObject::invokeMethod(
        window, [window, job] { window->ReadingFinished(job); }, Qt::QueuedConnection);
}

} // namespace

TForm24::TForm24(QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Valdo release note"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowCloseButtonHint);
    resize(527, 337);
    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setDocument(new TSealedDocument(WebBrowser1));
    WebBrowser1->setOpenLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser1);
    cursor_ = WebBrowser1->viewport()->cursor();
    download_ = new TPageDownload(this);
}

TForm24::~TForm24()
{
    download_->Stop();
    EndReading();
}

bool TForm24::Loaded() const { return !download_->Busy() && !Reading() && shown_; }

void TForm24::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TForm24::FormShow()
{
    if (download_->Busy() || Reading())
        return;
    shown_ = false;
    address_ = ReleaseNoteAddress();
    WebBrowser1->document()->setBaseUrl(address_);
    WebBrowser1->setPlainText(kReadingText);
    WebBrowser1->viewport()->setCursor(Qt::BusyCursor);
    download_->Start(address_, TimeoutMs, [this](const std::optional<QString>& text) { PageFinished(text); });
}

void TForm24::ShowText(const QString& text)
{
    WebBrowser1->setPlainText(text);
    WebBrowser1->viewport()->setCursor(cursor_);
}

void TForm24::PageFinished(const std::optional<QString>& text)
{
    if (!text) {
        ShowText(QStringLiteral("Network trouble"));
        shown_ = true;
        return;
    }
    auto job = std::make_shared<TNoteJob>();
    job->window = this;
    job_ = job;
    QThreadPool::globalInstance()->start(
        [job, page = *text, base = address_, font = WebBrowser1->font(), limits = Limits, home = thread()] {
            ReadNote(job, page, base, font, limits, home);
        });
}

void TForm24::ReadingFinished(const std::shared_ptr<TNoteJob>& job)
{
    if (job != job_)
        return;
    std::unique_ptr<QTextDocument> document;
    NoteRead result = NoteRead::Stopped;
    {
        const std::lock_guard lock(job->mutex);
        job->window = nullptr;
        document = std::move(job->document);
        result = job->result;
    }
    job_.reset();
    if (result == NoteRead::Done && document != nullptr) {
        // The window owns the document; the one it showed so far goes with the change.
        document->setParent(WebBrowser1);
        WebBrowser1->setDocument(document.release());
        WebBrowser1->viewport()->setCursor(cursor_);
    } else {
        ShowText(kNotShownText);
    }
    shown_ = true;
}

void TForm24::EndReading()
{
    if (job_ == nullptr)
        return;
    {
        const std::lock_guard lock(job_->mutex);
        job_->stop = true;
        job_->window = nullptr;
        // A document already handed over lives on this thread and goes here.
        job_->document.reset();
    }
    job_.reset();
}

void ShowCheckUpdate(QWidget* owner) { TScopedDialog<TForm23>(std::in_place, owner).Exec(); }

} // namespace korva
