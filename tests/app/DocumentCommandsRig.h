#pragma once
// The document commands over a fake main window, in a folder of their own.
#include "app/DocumentCommands.h"
#include "app/DocumentFile.h"
#include "support/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace korva::test {

// The main window as the document commands see it.
class FakeWindow final : public TDocumentHost {
public:
    KorvaDocument& Document() override { return document; }
    RMutex& DocumentMutex() override { return mutex; }
    QString DocumentFile() const override { return documentFile; }
    void SetDocumentFile(const QString& path) override { documentFile = path; }
    bool DocumentModified() const override { return modified; }
    void SetDocumentModified(bool value) override { modified = value; }
    bool SaveSucceeded() const override { return saveSucceeded; }
    void SetSaveSucceeded(bool value) override { saveSucceeded = value; }
    void DropData() override { calls << "drop data"; }
    void SetCaption(const QString& text) override { caption = text; }
    void SetStatusText(const QString& text) override { status = text; }
    void CreateAllPages() override { calls << "pages"; }
    void StartDocumentImport() override { calls << "import " + document.DataFile; }
    bool ShowDataLoaderDialog() override
    {
        calls << "data loader";
        return loaderAsksForPages;
    }
    void Terminate() override { calls << "terminate"; }

    KorvaDocument document;
    RMutex mutex;
    QString documentFile;
    bool modified = false;
    bool saveSucceeded = false;
    QString caption = QStringLiteral("Untitled");
    QString status;
    QStringList calls;
    bool loaderAsksForPages = false;
};

// A folder with a data file and the document commands over a fake main window; the current
// folder is given back at the end.
class DocumentCommandsRig {
public:
    void Prepare()
    {
        ASSERT_TRUE(dir.isValid());
        savedDir = QDir::currentPath();
        dataFile = Path("data.txt");
        QFile data(dataFile);
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write("0 1\n");
    }
    ~DocumentCommandsRig() { QDir::setCurrent(savedDir); }

    QString Path(const char* name) const { return dir.path() + u'/' + QString::fromUtf8(name); }
    // A document on disk naming `data` as its data file, with one line of script.
    QString WriteDocument(const char* name, const QString& data, const QString& script)
    {
        KorvaDocument doc;
        doc.DataFile = data;
        doc.ImportFormat = {script};
        const QString path = Path(name);
        EXPECT_EQ(savefile(doc, path), kSaveOk);
        return path;
    }
    QString WriteRaw(const char* name, const QByteArray& text)
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return Path(name);
    }
    // Opens `path` through File > "Open ..." with an unmodified document.
    void OpenThroughMenu(const QString& path)
    {
        ui.AnswerFile(path);
        commands.Open();
    }
    static KorvaDocument Read(const QString& path)
    {
        KorvaDocument doc;
        EXPECT_EQ(loadfile(path, doc), kLoadOk);
        return doc;
    }

    QTemporaryDir dir;
    QString savedDir;
    QString dataFile;
    ScriptedUiServices ui;
    FakeWindow window;
    TDocumentCommands commands {window};
};

} // namespace korva::test
