#include "platform/NamedMutex.h"
#include "platform/FileNames.h"

#include "NamedMutexSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace korva;
using korva::test::SharedTempFolder;
using korva::test::UniqueName;

namespace {

constexpr char kChildVariable[] = "KORVA_NAMED_MUTEX_CHILD";

// Second-process role of this test program. Spawned with kChildVariable set to a mutex name, it
// tries to take the mutex before main runs, writes "held" or "refused" on stdout and, when it
// holds it, keeps it until its stdin closes or it is killed.
[[maybe_unused]] const bool childRole = [] {
    const char* name = std::getenv(kChildVariable);
    if (name == nullptr)
        return false;
    auto mutex = TNamedMutex::Acquire(QString::fromUtf8(name));
    const char* answer = mutex ? "held\n" : "refused\n";
    if (::write(1, answer, std::char_traits<char>::length(answer)) < 0)
        ::_exit(2);
    char c;
    while (mutex && ::read(0, &c, 1) > 0) { }
    ::_exit(0);
    return true;
}();

// A copy of this test program in its second-process role. fork() in a threaded, sanitized
// process is fragile, so the child is a fresh program started with posix_spawn.
class Child {
public:
    explicit Child(const QString& mutexName)
    {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);

        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            env.emplace_back(*e);
        env.push_back(std::string(kChildVariable) + "=" + mutexName.toStdString());
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char exe[] = "/proc/self/exe";
        char* argv[] = {exe, nullptr};
        if (posix_spawn(&pid_, exe, &actions, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
    }
    ~Child()
    {
        Finish();
        if (out_ >= 0)
            ::close(out_);
    }

    // The child's answer: "held" or "refused" ("" when it wrote nothing).
    std::string Answer()
    {
        std::string line;
        char c;
        while (out_ >= 0 && ::read(out_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Lets a holder end normally and waits for it.
    void Finish()
    {
        if (in_ >= 0) {
            ::close(in_);
            in_ = -1;
        }
        Reap();
    }
    pid_t Pid() const { return pid_; }
    void Kill()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
        Reap();
    }

private:
    void Reap()
    {
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

} // namespace

TEST(NamedMutex, SecondTakeInTheSameProcessIsRefusedUntilReleased)
{
    const QString name = UniqueName("same");
    auto first = TNamedMutex::Acquire(name);
    ASSERT_TRUE(first);
    EXPECT_FALSE(TNamedMutex::Acquire(name));
    std::atomic<bool> otherThreadGotIt {true};
    std::thread([&] { otherThreadGotIt = TNamedMutex::Acquire(name) != nullptr; }).join();
    EXPECT_FALSE(otherThreadGotIt);
    auto other = TNamedMutex::Acquire(UniqueName("other")); // names are independent
    EXPECT_TRUE(other);

    first.reset();
    auto again = TNamedMutex::Acquire(name);
    EXPECT_TRUE(again);
}

TEST(NamedMutex, AnotherProcessIsRefusedWhileThisOneHoldsIt)
{
    const QString name = UniqueName("parent holds");
    auto held = TNamedMutex::Acquire(name);
    ASSERT_TRUE(held);
    {
        Child child(name);
        EXPECT_EQ(child.Answer(), "refused");
    }
    held.reset();
    Child child(name);
    EXPECT_EQ(child.Answer(), "held");
}

TEST(NamedMutex, HeldByAnotherProcessUntilItEndsOrIsKilled)
{
    for (bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "ends");
        const QString name = UniqueName(kill ? "child killed" : "child ends");
        Child child(name);
        ASSERT_EQ(child.Answer(), "held");
        EXPECT_FALSE(TNamedMutex::Acquire(name));
        if (kill)
            child.Kill();
        else
            child.Finish();
        EXPECT_TRUE(TNamedMutex::Acquire(name));
    }
}

TEST(NamedMutex, ProgramsStartedWhileHoldingDoNotInheritTheLock)
{
    const QString name = UniqueName("inherit");
    auto held = TNamedMutex::Acquire(name);
    ASSERT_TRUE(held);
    Child bystander(UniqueName("bystander")); // started while the lock file is open
    ASSERT_EQ(bystander.Answer(), "held");
    const QString lockFile = TNamedMutex::LockFilePath(name);
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(bystander.Pid()));
    ASSERT_TRUE(fds.exists());
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        EXPECT_NE(fd.symLinkTarget(), lockFile);
    held.reset();
    Child taker(name);
    EXPECT_EQ(taker.Answer(), "held");
}

TEST(NamedMutex, LockFileIsPrivateAndInTheRuntimeFolder)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

    const QString name = UniqueName("file");
    const QString path = TNamedMutex::LockFilePath(name);
    EXPECT_EQ(QFileInfo(path).absolutePath(), runtime.path());
    EXPECT_NE(path, TNamedMutex::LockFilePath(name.toLower()));
    auto held = TNamedMutex::Acquire(name);
    EXPECT_TRUE(held);
    struct stat st { };
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    held.reset();
    EXPECT_FALSE(QFileInfo::exists(path)) << "lock files do not pile up";

    // A link planted under the lock file's name is not followed.
    const QString planted = TNamedMutex::LockFilePath(UniqueName("planted"));
    ASSERT_EQ(::symlink((runtime.path() + "/target").toLocal8Bit().constData(), planted.toLocal8Bit().constData()), 0);
    EXPECT_FALSE(TNamedMutex::Acquire(UniqueName("planted")));
    EXPECT_FALSE(QFileInfo::exists(runtime.path() + "/target"));

    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

// Holders remove their lock file on release; takers racing with that must still exclude each
// other: never two holders at once.
TEST(NamedMutex, RemovedLockFilesStillExcludeRacingTakers)
{
    SharedTempFolder temp;
    const QString name = UniqueName("race");
    const QByteArray marker = QFile::encodeName(temp.Path() + "/inside");
    std::vector<pid_t> children;
    for (int c = 0; c < 3; ++c) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int held = 0;
            for (int i = 0; i < 20000 && held < 2000; ++i) {
                auto mutex = TNamedMutex::Acquire(name);
                if (!mutex)
                    continue;
                const int fd = ::open(marker.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
                if (fd < 0)
                    ::_exit(1); // someone else holds it too
                ::close(fd);
                ::unlink(marker.constData());
                ++held;
            }
            ::_exit(held > 0 ? 0 : 2);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_FALSE(QFileInfo::exists(TNamedMutex::LockFilePath(name)));
}

// The lock folder followed Qt's rule for temporary files, not the one of every other temporary
// place: TMPDIR naming nothing put it at the root of the file system (/korva-0), naming a file
// put it under that file. It is in the temporary folder of every temporary place now: the folder
// TMPDIR names when it names one, else /tmp.
TEST(NamedMutex, TheLockFolderIsInTheOneTemporaryFolder)
{
    SharedTempFolder keep; // puts TMPDIR and the runtime folder back; no runtime folder here
    QTemporaryDir folder;
    const QString file = folder.filePath("a-file");
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    const QString own = QStringLiteral("/korva-%1").arg(::geteuid());
    const struct {
        const char* what;
        std::optional<QByteArray> tmpdir; // nothing: unset
        QString folder;
    } cases[] = {
        {"unset", std::nullopt, "/tmp" + own},
        {"a folder", QFile::encodeName(folder.path()), folder.path() + own},
        {"a folder that does not exist", QByteArray("/nonexistent"), "/tmp" + own},
        {"a file", QFile::encodeName(file), "/tmp" + own},
    };
    const QString name = UniqueName("one rule");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tmpdir)
            qputenv("TMPDIR", *c.tmpdir);
        else
            qunsetenv("TMPDIR");
        EXPECT_EQ(TNamedMutex::LockFolder(), c.folder);
        EXPECT_EQ(QFileInfo(TNamedMutex::LockFilePath(name)).absolutePath(), c.folder);
    }
    // Taken there, in the user's own folder.
    qputenv("TMPDIR", QFile::encodeName(folder.path()));
    const auto held = TNamedMutex::Acquire(name);
    EXPECT_TRUE(held);
    EXPECT_TRUE(QFileInfo::exists(TNamedMutex::LockFilePath(name)));
    EXPECT_EQ(QFileInfo(TNamedMutex::LockFilePath(name)).absolutePath(), folder.path() + own);
}

// The lock of a name was the lock of its text encoded as UTF-8, each byte that is not UTF-8 made
// '?': two documents whose names differ in such a byte were one lock, and the second refused.
TEST(NamedMutex, NamesThatDifferInAByteThatIsNotUtf8AreTwoLocks)
{
    const QString first = UniqueName("caf") + NameText("\xe9");
    const QString second = UniqueName("caf") + NameText("\xe8");
    EXPECT_NE(TNamedMutex::LockFilePath(first), TNamedMutex::LockFilePath(second));
    const auto one = TNamedMutex::Acquire(first);
    const auto two = TNamedMutex::Acquire(second);
    EXPECT_TRUE(one);
    EXPECT_TRUE(two);
    // A name of text keeps its lock file, which other running instances look for.
    const QString text = UniqueName("Größe");
    EXPECT_EQ(QFileInfo(TNamedMutex::LockFilePath(text)).fileName(),
        "korva-" + QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex() + ".lock");
}
