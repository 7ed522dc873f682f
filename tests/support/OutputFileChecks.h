#pragma once
// Small file helpers the output tests share, several of them run in child processes that have
// become another user, where a failed expectation cannot reach the test.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>

#include <sys/stat.h>

namespace korva::test {

inline QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline struct stat Lstat(const QString& path)
{
    struct stat status { };
    ::lstat(Encoded(path).constData(), &status);
    return status;
}

inline QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

// Says what failed on standard error and gives ok back.
inline bool Check(bool ok, const std::string& what)
{
    if (!ok)
        std::fprintf(stderr, "failed: %s\n", what.c_str());
    return ok;
}

inline bool Check(const QByteArray& got, const QByteArray& wanted, const std::string& what)
{
    return Check(got == wanted, what + ": \"" + got.toStdString() + "\", wanted \"" + wanted.toStdString() + "\"");
}

inline bool Check(const QString& got, const QString& wanted, const std::string& what)
{
    return Check(got.toUtf8(), wanted.toUtf8(), what);
}

} // namespace korva::test
