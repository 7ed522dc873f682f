// Every script of the manual that reads a data file gives the store the manual shows; every
// error the compiler and the importer can give has its entry.
#include "manual/ManualSource.h"

#include "loader/FormatBlocks.h"
#include "loader/RKorvaDataLoader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korva;

namespace {

// Compiles and imports as korva-dump does: the script's lines, automatic encoding, the
// program's default capacity.
QString CompileAndImport(const ManualExample& example, const QString& folder)
{
    RKorvaDataLoader loader(SplitScriptLines(example.script), 0, 10000000, nullptr);
    int result = loader.AssembleCode();
    if (result == 0 && !example.dataName.isEmpty()) {
        const QString path = QDir(folder).filePath(example.dataName);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + path;
        file.write(example.data.toUtf8() + '\n');
        file.close();
        result = loader.LoadData(path);
    }
    return StoreText(loader, result);
}

TEST(Manual, EveryScriptGivesTheStoreItShows)
{
    QStringList errors;
    const std::vector<ManualExample> examples = ManualExamples(errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_GE(examples.size(), 15u);
    int withData = 0;
    for (const ManualExample& example : examples) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        withData += example.dataName.isEmpty() ? 0 : 1;
        EXPECT_EQ(CompileAndImport(example, dir.path()).toStdString(), example.store.toStdString()) << example.where.toStdString();
    }
    EXPECT_GE(withData, 15);
}

// The error codes shown to the user, as the entries of the manual name them.
QSet<int> EntriesCalled(const QString& heading)
{
    QSet<int> codes;
    const QRegularExpression entry(QStringLiteral("^#{2,4} ") + heading + QStringLiteral(" (-?\\d+)\\b"));
    for (const QString& line : ManualLines()) {
        const QRegularExpressionMatch m = entry.match(line);
        if (m.hasMatch())
            codes.insert(m.captured(1).toInt());
    }
    return codes;
}

TEST(Manual, EveryErrorCodeHasItsEntry)
{
    // What the compiler returns, and what the importer returns as shown (its code + 1000).
    const QList<int> compile = {-2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 19, 20, 21, 22};
    const QList<int> import = {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
        kImportNoProgress, kImportLineTooLong, kImportCancelled};
    const QSet<int> formatEntries = EntriesCalled(QStringLiteral("Format error"));
    const QSet<int> importEntries = EntriesCalled(QStringLiteral("Import error"));
    for (int code : compile)
        EXPECT_TRUE(formatEntries.contains(code)) << "no entry \"Format error " << code << "\"";
    for (int code : import)
        EXPECT_TRUE(importEntries.contains(code + 1000)) << "no entry \"Import error " << code + 1000 << "\"";
    // And no entry for a code that cannot happen.
    for (int code : formatEntries)
        EXPECT_TRUE(compile.contains(code)) << "entry for format error " << code;
    for (int code : importEntries)
        EXPECT_TRUE(import.contains(code - 1000)) << "entry for import error " << code;
}

} // namespace
