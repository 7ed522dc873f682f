#pragma once
// "Check update": loads the maker's download page in the background, finds its newest setup
// archive and compares it with the running version. "Download now" hands the archive's address
// to the web browser; the program itself never downloads or runs it. "Read release note" opens
// the release-note window (TForm24).
#include "output/ReleaseNoteHtml.h"

#include <QCursor>
#include <QDialog>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace korva {

class TPageDownload;
struct TNoteJob;

// How long the download page and the release notes may take before the check gives up.
inline constexpr int kUpdateTimeoutMs = 10000;

class TForm23 : public QDialog {
    Q_OBJECT
public:
    explicit TForm23(QWidget* owner);
    ~TForm23() override;

    void FormShow();
    // The download page arrived (loaded) or could not be had; evaluated once.
    void WebBrowser1DocumentComplete(bool loaded);
    void GetLatestVerString(QString& result) const;
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click() { reject(); }

    // The check is waiting for the download page.
    bool Checking() const;

    QString PageSource;
    bool CheckDone = false;
    QString LatestVersion;
    int RunningVersion = 0;
    // Set before showing to wait less (tests).
    int TimeoutMs = kUpdateTimeoutMs;

    QLabel* Label1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* SpeedButton3 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void PageFinished(const std::optional<QString>& text);
    void EndHourglass();

    TPageDownload* download_ = nullptr;
    bool hourglass_ = false;
};

// The release notes: the site's release-note page, rebuilt from the markup that is safe to lay
// out and shown as HTML. The page is outside input: nothing it names (pictures, style sheets) is
// loaded from files or the network, and its links show their addresses but are never followed.
// The page is read off the window's thread within a count of the reader's work, so the window
// stays live meanwhile and a page is shown or refused alike on every machine.
class TForm24 : public QDialog {
    Q_OBJECT
public:
    explicit TForm24(QWidget* owner);
    ~TForm24() override;

    void FormShow();
    // Done: the page is shown, or a message says why not.
    bool Loaded() const;
    // The page has arrived and is being read.
    bool Reading() const { return job_ != nullptr; }
    // On the window's thread, when a reading has ended.
    void ReadingFinished(const std::shared_ptr<TNoteJob>& job);

    int TimeoutMs = kUpdateTimeoutMs;
    // What reading the page may cost (tests slow the reading down or hold it).
    NoteReadLimits Limits;
    QTextBrowser* WebBrowser1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void PageFinished(const std::optional<QString>& text);
    void EndReading();
    void ShowText(const QString& text);

    TPageDownload* download_ = nullptr;
    QUrl address_;
    std::shared_ptr<TNoteJob> job_;
    // The text's own cursor, which the busy cursor stands in for while the page is read.
    QCursor cursor_;
    bool shown_ = false;
};

// Help > "Check Update ...": creates the dialog, shows it modally and releases it.
void ShowCheckUpdate(QWidget* owner);

} // namespace korva
