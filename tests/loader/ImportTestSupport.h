#pragma once
// Imports of small data files written into a temporary folder.
#include "loader/RKorvaDataLoader.h"
#include "tests/loader/StoreInvariants.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace korva::testing {

// One grid over x with a variable count of values per line, up to the end of the file.
inline const QStringList kXVariables = {"$1D", "repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof"};

class ImportFixture : public ::testing::Test {
protected:
    QString WriteFile(const QByteArray& bytes, const QString& name = QStringLiteral("data.txt"))
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Compiles the script (which must compile) and imports the data; a successful import must
    // leave a store that keeps every invariant.
    std::unique_ptr<RKorvaDataLoader> RunImport(
        const QStringList& script, const QByteArray& data, int& result, int encoding = 5, int64_t capacity = 100000)
    {
        auto loader = std::make_unique<RKorvaDataLoader>(script, encoding, capacity, nullptr);
        EXPECT_EQ(loader->AssembleCode(), 0) << script.join(u'\n').toStdString();
        result = loader->LoadData(WriteFile(data));
        if (result == 0) {
            EXPECT_EQ(CheckStoreInvariants(*loader), "");
        }
        return loader;
    }

    std::unique_ptr<RKorvaDataLoader> ImportOk(const QStringList& script, const QByteArray& data)
    {
        int result = -1;
        auto loader = RunImport(script, data, result);
        EXPECT_EQ(result, 0) << Message(*loader).toStdString();
        return loader;
    }

    static QString Message(const RKorvaDataLoader& loader)
    {
        QString message;
        loader.GetLoaderErrorMsg(message);
        return message;
    }

    QTemporaryDir dir_;
};

} // namespace korva::testing
