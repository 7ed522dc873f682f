// The temporary folder held for the run: a relative TMPDIR names the folder it named when the
// program started, wherever the program goes later.
#include "platform/FileNames.h"
#include "platform/NamedMutex.h"
#include "platform/OutputStage.h"

#include "NamedMutexSupport.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace korva;

namespace {

bool SameFolder(int fd, const QByteArray& path)
{
    struct stat held { }, named { };
    return fd >= 0 && ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

class TemporaryFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        base_ = QFile::encodeName(dir_.path());
        // Both folders have a "tmp": after the move, the relative name finds the second one.
        for (const char* folder : {"/first", "/first/tmp", "/second", "/second/tmp"})
            ASSERT_EQ(::mkdir((base_ + folder).constData(), 0700), 0);
    }

    QTemporaryDir dir_;
    QByteArray base_;
};

// Without HoldTemporaryFolder, the folder is looked up each time, as TMPDIR stands then.
TEST_F(TemporaryFolderTest, LookedUpEachTimeUnlessHeld)
{
    korva::test::SharedTempFolder keep; // puts TMPDIR back
    const QString before = CurrentFolderName();
    ASSERT_TRUE(SetCurrentFolder(NameText(base_ + "/first")));
    qputenv("TMPDIR", "tmp");
    QByteArray name;
    EXPECT_TRUE(SameFolder(TemporaryFolder(&name).Get(), base_ + "/first/tmp"));
    EXPECT_EQ(name, "tmp");
    ASSERT_TRUE(SetCurrentFolder(NameText(base_ + "/second")));
    EXPECT_TRUE(SameFolder(TemporaryFolder().Get(), base_ + "/second/tmp"));
    ASSERT_TRUE(SetCurrentFolder(before));
}

// Held, the folder stays the first one after the current folder and TMPDIR change: the stage,
// and the named mutex's own folder, go there. Run in a child: the hold lasts for its process.
TEST_F(TemporaryFolderTest, HeldFolderStaysWhereTheRunStarted)
{
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        QStringList failures;
        const auto check = [&failures](bool ok, const char* what) {
            if (!ok)
                failures.append(QString::fromLatin1(what));
        };
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", "tmp");
        if (::chdir((base_ + "/first").constData()) != 0)
            ::_exit(3);
        HoldTemporaryFolder();
        if (::chdir((base_ + "/second").constData()) != 0)
            ::_exit(3);
        QByteArray name;
        const TDescriptor one = TemporaryFolder(&name);
        const TDescriptor two = TemporaryFolder();
        check(SameFolder(one.Get(), base_ + "/first/tmp"), "the folder held");
        check(one.Get() != two.Get() && SameFolder(two.Get(), base_ + "/first/tmp"), "a fresh descriptor each time");
        check(name == base_ + "/first/tmp", "its name, made absolute");
        qputenv("TMPDIR", base_ + "/second");
        check(SameFolder(TemporaryFolder().Get(), base_ + "/first/tmp"), "TMPDIR changed later");

        // The stage goes to the folder held.
        bool inTemp = false;
        OutputFailure failure;
        const TDescriptor stage = CreateStage(-1, inTemp, failure);
        struct stat staged { }, held { };
        check(stage.Valid() && inTemp && ::fstat(stage.Get(), &staged) == 0
                && ::stat((base_ + "/first/tmp").constData(), &held) == 0 && staged.st_dev == held.st_dev,
            "the stage");
        char link[4096] = {};
        const std::string self = "/proc/self/fd/" + std::to_string(stage.Get());
        const ssize_t length = ::readlink(self.c_str(), link, sizeof link - 1);
        check(length < 0 || QByteArray(link, length).startsWith(base_ + "/first/tmp/"), "the stage's folder");

        // So does the named mutex's own folder.
        const QByteArray own = "/korva-" + QByteArray::number(::geteuid());
        const auto mutex = TNamedMutex::Acquire(korva::test::UniqueName("held temporary folder"));
        check(mutex != nullptr, "the mutex taken");
        check(::access((base_ + "/first/tmp" + own).constData(), F_OK) == 0, "the lock folder in the folder held");
        check(::access((base_ + "/second/tmp" + own).constData(), F_OK) != 0, "no lock folder in the other one");
        check(TNamedMutex::LockFolder() == NameText(base_ + "/first/tmp" + own), "the lock folder's name");

        const QByteArray text = failures.join(u'\n').toUtf8();
        ::_exit(::write(report[1], text.constData(), static_cast<size_t>(text.size())) == text.size() ? 0 : 3);
    }
    ::close(report[1]);
    QByteArray failed;
    char block[256];
    for (ssize_t got; (got = ::read(report[0], block, sizeof block)) > 0;)
        failed.append(block, got);
    ::close(report[0]);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(failed.toStdString(), "");
}

} // namespace
