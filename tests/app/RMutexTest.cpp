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

namespace {

constexpr char kChildVariable[] = "KORVA_RMUTEX_CHILD";
constexpr int kChildHeld = 10;
constexpr int kChildRefused = 11;

// Second-process role of this test program: started with kChildVariable set to a document path,
// it asks for that document's lock before main runs and answers through its exit code.
[[maybe_unused]] const bool childRole = [] {
    const char* path = std::getenv(kChildVariable);
    if (path == nullptr)
        return false;
    RMutex mutex;
    ::_exit(mutex.Inquire(QString::fromUtf8(path)) ? kChildHeld : kChildRefused);
    return true;
}();

int InquireInOtherProcess(const QString& path, const QString& locale = QString())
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
    EXPECT_EQ(RMutex::MutexName(QStringLiteral("/w/a/../b/./Doc.korva")), QStringLiteral("TS_MTX_/W/B/DOC.KORVA"));
    const QString saved = QDir::currentPath();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString relative = RMutex::MutexName(QStringLiteral("sub\\x.Korva"));
    QDir::setCurrent(saved);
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
    EXPECT_FALSE(mutex.Inquire(Path("./x/../Run.Korva")));

    mutex.ReleaseDocumentFile();
    EXPECT_FALSE(mutex.Holding());
    EXPECT_TRUE(other.Inquire(Path("Run.Korva")));
    mutex.ReleaseDocumentFile(); // nothing held: nothing happens
}

TEST_F(RMutexTest, CandidateGivenBackOrKeptAndHeldLockUntouchedByInquire)
{
    RMutex mutex;
    mutex.CatchDocumentFile(mutex.Inquire(Path("old.Korva")));
    TMutexHandle candidate = mutex.Inquire(Path("new.Korva"));
    ASSERT_TRUE(candidate);
    EXPECT_FALSE(mutex.Inquire(Path("old.Korva"))); // the held lock stays
    mutex.CancelDocumentCatch(std::move(candidate));
    mutex.CancelDocumentCatch(nullptr);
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
    EXPECT_EQ(InquireInOtherProcess(path), kChildHeld); // a refused take leaves nothing behind
    RMutex mutex;
    mutex.CatchDocumentFile(mutex.Inquire(path));
    ASSERT_TRUE(mutex.Holding());
    EXPECT_EQ(InquireInOtherProcess(path), kChildRefused);
    EXPECT_EQ(InquireInOtherProcess(path.toLower()), kChildRefused);
    mutex.ReleaseDocumentFile();
    EXPECT_EQ(InquireInOtherProcess(path), kChildHeld);
}

// The same document under another name (a link to it, a linked folder) or in another locale's
// upper case is refused while it is held.
TEST_F(RMutexTest, SameDocumentThroughLinksAndInATurkishLocaleIsRefused)
{
    const QString real = Path("Veri/dizin.Korva");
    ASSERT_TRUE(QDir().mkpath(Path("Veri")));
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(real, Path("link.Korva")));
    ASSERT_TRUE(QFile::link(Path("Veri"), Path("linked")));

    RMutex mutex;
    mutex.CatchDocumentFile(mutex.Inquire(real));
    ASSERT_TRUE(mutex.Holding());
    RMutex other;
    for (const QString& alias : {Path("link.Korva"), Path("linked/dizin.Korva"), Path("linked/DIZIN.korva")}) {
        SCOPED_TRACE(alias.toStdString());
        EXPECT_FALSE(other.Inquire(alias));
        EXPECT_EQ(InquireInOtherProcess(alias), kChildRefused);
    }
    EXPECT_EQ(InquireInOtherProcess(real, QStringLiteral("tr_TR.UTF-8")), kChildRefused);

    const QString name = RMutex::MutexName(real);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const QString turkish = RMutex::MutexName(real);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(turkish, name);
    EXPECT_TRUE(name.endsWith(u"/VERI/DIZIN.KORVA")) << name.toStdString();
}

} // namespace
