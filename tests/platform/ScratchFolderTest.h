#pragma once
// A test with a folder of its own to write data files into.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korva::test {

class ScratchFolderTest : public ::testing::Test {
protected:
    // Writes the bytes to a file of the folder; its path.
    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("data.txt"))
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir_;
};

} // namespace korva::test
