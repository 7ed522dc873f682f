#pragma once
// Lock names of one test run and a shared temporary folder standing in for /tmp, for the
// named-mutex tests.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace korva::test {

// Names unique to this run, so that parallel test runs do not meet.
inline QString UniqueName(const char* what)
{
    return QStringLiteral("TS_MTX_/TEST/%1/%2").arg(getpid()).arg(QString::fromLatin1(what));
}

// Keeps the process's lock-folder settings for one test: no runtime folder, and a temporary
// folder of the test's own that every user can write to, as /tmp.
class SharedTempFolder {
public:
    SharedTempFolder()
        : hadRuntime_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        , runtime_(qgetenv("XDG_RUNTIME_DIR"))
        , hadTmp_(qEnvironmentVariableIsSet("TMPDIR"))
        , tmp_(qgetenv("TMPDIR"))
    {
        ::chmod(QFile::encodeName(base_.path()).constData(), 01777);
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(base_.path()));
    }
    ~SharedTempFolder()
    {
        if (hadRuntime_)
            qputenv("XDG_RUNTIME_DIR", runtime_);
        if (hadTmp_)
            qputenv("TMPDIR", tmp_);
        else
            qunsetenv("TMPDIR");
    }
    QString Path() const { return base_.path(); }

private:
    QTemporaryDir base_;
    bool hadRuntime_;
    QByteArray runtime_;
    bool hadTmp_;
    QByteArray tmp_;
};

} // namespace korva::test
