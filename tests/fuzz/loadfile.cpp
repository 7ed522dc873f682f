// Fuzzes the document reader through loadfile. A document that reads must also write, and
// what it writes must read back and write again to the same lines.
#include "app/DocumentFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace korva;

namespace {

[[noreturn]] void Fault(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "loadfile fuzz: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("doc.Korva");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            Fault("cannot write the input file");
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    // The reader makes the document's folder current; libFuzzer's fork and merge modes need the
    // folder they were started in back, for relative corpus paths.
    struct RestoreFolder {
        QString saved = QDir::currentPath();
        ~RestoreFolder() { QDir::setCurrent(saved); }
    } restore;
    KorvaDocument doc;
    const int result = loadfile(path, doc);
    if (result < kLoadOk || result > kLoadInvalid)
        Fault("unknown result");
    if (result != kLoadOk)
        return 0;
    if (doc.ScalarInfoCount != static_cast<int>(doc.ScalarInfo.size()))
        Fault("scalar count differs from the table");

    QStringList first;
    QString problem;
    if (!WriteDocumentLines(doc, path, DocumentWriterVersion(), first, &problem))
        Fault("a document that reads does not write:", problem);
    KorvaDocument again;
    if (ReadDocumentLines(first, path, again) != kLoadOk)
        Fault("written document does not read back");
    QStringList second;
    if (!WriteDocumentLines(again, path, DocumentWriterVersion(), second, &problem) || second != first)
        Fault("second writing differs:", first.join(u'\n') + QStringLiteral("\n---\n") + second.join(u'\n'));
    return 0;
}
