#pragma once
// A second process for the document lock tests: this test program started again with
// kChildVariable set to a document path asks for that document's lock before main runs and
// answers through its exit code.
#include "app/RMutex.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <cstdlib>

#include <unistd.h>

namespace korva::test {

inline constexpr char kChildVariable[] = "KORVA_RMUTEX_CHILD";
inline constexpr int kChildHeld = 10;
inline constexpr int kChildRefused = 11;

[[maybe_unused]] inline const bool childRole = [] {
    const char* path = std::getenv(kChildVariable);
    if (path == nullptr)
        return false;
    RMutex mutex;
    ::_exit(mutex.Inquire(QString::fromUtf8(path)) ? kChildHeld : kChildRefused);
    return true;
}();

inline int InquireInOtherProcess(const QString& path, const QString& locale = QString())
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), path);
    if (!locale.isEmpty()) {
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
    }
    child.setProcessEnvironment(env);
    // An earlier test may have left the current folder in a temporary folder since removed.
    child.setWorkingDirectory(QDir::tempPath());
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_list_tests")});
    if (!child.waitForFinished(60000))
        return -1;
    return child.exitCode();
}

} // namespace korva::test
