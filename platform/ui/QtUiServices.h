#pragma once
// The UI services with real Qt dialogs, parented to the active window.
#include "platform/UiServices.h"

class QPrinter;

namespace korva {

class QtUiServices final : public UiServices {
public:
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
    int hourglassDepth_ = 0;
};

// The program's printer: the settings chosen in the printer set-up dialog, used by printing.
// Where there is no printer it prints to the PDF file DefaultPrintFile.
QPrinter& PlatformPrinter();
QString DefaultPrintFile();

// Whether a print may replace the file printer prints to. An existing file that was not
// confirmed in Page Setup (the PDF file the printer starts with, or one named since) is only
// replaced when the user agrees, as the exports ask; a file agreed to, confirmed in Page Setup or
// not there yet counts as the user's choice for the prints that follow.
bool MayPrintOverFile(const QPrinter& printer);

// How many times Page Setup's OK has reached the program's own check of the file to print to.
// The check hangs on names and a slot private to Qt's dialog; the tests that drive the dialog
// count on this to see that it still runs.
int PrintFileChecks();

// The standard caption of a message dialog type ("Warning", "Error", ...).
QString MessageDlgCaption(TMsgDlgType type);

} // namespace korva
