#include "app/HelpCommands.h"

#include "platform/Paths.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

using namespace korva;

namespace {

TEST(HelpCommands, ManualBesideTheProgramAndItsMessageWhenMissing)
{
    EXPECT_EQ(UsersManualPath(), ProgramFolder() + "Korva_Manual.PDF");
    ASSERT_FALSE(QFileInfo::exists(UsersManualPath())); // no manual is installed beside the tests
    ScriptedUiServices ui;
    OpenUsersManual();
    // The words, then the file looked for, with its folder.
    EXPECT_EQ(ui.Texts(), QStringList({"Manual.PDF open error: \"" + ProgramFolder() + "Korva_Manual.PDF\""}));
}

// A stand-in for the desktop's launcher, first on PATH: it notes what it was asked to open and
// ends with the given shell command.
class StandInLauncher {
public:
    explicit StandInLauncher(const QByteArray& ending)
        : path_("PATH", (dir_.path() + ":" + qgetenv("PATH")).toLocal8Bit())
    {
        QFile script(dir_.filePath("xdg-open"));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.args.tmp\"\n"
                     "mv \"$0.args.tmp\" \"$0.args\"\n"
            + ending + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The argument count and the first argument, once the launcher has run.
    QStringList Arguments() const
    {
        QFile file(dir_.filePath("xdg-open.args"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    ScopedEnvironmentVariable path_;
};

TEST(HelpCommands, VisitWebsiteShowsItsMessageWhenTheLauncherReportsFailure)
{
    const struct {
        const char* ending;
        bool fails;
    } cases[] = {
        {"exit 0", false}, {"exit 3", true}, // no tool to open it with
        {"exit 4", true}, // the action failed
        {"kill -9 $$", true}, // the launcher itself died
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        StandInLauncher launcher(c.ending);
        ScriptedUiServices ui;
        VisitWebsite();
        EXPECT_TRUE(ui.Texts().isEmpty()); // nothing is known before the launcher ends
        QTRY_VERIFY_WITH_TIMEOUT(!launcher.Arguments().isEmpty(), 10000);
        EXPECT_EQ(launcher.Arguments(), QStringList({"1", QString::fromLatin1(kHomePageAddress)}));
        if (c.fails) {
            QTRY_VERIFY_WITH_TIMEOUT(!ui.Texts().isEmpty(), 10000);
            EXPECT_EQ(ui.Texts(), QStringList({"Web Browser open error"}));
        } else {
            QTest::qWait(300);
            EXPECT_TRUE(ui.Texts().isEmpty());
        }
    }
}

// Standard error, as far as this process and its children write to it, held in a file for the
// object's lifetime.
class CapturedStandardError {
public:
    CapturedStandardError()
        : saved_(::dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        const int file = ::open(dir_.filePath("stderr").toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~CapturedStandardError()
    {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QByteArray Text() const
    {
        std::fflush(stderr);
        QFile file(dir_.filePath("stderr"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
    int saved_;
};

// Where nothing on the desktop opens PDF files, the box says so and where the manual is; what the
// launcher or Qt say of it stays off standard error. Other failures keep the box's plain words.
TEST(HelpCommands, ManualWithoutAProgramToOpenItSaysSoAndWhereItIs)
{
    QTemporaryDir dir;
    const QString manual = dir.filePath("Korva_Manual.PDF");
    ASSERT_TRUE(QFile(manual).open(QIODevice::WriteOnly));
    const QString noProgram
        = "Manual.PDF open error: no program to open PDF files was found. The manual is \"" + manual + "\".";
    const QString failed = "Manual.PDF open error: \"" + manual + "\"";
    const struct {
        const char* launcher; // null: none on PATH
        QString message; // empty: none
    } cases[] = {
        {nullptr, noProgram},
        {"echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", noProgram},
        {"echo 'the viewer failed' >&2; exit 4", failed},
        {"kill -9 $$", failed},
        {"echo 'opened' >&2; exit 0", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.launcher != nullptr ? c.launcher : "no launcher");
        QTemporaryDir empty;
        std::optional<ScopedEnvironmentVariable> noLauncher;
        std::optional<StandInLauncher> launcher;
        if (c.launcher == nullptr)
            noLauncher.emplace("PATH", empty.path().toLocal8Bit());
        else
            launcher.emplace(c.launcher);
        ScriptedUiServices ui;
        QByteArray said;
        {
            CapturedStandardError errors;
            OpenManualFile(manual);
            if (launcher)
                QTRY_VERIFY_WITH_TIMEOUT(!launcher->Arguments().isEmpty(), 10000);
            if (c.message.isEmpty())
                QTest::qWait(300);
            else
                QTRY_VERIFY_WITH_TIMEOUT(!ui.Texts().isEmpty(), 10000);
            said = errors.Text();
        }
        EXPECT_EQ(ui.Texts(), c.message.isEmpty() ? QStringList() : QStringList {c.message});
        EXPECT_EQ(said.toStdString(), "");
    }
}

TEST(HelpCommands, OpeningAFileReportsTheLaunchersFailure)
{
    QTemporaryDir dir;
    const QString manual = dir.filePath("Korva Manual, 2nd.PDF");
    QFile(manual).open(QIODevice::WriteOnly);
    StandInLauncher launcher("exit 2");
    int failures = 0;
    ASSERT_TRUE(ShellOpenFile(manual, [&](ShellOpenFailure) { ++failures; }));
    QTRY_COMPARE_WITH_TIMEOUT(failures, 1, 10000);
    EXPECT_EQ(launcher.Arguments(), QStringList({"1", manual}));
}

} // namespace
