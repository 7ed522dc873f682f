#pragma once
// Documents as lines and as bytes on disk, for the document reader and writer tests.
#include "app/DocumentFile.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>

namespace korva::test {

inline constexpr int kVersion = 1000500;
inline const QString kDocPath = QStringLiteral("/work/docs/run.Korva");

inline QStringList Lines(std::initializer_list<const char*> lines)
{
    QStringList out;
    for (const char* line : lines)
        out.append(QString::fromUtf8(line));
    return out;
}

// Reads bytes as a document file: written to a file in a temporary folder, then loadfile.
inline int LoadBytes(const QByteArray& bytes, KorvaDocument& doc, QString* documentPath = nullptr)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("doc.Korva");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return -1;
    file.close();
    if (documentPath)
        *documentPath = path;
    return loadfile(path, doc);
}

inline QStringList Write(const KorvaDocument& doc, const QString& path = kDocPath, int version = kVersion)
{
    QStringList lines;
    QString problem;
    EXPECT_TRUE(WriteDocumentLines(doc, path, version, lines, &problem)) << problem.toStdString();
    return lines;
}

// A document of a data file, no variables and one frame, then `tail`: the reader finds it
// invalid and keeps what it read before the damage.
inline void ExpectInvalidKeepingEarlierRecords(const char* tail)
{
    QByteArray bytes = "$KORVA,01000500\n$DATAFILE,data.txt\n$SCALARINFO,0\n$FRAMESETTING,1\n0,T,1\n"
                       "1,Time,0,1,3,0,0.2,0.1,5,0,1,0,1,0.0001,1E35,0\n";
    bytes += tail;
    KorvaDocument doc;
    QString documentPath;
    EXPECT_EQ(LoadBytes(bytes, doc, &documentPath), kLoadInvalid) << tail;
    EXPECT_EQ(doc.DataFile, ExtractFilePath(documentPath) + "data.txt") << tail;
    EXPECT_EQ(doc.FrameSetting.Length(), 0) << tail;
    EXPECT_EQ(doc.ScalarInfoCount, 0) << tail;
}

} // namespace korva::test
