#pragma once
// The document commands of the main window: New, Open, Save, Save As, the save question, the
// close query and the document named on the command line. They work on the main window through
// TDocumentHost, so they run the same under the real window and under a test double.
//
// A document is read into a fresh state object that replaces the open one only when the read
// succeeded: a failed open leaves the open document, its name, its lock, its pages and its
// modified flag as they were, so a later Save writes what the user had, where it came from.
#include "app/KorvaDocument.h"
#include "app/RMutex.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace korva {

class RKorvaDataLoader;

// What the commands need of the main window. Everything runs on the user-interface thread.
class TDocumentHost {
public:
    virtual ~TDocumentHost() = default;

    virtual KorvaDocument& Document() = 0;
    virtual RMutex& DocumentMutex() = 0;
    virtual QString DocumentFile() const = 0;
    virtual void SetDocumentFile(const QString& path) = 0;
    virtual bool DocumentModified() const = 0;
    virtual void SetDocumentModified(bool modified) = 0;
    virtual bool SaveSucceeded() const = 0;
    virtual void SetSaveSucceeded(bool succeeded) = 0;
    // Deletes the data store and marks the data as not loaded; the document is being replaced.
    virtual void DropData() = 0;
    virtual void SetCaption(const QString& caption) = 0;
    // Panel 0 of the status bar.
    virtual void SetStatusText(const QString& text) = 0;
    virtual void CreateAllPages() = 0;
    // Imports the document's data file on a loader thread (TKVDLExecuteSilent).
    virtual void StartDocumentImport() = 0;
    // Opens the data loader dialog modally; true when it asked for the pages to be rebuilt.
    virtual bool ShowDataLoaderDialog() = 0;
    // Ends the program (a refused command-line document).
    virtual void Terminate() = 0;
};

class TDocumentCommands {
public:
    explicit TDocumentCommands(TDocumentHost& host)
        : host_(host)
    {
    }

    // The save question; true when the command may go on.
    bool QuerySave();
    void New();
    void Open();
    void Save();
    void SaveAs();
    // The close query: true when the window may close.
    bool CanClose();
    // Start-up with arguments: document path, then optionally a data file and an encoding.
    void OpenCommandLine(const QStringList& arguments);

    // File name of path without folder and extension: the caption of a titled document.
    static QString CaptionOf(const QString& path);

private:
    // After a document was read: its data file is imported, or the data loader dialog opens.
    void ImportOrAskForData();

    TDocumentHost& host_;
};

} // namespace korva
