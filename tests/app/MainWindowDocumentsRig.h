#pragma once
// Documents opened in the real main window, from a folder of their own.
#include "app/DocumentFile.h"
#include "app/ui/TKorvaMain.h"
#include "platform/Thread.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace korva::test {

inline const QStringList kScript
    = {QStringLiteral("$1D"), QStringLiteral("repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof")};

// A folder for documents and data files, with the settings kept in it; the current folder is
// given back at the end.
class MainWindowDocumentsRig {
public:
    void Prepare()
    {
        ASSERT_TRUE(dir.isValid());
        savedDir = QDir::currentPath();
    }
    ~MainWindowDocumentsRig() { QDir::setCurrent(savedDir); }

    QString Path(const char* name) const { return dir.path() + u'/' + QString::fromUtf8(name); }
    QString WriteData(const char* name, const QByteArray& text)
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return Path(name);
    }
    // A document with one normal-plot frame over `data`.
    QString WriteDocument(const char* name, const QString& data, const QStringList& script = kScript)
    {
        KorvaDocument doc;
        doc.DataFile = data;
        doc.ImportFormat = script;
        doc.FrameSetting.SetLength(1);
        EXPECT_EQ(savefile(doc, Path(name)), kSaveOk);
        return Path(name);
    }
    // Until the import and the build have ended and their threads are gone.
    static void WaitUntilIdle(TKorvaMain& main)
    {
        WaitInEventLoop([&] { return !main.Busy() && TThread::Alive() == 0; });
    }

    QTemporaryDir dir;
    QString savedDir;
    ScopedEnvironmentVariable config {"XDG_CONFIG_HOME", dir.path().toLocal8Bit()};
    ScriptedUiServices ui;
};

} // namespace korva::test
