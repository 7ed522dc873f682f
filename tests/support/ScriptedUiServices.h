#pragma once
// Test double of the UI services: records every text shown and every dialog opened, and
// answers questions and dialogs from a script. While it lives it is the installed instance.
//
//   ScriptedUiServices ui;
//   ui.Answer(TModalResult::Yes);          // the next question
//   ui.AnswerFile("/tmp/x.Korva");         // the next file dialog
//   ... code under test ...
//   EXPECT_EQ(ui.Texts(), QStringList{"Save current document?"});
//
// A question or dialog with nothing left in the script fails the test with its text and
// is answered as cancelled.
#include "platform/UiServices.h"

#include <deque>
#include <vector>

namespace korva {

enum class TUiKind {
    Message,
    MessageDlg,
    MessageBox,
    Exception,
    OpenFile,
    SaveFile,
    OpenFileWithEncoding,
    SelectDirectory,
    ChooseColor,
    PrinterSetup,
};

struct TUiShown {
    TUiKind kind = TUiKind::Message;
    QString title; // MessageBox title, dialog title or caption
    QString text; // the message; for file dialogs the filter
    TMsgDlgButtons buttons;
    TMsgDlgType type = TMsgDlgType::Information; // MessageDlg only
    TFileDialogOptions file; // file dialogs only
};

class ScriptedUiServices final : public UiServices {
public:
    ScriptedUiServices();
    ~ScriptedUiServices() override;
    ScriptedUiServices(const ScriptedUiServices&) = delete;
    ScriptedUiServices& operator=(const ScriptedUiServices&) = delete;

    // Script: each call queues the answer to the next question or dialog, in order.
    void Answer(TModalResult result);
    void AnswerFile(const QString& path, int encoding = 0); // file and folder dialogs
    void AnswerColor(TColor color);
    void AnswerAccept(bool accepted); // printer set-up
    void AnswerCancel(); // any dialog: cancelled
    bool ScriptDone() const { return script_.empty(); }

    const std::vector<TUiShown>& Shown() const { return shown_; }
    // The texts of every message, question and exception box, in order.
    QStringList Texts() const;
    void ClearShown() { shown_.clear(); }
    int HourglassDepth() const { return hourglassDepth_; }
    int HourglassCount() const { return hourglassCount_; }

    void ShowMessage(const QString& text) override;
    TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    TModalResult MessageBox(const QString& text, const QString& title, TMsgDlgButtons buttons) override;
    void ShowException(const QString& message) override;
    std::optional<QString> OpenFile(const TFileDialogOptions& options) override;
    std::optional<QString> SaveFile(const TFileDialogOptions& options) override;
    std::optional<TOpenWithEncoding> OpenFileWithEncoding(
        const TFileDialogOptions& options, const QStringList& encodings, int encodingIndex) override;
    std::optional<QString> SelectDirectory(const QString& caption, const QString& initialDir) override;
    std::optional<TColor> ChooseColor(TColor initial) override;
    bool PrinterSetup() override;
    void BeginHourglass() override;
    void EndHourglass() override;

private:
    enum class Kind { Result, File, Color, Accept, Cancel };
    struct Step {
        Kind kind = Kind::Cancel;
        TModalResult result = TModalResult::None;
        QString path;
        int encoding = 0;
        TColor color = 0;
        bool accepted = false;
    };
    // The next step for what was just shown; nullopt (after failing the test) when the
    // script is empty or holds an answer of another kind.
    std::optional<Step> Next(Kind wanted);

    std::deque<Step> script_;
    std::vector<TUiShown> shown_;
    UiServices* previous_ = nullptr;
    int hourglassDepth_ = 0;
    int hourglassCount_ = 0;
};

const char* UiKindName(TUiKind kind);

} // namespace korva
