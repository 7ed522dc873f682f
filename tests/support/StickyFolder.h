#pragma once
// A shared folder as the system's temporary folder is one (every user may write to it, the
// sticky bit set), and a private file of the user running the test in a folder of its own, for
// the tests of links another user plants in such a folder.
#include "support/ScopedEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace korva::test {

class StickyFolder {
public:
    StickyFolder()
    {
        ::chmod(QFile::encodeName(shared_.path()).constData(), 01777);
        ::chmod(QFile::encodeName(own_.path()).constData(), 0700);
        QFile file(PrivateFile());
        if (file.open(QIODevice::WriteOnly) && file.write(kPrivateBytes) == qint64(sizeof kPrivateBytes - 1))
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        ::lstat(QFile::encodeName(PrivateFile()).constData(), &private_);
    }

    QString Shared(const QString& name) const { return QDir(shared_.path()).filePath(name); }
    QString SharedPath() const { return shared_.path(); }
    QString PrivateFile() const { return QDir(own_.path()).filePath(QStringLiteral("private.txt")); }

    // Makes Shared(name) a link to the private file as another user, as root alone can; false
    // when the test does not run as root or the link cannot be made.
    bool PlantAsOtherUser(const QString& name) const
    {
        if (::geteuid() != 0)
            return false;
        const QByteArray target = QFile::encodeName(PrivateFile());
        const QByteArray link = QFile::encodeName(Shared(name));
        struct stat status { };
        return RunAsUnprivilegedUser([&] { return ::symlink(target.constData(), link.constData()) == 0; })
            && ::lstat(link.constData(), &status) == 0 && S_ISLNK(status.st_mode) && status.st_uid == kUnprivilegedId;
    }

    // The private file as it was made: the same file, bytes and owner.
    bool PrivateUnchanged() const
    {
        struct stat now { };
        QFile file(PrivateFile());
        return ::lstat(QFile::encodeName(PrivateFile()).constData(), &now) == 0 && now.st_ino == private_.st_ino
            && now.st_uid == private_.st_uid && file.open(QIODevice::ReadOnly) && file.readAll() == kPrivateBytes;
    }

    static constexpr char kPrivateBytes[] = "the user's private bytes";

private:
    QTemporaryDir shared_;
    QTemporaryDir own_;
    struct stat private_ { };
};

} // namespace korva::test
