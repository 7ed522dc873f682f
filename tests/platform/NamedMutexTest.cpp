#include "platform/NamedMutex.h"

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
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace korva;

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

// Names unique to this run, so that parallel test runs do not meet.
QString UniqueName(const char* what)
{
    return QStringLiteral("TS_MTX_/TEST/%1/%2").arg(getpid()).arg(QString::fromLatin1(what));
}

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

namespace {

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

// Another user (nobody) acting in a forked child: prepare runs there after the privileges are
// dropped and may only make system calls. The child then holds what it opened until Finish.
class OtherUser {
public:
    template <typename Prepare> explicit OtherUser(Prepare prepare)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const char ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && prepare() ? 'y' : 'n';
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(2);
            char c;
            while (::read(release[0], &c, 1) > 0) { }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = 'n';
        prepared_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~OtherUser() { Finish(); }
    bool Prepared() const { return prepared_; }
    void Finish()
    {
        if (release_ >= 0)
            ::close(release_);
        release_ = -1;
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool prepared_ = false;
};

bool IsDirectoryOf(const QString& path, uid_t owner, mode_t mode)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == owner
        && (st.st_mode & 07777) == mode;
}

} // namespace

// Without a runtime folder the locks live in the user's own folder under the temporary folder:
// made with mode 0700, and refused with a message when it is not private.
TEST(NamedMutex, LockFolderUnderTheTemporaryFolderIsPrivate)
{
    SharedTempFolder temp;
    const QString own = temp.Path() + QStringLiteral("/korva-%1").arg(::geteuid());
    EXPECT_EQ(TNamedMutex::LockFolder(), own);
    const QString name = UniqueName("private folder");
    QString problem = "stale";
    auto held = TNamedMutex::Acquire(name, &problem);
    ASSERT_TRUE(held);
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(IsDirectoryOf(own, ::geteuid(), 0700));
    EXPECT_EQ(QFileInfo(TNamedMutex::LockFilePath(name)).absolutePath(), own);
    EXPECT_TRUE(QFileInfo::exists(TNamedMutex::LockFilePath(name)));
    // Refused as held, not as unsafe.
    EXPECT_FALSE(TNamedMutex::Acquire(name, &problem));
    EXPECT_EQ(problem, "");
    held.reset();

    const struct {
        const char* what;
        void (*spoil)(const QString& own);
    } spoiled[] = {
        {"writable by all", [](const QString& own) { ::chmod(QFile::encodeName(own).constData(), 0777); }},
        {"group readable", [](const QString& own) { ::chmod(QFile::encodeName(own).constData(), 0750); }},
        {"a link to a folder",
            [](const QString& own) {
                QDir(own).removeRecursively();
                QDir().mkpath(own + "-target");
                ::chmod(QFile::encodeName(own + "-target").constData(), 0700);
                QFile::link(own + "-target", own);
            }},
        {"a plain file",
            [](const QString& own) {
                QFile::remove(own);
                QFile file(own);
                (void)file.open(QIODevice::WriteOnly);
            }},
    };
    for (const auto& s : spoiled) {
        SCOPED_TRACE(s.what);
        s.spoil(own);
        EXPECT_FALSE(TNamedMutex::Acquire(name, &problem));
        EXPECT_TRUE(problem.contains(QDir::toNativeSeparators(own))) << problem.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(own + "-target/" + QFileInfo(TNamedMutex::LockFilePath(name)).fileName()))
        << "the lock was not redirected through the link";
}

// Another user can neither hold the user's lock file nor plant the lock folder.
TEST(NamedMutex, AnotherUserCannotBlockOrRedirectTheLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    SharedTempFolder temp;
    const QString name = UniqueName("other user");
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The lock file name anyone could compute in a shared folder, held with flock by the other user.
    const QByteArray sharedName
        = QFile::encodeName(temp.Path() + QStringLiteral("/korva-%1-").arg(::geteuid())) + hash + ".lock";
    {
        OtherUser other([&] {
            const int fd = ::open(sharedName.constData(), O_RDWR | O_CREAT, 0666);
            return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        });
        ASSERT_TRUE(other.Prepared());
        EXPECT_TRUE(TNamedMutex::Acquire(name)) << "a lock file in the shared folder does not count";
    }
    // The user's own folder made first by the other user, open to all, with a held lock file in it.
    const QString own = TNamedMutex::LockFolder();
    ASSERT_TRUE(QDir(own).removeRecursively());
    const QByteArray ownName = QFile::encodeName(own);
    const QByteArray planted = QFile::encodeName(TNamedMutex::LockFilePath(name));
    OtherUser other([&] {
        if (::mkdir(ownName.constData(), 0777) != 0 || ::chmod(ownName.constData(), 0777) != 0)
            return false;
        const int fd = ::open(planted.constData(), O_RDWR | O_CREAT, 0666);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE(other.Prepared());
    QString problem;
    EXPECT_FALSE(TNamedMutex::Acquire(name, &problem));
    EXPECT_TRUE(problem.contains(QDir::toNativeSeparators(own))) << problem.toStdString();
    EXPECT_FALSE(TNamedMutex::Acquire(UniqueName("in planted folder"), &problem));
    EXPECT_FALSE(QFileInfo::exists(TNamedMutex::LockFilePath(UniqueName("in planted folder"))))
        << "nothing is created in a folder someone else owns";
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
