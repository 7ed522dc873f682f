#pragma once
// The data loader dialog: choose a data file and its encoding, preview it, write or pick the
// format script, check its syntax and import the file on a loader thread. When it closes it
// settles what the main window keeps: the newly imported data or the frame settings made for
// the old data ("Caution", TForm11). It also holds the format library for one showing.
#include "loader/FormatLibrary.h"
#include "loader/ImportDocument.h"
#include "loader/LoaderThreads.h"
#include "platform/Canvas.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStatusBar;
class QToolButton;
class QWidget;

namespace korva {

class RExtraMemo;

// What the dialog needs of the main window; everything on the user-interface thread.
class TDataLoaderHost {
public:
    virtual ~TDataLoaderHost() = default;

    virtual ImportDocument& Document() = 0;
    // The document has frame settings; dropping them leaves none.
    virtual bool HasFrameSettings() const = 0;
    virtual void DropFrameSettings() = 0;
    virtual bool DataLoaded() const = 0;
    virtual void SetDataLoaded(bool loaded) = 0;
    // Deletes the data store and marks the data as not loaded.
    virtual void DropData() = 0;
    // The store's variable count (GetScalarCount) and descriptions (GetScalarInfo).
    virtual int ScalarCount() const = 0;
    virtual SScalarTable ScalarInfo(int variable) const = 0;
    virtual bool RedrawRequest() const = 0;
    virtual void SetRedrawRequest(bool request) = 0;
    // A page build or a document import is running: the store must not be replaced now.
    virtual bool ImportBlocked() const = 0;
    // Starts the dialog's loader thread (TKVDLExecute) over the file with the script; the
    // thread reports to `dialog`.
    virtual void StartDialogImport(const QString& dataFile, int encoding, const QStringList& script,
        LoaderProgress* progressBar, TImportDialog& dialog)
        = 0;
    // Sets the cancel flag of the store being imported, when there is one.
    virtual void CancelImport() = 0;
    // The user folder of the format library, with its trailing separator.
    virtual QString UserFolder() const = 0;
    // The script of the last dialog import that failed, kept for the session: the document's
    // script is emptied then, and the editor shows this one at the next opening instead.
    virtual QStringList FailedImportScript() const { return {}; }
    virtual void SetFailedImportScript(const QStringList&) { }
};

constexpr TColor StatusBlack = 0;
constexpr TColor StatusRed = 255;
constexpr TColor StatusLime = 0x32CD32;

class TForm7 : public QDialog, public FormatLibrary, public TImportDialog {
    Q_OBJECT
public:
    TForm7(QWidget* owner, TDataLoaderHost& host);
    ~TForm7() override;

    void FormShow();
    void FormResize();
    void BitBtn1Click() { ShowDataFile(); }
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void EMChange();
    void StatusBar1DrawPanel();
    // The close query: true when the dialog may close.
    bool FormCloseQuery();
    // Destroys the editor and saves the library after a change; false when the user chose to
    // stay after the library could not be written.
    bool FormClose();

    void DisplayDataFile();
    void ReadDataFile();
    void ShowNotLoadedIcon(bool show);
    bool PickupDataFile();
    void ShowDataFile();

    // TImportDialog: what the loader thread reads and reports.
    QString ImportDataFileName() const override { return DataFileName; }
    int ImportEncoding() const override { return Encoding; }
    void ImportPhaseChanged(int phase) override;
    void ImportEnded(int phase, int result, const QString& dataFile, const QString& message) override;

    // Status panel 1.
    void SetStatus(TColor color, const QString& text);
    QString StatusText() const;
    bool Importing() const;

    QStringList EncodingName;
    RExtraMemo* FormatEditor = nullptr;
    QString DataFileName;
    int Encoding = 0;
    TColor StatusColor = StatusBlack;
    int ConflictChoice = -1;
    int DataFileState = 0;

    QGroupBox* GroupBox1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QWidget* Panel1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;

    // The preview shows at most this many lines and this many bytes of the file.
    static constexpr int PreviewLineLimit = 1000;
    static constexpr qint64 PreviewByteLimit = 256 * 1024;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void RefreshScalarInfo(int count);
    bool VariablesMatch(int count);
    QString ShortPath(const QString& path, const QWidget* widget, int width) const;

    TDataLoaderHost& host_;
    std::unique_ptr<LoaderProgress> progress_; // ProgressBar1 as the import moves it
    // The document's data file, encoding and script when the dialog opened: what its frames
    // were made for, and what "Plot setting" in "Caution" gives back.
    QString openedDataFile_;
    int openedEncoding_ = 0;
    QStringList openedScript_;
};

class TForm11 : public QDialog {
    Q_OBJECT
public:
    explicit TForm11(TForm7* owner);

    void FormShow();
    void Button1Click();
    void Button2Click();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TForm7* owner_;
};

// File > "Import Data ...": creates the dialog, shows it modally and releases it.
// True when the pages are to be rebuilt (the dialog raised the redraw request).
bool ShowDataLoaderDialog(QWidget* owner, TDataLoaderHost& host);

} // namespace korva
