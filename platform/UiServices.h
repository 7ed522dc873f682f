#pragma once
// Every message box, question, file, folder, colour and printer dialog, the exception box and
// the hourglass cursor go through one replaceable object, so that the program's code runs the
// same under the real dialogs and under a scripted double in tests.
#include "platform/Canvas.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korva {

enum class TMsgDlgType { Warning, Error, Information, Confirmation };

enum class TMsgDlgBtn : unsigned { Yes = 1, No = 2, OK = 4, Cancel = 8, NoToAll = 16, YesToAll = 32 };

// A set of buttons: TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(TMsgDlgBtn button)
        : bits_(static_cast<unsigned>(button))
    {
    }
    constexpr bool Contains(TMsgDlgBtn button) const { return (bits_ & static_cast<unsigned>(button)) != 0; }
    constexpr unsigned Bits() const { return bits_; }
    constexpr TMsgDlgButtons& operator|=(TMsgDlgButtons other)
    {
        bits_ |= other.bits_;
        return *this;
    }
    friend constexpr bool operator==(TMsgDlgButtons, TMsgDlgButtons) = default;

private:
    unsigned bits_ = 0;
};

constexpr TMsgDlgButtons operator|(TMsgDlgButtons a, TMsgDlgButtons b) { return a |= b; }
constexpr TMsgDlgButtons operator|(TMsgDlgBtn a, TMsgDlgBtn b) { return TMsgDlgButtons(a) | TMsgDlgButtons(b); }

// The answer to a question; None when the dialog was closed without a button.
enum class TModalResult { None, OK, Cancel, Yes, No, NoToAll, YesToAll };

struct TFileDialogOptions {
    QString title; // empty: the platform's own caption
    QString filter; // "Description|*.ext;*.ex2|Other|*.*"
    QString initialDir;
    QString fileName; // proposed name, with or without a folder
    QString defaultExt; // without the dot: "Korva"
    bool overwritePrompt = false; // save dialogs: ask before replacing an existing file
};

struct TOpenWithEncoding {
    QString fileName;
    int encoding = 0; // index into the encoding names offered
};

class UiServices {
public:
    virtual ~UiServices() = default;

    // The process-wide instance. Using it before one is installed is a programming error
    // and aborts with a message.
    static UiServices& Instance();
    static bool HasInstance();
    // Installs services (not owned; null uninstalls) and returns the ones installed before.
    static UiServices* SetInstance(UiServices* services);

    // A plain message box with OK, titled with the application's name.
    virtual void ShowMessage(const QString& text) = 0;
    // A message dialog of a type with its standard caption and the given buttons.
    virtual TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // The application's message box: the given title and buttons, no icon.
    virtual TModalResult MessageBox(const QString& text, const QString& title, TMsgDlgButtons buttons) = 0;
    // The exception box: an exception's message in an error box with OK.
    virtual void ShowException(const QString& message) = 0;

    // The chosen path, or nothing when cancelled.
    virtual std::optional<QString> OpenFile(const TFileDialogOptions& options) = 0;
    virtual std::optional<QString> SaveFile(const TFileDialogOptions& options) = 0;
    // An open dialog that also offers a list of encodings, encodingIndex selected first.
    virtual std::optional<TOpenWithEncoding> OpenFileWithEncoding(
        const TFileDialogOptions& options, const QStringList& encodings, int encodingIndex)
        = 0;
    virtual std::optional<QString> SelectDirectory(const QString& caption, const QString& initialDir) = 0;
    virtual std::optional<TColor> ChooseColor(TColor initial) = 0;
    // The printer set-up dialog; true when the user accepted new settings.
    virtual bool PrinterSetup() = 0;

    // The hourglass cursor; nestable: it shows until every BeginHourglass has its EndHourglass.
    virtual void BeginHourglass() = 0;
    virtual void EndHourglass() = 0;
};

// Services for programs without a window, installed for their lifetime: every message, question
// and exception text goes to Note, every question is answered Cancel and every dialog is
// cancelled.
class WindowlessUiServices : public UiServices {
public:
    WindowlessUiServices()
        : previous_(SetInstance(this))
    {
    }
    ~WindowlessUiServices() override { SetInstance(previous_); }
    WindowlessUiServices(const WindowlessUiServices&) = delete;
    WindowlessUiServices& operator=(const WindowlessUiServices&) = delete;

    virtual void Note(const QString& text) = 0;

    void ShowMessage(const QString& text) override { Note(text); }
    TModalResult MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons) override
    {
        Note(text);
        return TModalResult::Cancel;
    }
    TModalResult MessageBox(const QString& text, const QString&, TMsgDlgButtons) override
    {
        Note(text);
        return TModalResult::Cancel;
    }
    void ShowException(const QString& message) override { Note(message); }
    std::optional<QString> OpenFile(const TFileDialogOptions&) override { return std::nullopt; }
    std::optional<QString> SaveFile(const TFileDialogOptions&) override { return std::nullopt; }
    std::optional<TOpenWithEncoding> OpenFileWithEncoding(const TFileDialogOptions&, const QStringList&, int) override
    {
        return std::nullopt;
    }
    std::optional<QString> SelectDirectory(const QString&, const QString&) override { return std::nullopt; }
    std::optional<TColor> ChooseColor(TColor) override { return std::nullopt; }
    bool PrinterSetup() override { return false; }
    void BeginHourglass() override { }
    void EndHourglass() override { }

private:
    UiServices* previous_;
};

// Shows the hourglass for its lifetime.
class THourglass {
public:
    THourglass() { UiServices::Instance().BeginHourglass(); }
    ~THourglass() { UiServices::Instance().EndHourglass(); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};

// Turns a filter in the "Description|*.a;*.b|Other|*.*" style into Qt's name filters,
// one "Description (*.a *.b)" per pair; "*.*" becomes "*" so that names without an
// extension match too.
QStringList QtNameFilters(const QString& filter);

} // namespace korva
