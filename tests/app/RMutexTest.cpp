/*
 * Checks RMutex, the per-document lock. MutexName turns a path into a lock name: it adds the
 * "TS_MTX_" prefix, makes the path absolute, removes "." and ".." segments, changes backslashes to
 * slashes and uppercases the whole path. Inquire tries to take that lock and returns a
 * TMutexHandle, which is false when the lock is refused. CatchDocumentFile keeps a handle as the
 * held lock, CancelDocumentCatch gives a candidate handle back, and ReleaseDocumentFile or
 * destruction frees the held lock. InquireInOtherProcess repeats the attempt from a child process,
 * so the lock must also hold across processes.
 */
#include "LockTestSupport.h"
#include "app/RMutex.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

#include <unistd.h>

using namespace korva;
using namespace korva::test;

namespace {

// Each test works in its own folder, so lock names never meet those of another run.
class RMutexTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const char* name) const { return dir.path() + u'/' + QString::fromUtf8(name); }
    QTemporaryDir dir;
};

TEST(RMutexName, FullPathWithSlashesInUpperCase)
{
    EXPECT_EQ(RMutex::MutexName(QStringLiteral("C:\\Work\\Run.Korva")), QStringLiteral("TS_MTX_C:/WORK/RUN.KORVA"));
    // For example, "/w/a/../b/./Doc.korva" becomes "/w/b/Doc.korva", which is then uppercased and
    // prefixed.
    EXPECT_EQ(RMutex::MutexName(QStringLiteral("/w/a/../b/./Doc.korva")), QStringLiteral("TS_MTX_/W/B/DOC.KORVA"));
    const QString saved = QDir::currentPath();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString relative = RMutex::MutexName(QStringLiteral("sub\\x.Korva"));
    // The old folder is restored before the check, so a failing expectation cannot leave later
    // tests in the temporary folder.
    QDir::setCurrent(saved);
    // The expected name uses the canonical path of the folder, because a relative name is resolved
    // against the real current folder.
    EXPECT_EQ(relative,
        QStringLiteral("TS_MTX_") + (QDir(dir.path()).canonicalPath() + QStringLiteral("/sub/x.Korva")).toUpper());
}

TEST(RMutexName, RefusalMessage)
{
    EXPECT_EQ(RMutex::AlreadyOpenedMessage(QStringLiteral("/d/a.Korva")),
        QStringLiteral("'/d/a.Korva' has been already opened."));
}

TEST_F(RMutexTest, HeldDocumentRefusedInThisInstanceUnderAnySpelling)
{
    RMutex mutex;
    TMutexHandle first = mutex.Inquire(Path("Run.Korva"));
    ASSERT_TRUE(first);
    mutex.CatchDocumentFile(std::move(first));
    EXPECT_TRUE(mutex.Holding());
    RMutex other;
    EXPECT_FALSE(other.Inquire(Path("Run.Korva")));
    EXPECT_FALSE(other.Inquire(Path("RUN.korva")));
    QString backslashed = Path("Run.Korva");
    backslashed.replace(u'/', u'\\');
    EXPECT_FALSE(other.Inquire(backslashed));
    // The same object refuses too: holding a lock does not let its holder take that lock a second
    // time.
    EXPECT_FALSE(mutex.Inquire(Path("./x/../Run.Korva")));

    mutex.ReleaseDocumentFile();
    EXPECT_FALSE(mutex.Holding());
    EXPECT_TRUE(other.Inquire(Path("Run.Korva")));
    // Releasing when nothing is held does nothing.
    mutex.ReleaseDocumentFile(); // nothing held: nothing happens
}

TEST_F(RMutexTest, CandidateGivenBackOrKeptAndHeldLockUntouchedByInquire)
{
    RMutex mutex;
    mutex.CatchDocumentFile(mutex.Inquire(Path("old.Korva")));
    TMutexHandle candidate = mutex.Inquire(Path("new.Korva"));
    ASSERT_TRUE(candidate);
    // Inquiring about another document leaves the held lock in place.
    EXPECT_FALSE(mutex.Inquire(Path("old.Korva"))); // the held lock stays
    mutex.CancelDocumentCatch(std::move(candidate));
    // CancelDocumentCatch accepts nullptr.
    mutex.CancelDocumentCatch(nullptr);
    // Cancelling freed the candidate, so the same document can be taken again.
    TMutexHandle again = mutex.Inquire(Path("new.Korva"));
    ASSERT_TRUE(again);

    // Keeping a candidate after the old lock was released: only the new document is locked.
    mutex.ReleaseDocumentFile();
    mutex.CatchDocumentFile(std::move(again));
    EXPECT_TRUE(mutex.Inquire(Path("old.Korva")));
    EXPECT_FALSE(mutex.Inquire(Path("new.Korva")));
}

TEST_F(RMutexTest, DestructionGivesTheLockUp)
{
    {
        RMutex mutex;
        mutex.CatchDocumentFile(mutex.Inquire(Path("a.Korva")));
        EXPECT_FALSE(RMutex().Inquire(Path("a.Korva")));
    }
    EXPECT_TRUE(RMutex().Inquire(Path("a.Korva")));
}

TEST_F(RMutexTest, SecondProcessRefusedWhileHeldAndAdmittedAfterwards)
{
    const QString path = Path("Shared.Korva");
    // The child takes the lock and exits; the later Inquire in this process only succeeds if the
    // lock ends with the child.
    EXPECT_EQ(InquireInOtherProcess(path), kChildHeld); // a refused take leaves nothing behind
    RMutex mutex;
    mutex.CatchDocumentFile(mutex.Inquire(path));
    ASSERT_TRUE(mutex.Holding());
    EXPECT_EQ(InquireInOtherProcess(path), kChildRefused);
    // The lowercase spelling maps to the same uppercase name in the other process as well.
    EXPECT_EQ(InquireInOtherProcess(path.toLower()), kChildRefused);
    mutex.ReleaseDocumentFile();
    EXPECT_EQ(InquireInOtherProcess(path), kChildHeld);
}

} // namespace
