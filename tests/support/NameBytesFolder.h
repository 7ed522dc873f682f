#pragma once
// A test folder for files named by bytes that are not UTF-8: written, read and removed by their
// bytes, which Qt's own file calls cannot reach.
#include "platform/FileNames.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace korva::test {

class NameBytesFolder {
public:
    NameBytesFolder() { EXPECT_TRUE(dir_.isValid()); }
    ~NameBytesFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Bytes().toStdString(), ignored);
    }
    NameBytesFolder(const NameBytesFolder&) = delete;
    NameBytesFolder& operator=(const NameBytesFolder&) = delete;

    QString Path() const { return dir_.path(); }
    QByteArray Bytes() const { return QFile::encodeName(dir_.path()); }
    // A name in the folder, as bytes and as the program carries it.
    QByteArray At(const QByteArray& name) const { return Bytes() + '/' + name; }
    QString Named(const QByteArray& name) const { return NameText(At(name)); }

    void Write(const QByteArray& name, const QByteArray& content) const
    {
        const int fd = ::open(At(name).constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << name.toStdString();
        EXPECT_EQ(::write(fd, content.constData(), static_cast<size_t>(content.size())), content.size());
        ::close(fd);
    }
    // "(none)" when there is no file to read.
    QByteArray Read(const QByteArray& name) const
    {
        QFile file;
        const int fd = ::open(At(name).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            return "(none)";
        }
        return file.readAll();
    }

private:
    QTemporaryDir dir_;
};

} // namespace korva::test
