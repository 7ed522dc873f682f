// The rules every output file follows, each met where it once went wrong: a file written in place,
// links below a shared folder, descriptors named as files, the replaced file's group, another
// user's file in a sticky folder and the reasons a write gives.
#include "platform/OutputTarget.h"

#include "support/ScopedEnvironment.h"
#include "support/OutputFileChecks.h"
#include "support/StickyFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <csignal>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace korva {
namespace {

using test::Check;
using test::Encoded;
using test::Entries;
using test::Lstat;
using test::ReadAll;
using test::WriteAll;

// Runs fn in a child that has become uid, of group gid and the further groups; true when fn
// returned true there.
bool RunAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<bool()>& fn)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        std::vector<gid_t> all {gid};
        all.insert(all.end(), groups.begin(), groups.end());
        const bool dropped = ::setgroups(all.size(), all.data()) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
        std::fflush(nullptr);
        ::_exit(dropped && fn() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// As the user the test runs as; as root, as another user (permissions do not stop root).
bool RunAsAUser(const std::function<bool()>& fn)
{
    return ::geteuid() == 0 ? RunAs(kUnprivilegedId, kUnprivilegedId, {}, fn) : fn();
}

// A folder of the test's own that every user may reach.
class OpenFolder {
public:
    OpenFolder() { ::chmod(Encoded(dir_.path()).constData(), 0755); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// Gives the file to the user the writer runs as (root only).
void GiveToTheWriter(const QString& path)
{
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(Encoded(path).constData(), kUnprivilegedId, kUnprivilegedId), 0) << path.toStdString();
    }
}

// The fault hook for the time of a scope.
class ScopedFault {
public:
    explicit ScopedFault(std::function<int(TOutputFile::Step, qint64&)> hook)
    {
        TOutputFile::SetFaultHook(std::move(hook));
    }
    ~ScopedFault() { TOutputFile::SetFaultHook({}); }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
};

// A write that reaches the file only in part and then fails with error, as a disk filling up.
std::function<int(TOutputFile::Step, qint64&)> FailsPartWay(TOutputFile::Step step, int error)
{
    auto calls = std::make_shared<int>(0);
    return [step, error, calls](TOutputFile::Step at, qint64& size) {
        if (at != step)
            return 0;
        if ((*calls)++ == 0) {
            size = std::max<qint64>(size / 2, 1);
            return 0;
        }
        return error;
    };
}

// A folder that takes no new file and the user's writable file in it: the file was emptied as
// soon as it was opened, so a writer that failed afterwards (a text export whose layer could not
// be gathered, a print that did not end) left it empty.
TEST(OutputInPlace, TheFileKeepsItsContentUntilCommitAndGetsItBackWhenTheCopyFails)
{
    OpenFolder top;
    const QString folder = top.Path("no-new-files");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString file = folder + "/kept.TXT";
    const QString writeOnly = folder + "/write-only.TXT";
    ASSERT_TRUE(WriteAll(file, "the earlier export"));
    ASSERT_TRUE(WriteAll(writeOnly, "the earlier export"));
    GiveToTheWriter(file);
    GiveToTheWriter(writeOnly);
    ASSERT_EQ(::chmod(Encoded(writeOnly).constData(), 0200), 0);
    // As root the folder stays root's; else it is closed to new files.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(Encoded(folder).constData(), 0555), 0);
    }
    const ino_t inode = Lstat(file).st_ino;
    const bool written = RunAsAUser([&] {
        bool ok = true;
        {
            TOutputFile out(file);
            ok = Check(out.Open() && out.InPlace(), "opened in place") && ok;
            ok = Check(out.Write("new content", 11), "written") && ok;
            ok = Check(ReadAll(file), "the earlier export", "before Commit") && ok;
            out.Cancel();
            ok = Check(ReadAll(file), "the earlier export", "after Cancel") && ok;
        }
        {
            TOutputFile out(file);
            ok = Check(out.Open() && out.Write("new content", 11) && out.Commit(), "committed") && ok;
            ok = Check(ReadAll(file), "new content", "after Commit") && ok;
        }
        for (const auto& [path, readable] : {std::pair {file, true}, std::pair {writeOnly, false}}) {
            const QByteArray before = readable ? ReadAll(path) : QByteArray();
            const ScopedFault fault(FailsPartWay(TOutputFile::Step::Copy, ENOSPC));
            TOutputFile out(path);
            ok = Check(out.Open() && out.Write("a longer new content", 20), "written") && ok;
            ok = Check(!out.Commit(), "the copy failed") && ok;
            if (readable) {
                ok = Check(ReadAll(path), before, "the old content back") && ok;
                ok = Check(out.Failure(), "the disk is full", "the reason") && ok;
            } else {
                ok = Check(out.Failure(), "the disk is full; the file is left incomplete", "the reason") && ok;
            }
        }
        return ok;
    });
    ::chmod(Encoded(folder).constData(), 0755);
    EXPECT_TRUE(written);
    EXPECT_EQ(Lstat(file).st_ino, inode);
    EXPECT_EQ(Entries(folder), QStringList({"kept.TXT", "write-only.TXT"}));
}

// The process's file size limit for the time of a scope, its signal ignored.
class ScopedSizeLimit {
public:
    explicit ScopedSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit low = saved_;
        low.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &low);
    }
    ~ScopedSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    ScopedSizeLimit(const ScopedSizeLimit&) = delete;
    ScopedSizeLimit& operator=(const ScopedSizeLimit&) = delete;

private:
    rlimit saved_ {};
    void (*previous_)(int) = nullptr;
};

// What a descriptor of the process is, as /proc names it.
QByteArray DescriptorLink(int fd)
{
    char text[256] = {};
    const ssize_t length = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), text, sizeof text - 1);
    return length < 0 ? QByteArray() : QByteArray(text, length);
}

// A file written in place: its new content waited in memory (invisible to memory limits, and
// failing where memfd_create is refused), and the whole old file was read into memory before the
// copy, so an 83 KB write over a 2 MB file failed under a 1 MB file size limit. Over a file with
// a hole, a copy stopped by a full disk said the file was left incomplete though it was the old
// one byte for byte.
TEST(OutputInPlace, TheContentWaitsOnDiskAndOnlyTheBytesTheCopyTouchesAreKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.TXT");
    // 2 MB: a head, a hole, and a tail of data.
    {
        const int fd = ::open(Encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray tail(64 * 1024, 'o');
        ASSERT_EQ(::pwrite(fd, "old head", 8, 0), 8);
        ASSERT_EQ(::pwrite(fd, tail.constData(), tail.size(), 2 * 1024 * 1024 - tail.size()), tail.size());
        ::close(fd);
    }
    const QByteArray old = ReadAll(path);
    const QByteArray content(83 * 1024, 'n');
    const auto inPlace = [](std::function<int(TOutputFile::Step, qint64&)> then) {
        return [then](TOutputFile::Step at, qint64& size) {
            return at == TOutputFile::Step::Create ? EACCES : then ? then(at, size) : 0;
        };
    };
    {
        // A copy stopped part way: the old bytes come back, the file is whole again.
        const ScopedFault fault(inPlace(FailsPartWay(TOutputFile::Step::Copy, ENOSPC)));
        const struct stat before = Lstat(path);
        TOutputFile out(path);
        ASSERT_TRUE(out.Open() && out.InPlace()) << out.Failure().toStdString();
        EXPECT_FALSE(DescriptorLink(out.Descriptor()).startsWith("/memfd:")) << "the content waits in memory";
        EXPECT_TRUE(out.Write(content.constData(), content.size()));
        EXPECT_FALSE(out.Commit());
        EXPECT_EQ(out.Failure(), "the disk is full");
        const struct stat after = Lstat(path);
        EXPECT_TRUE(ReadAll(path) == old) << "the old file changed";
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_TRUE(after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
    }
    {
        const ScopedFault fault(inPlace({}));
        const ScopedSizeLimit limit(1024 * 1024);
        TOutputFile out(path);
        ASSERT_TRUE(out.Open() && out.InPlace()) << out.Failure().toStdString();
        EXPECT_TRUE(out.Write(content.constData(), content.size()) && out.Commit()) << out.Failure().toStdString();
    }
    EXPECT_TRUE(ReadAll(path) == content);
    EXPECT_EQ(Entries(dir.path()), QStringList {"big.TXT"});
}

// A pipe was written only at Commit, from a memory file as large as the output, and the file
// size limit applied to it; a writer that goes back could not be told from one that does not.
TEST(OutputStreams, APipeGetsTheBytesAsTheyComeAndNoFileSizeLimit)
{
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::atomic<qint64> received {0};
    std::thread reader([&] {
        char chunk[65536];
        for (ssize_t n; (n = ::read(pipe[0], chunk, sizeof chunk)) > 0;)
            received += n;
    });
    constexpr qint64 kTotal = 1024 * 1024;
    const QString name = QStringLiteral("/dev/fd/%1").arg(pipe[1]);
    {
        const ScopedSizeLimit limit(4096);
        TOutputFile out(name);
        ASSERT_TRUE(out.Open());
        const QByteArray piece(16 * 1024, 'p');
        for (qint64 done = 0; done < kTotal; done += piece.size())
            ASSERT_TRUE(out.Write(piece.constData(), piece.size())) << out.Failure().toStdString();
        // What the writer holds is one buffer, the rest has gone out.
        for (int i = 0; i < 500 && received < kTotal - 64 * 1024; ++i)
            ::usleep(10000);
        EXPECT_GE(received.load(), kTotal - 64 * 1024) << "the bytes waited for Commit";
        EXPECT_TRUE(out.Commit()) << out.Failure().toStdString();
    }
    {
        TOutputFile back(name);
        ASSERT_TRUE(back.Open() && back.Write("x", 1));
        EXPECT_FALSE(back.Seek(0));
        EXPECT_EQ(back.Failure(), "the writer goes back over bytes that have already gone out");
    }
    ::close(pipe[1]);
    reader.join();
    ::close(pipe[0]);
    EXPECT_EQ(received.load(), kTotal + 1);
}

// A sticky folder open to all, and in it an ordinary folder another user made, holding a link of
// theirs to the user's private folder: the rule looked only at the folder that held the link, so
// the link was followed and the user's private file became the PDF.
TEST(OutputLinks, BelowASharedFolderOnlyTheUsersOwnLinksAndRootsAreFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of another user need root";
    test::StickyFolder sticky;
    const QString privateFolder = QFileInfo(sticky.PrivateFile()).path();
    const QString run = sticky.Shared("run44");
    const QByteArray runName = Encoded(run);
    const QByteArray privateName = Encoded(privateFolder);
    ASSERT_TRUE(RunAsUnprivilegedUser([&] {
        return ::mkdir(runName.constData(), 0755) == 0 && ::symlink(privateName.constData(), (runName + "/out").constData()) == 0
            && ::mkdir((runName + "/deep").constData(), 0755) == 0
            && ::symlink(privateName.constData(), (runName + "/deep/out").constData()) == 0;
    }));
    // The user's own link there, and the user's folder outside every shared folder with another
    // user's link in it.
    ASSERT_EQ(::symlink(privateName.constData(), (runName + "/mine").constData()), 0);
    QTemporaryDir unshared(QCoreApplication::applicationDirPath() + "/unshared-XXXXXX");
    const QString theirs = unshared.filePath("theirs");
    ASSERT_EQ(::symlink(privateName.constData(), Encoded(theirs).constData()), 0);
    GiveToTheWriter(theirs);
    ASSERT_EQ(::symlink(Encoded(unshared.path()).constData(), (runName + "/to-unshared").constData()), 0);
    bool sharedAbove = false;
    for (QDir up(unshared.path()); !up.isRoot(); up.cdUp())
        sharedAbove = sharedAbove || (Lstat(up.path()).st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    QString upToRoot = run;
    for (int i = 0; i < run.count(u'/'); ++i)
        upToRoot += "/..";
    const struct Case {
        const char* what;
        QString path;
        OutputTarget::Kind kind;
        bool needsUnshared;
    } cases[] = {
        {"another user's link in their folder", run + "/out/secret.pdf", OutputTarget::Refused, false},
        {"another user's link further down", run + "/deep/out/private.txt", OutputTarget::Refused, false},
        {"the user's own link there", run + "/mine/private.txt", OutputTarget::RegularFile, false},
        {"another user's link where no folder is shared", theirs + "/new.pdf", OutputTarget::NewFile, true},
        {"back above the shared folder", upToRoot + theirs + "/new.pdf", OutputTarget::NewFile, true},
        {"through the user's own link from the root", run + "/to-unshared/theirs/new.pdf", OutputTarget::NewFile, true},
    };
    const QStringList before = Entries(privateFolder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsUnshared && sharedAbove)
            continue; // the build folder lies below a shared folder itself
        const OutputTarget examined = ExamineOutputTarget(c.path);
        EXPECT_EQ(examined.kind, c.kind);
        if (c.kind != OutputTarget::Refused)
            continue;
        EXPECT_EQ(examined.reason, OutputTarget::PlantedLink);
        TOutputFile file(c.path);
        EXPECT_FALSE(file.Open());
        EXPECT_EQ(file.Failure(), RefusalText(OutputTarget::PlantedLink));
    }
    // The same from inside the other user's folder, the name relative to it.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(run));
    const OutputTarget relative = ExamineOutputTarget("out/secret.pdf");
    ASSERT_TRUE(QDir::setCurrent(cwd));
    EXPECT_EQ(relative.reason, OutputTarget::PlantedLink);
    EXPECT_TRUE(sticky.PrivateUnchanged());
    EXPECT_EQ(Entries(privateFolder), before);
}

// /dev/stdout, /dev/fd/N and /proc/self/fd/N as output names: the walk followed /proc's link to
// "pipe:[N]", a link to nothing, and a file opened by the shell was replaced by a new one, so
// what the program printed there went to the old, unlinked file.
TEST(OutputDescriptors, NamedDescriptorsAreWrittenAsTheyAreHeld)
{
    // Descriptors as a shell hands them on: not closed on exec.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const QString pipeName = QStringLiteral("/dev/fd/%1").arg(pipe[1]);
    EXPECT_EQ(ExamineOutputTarget(pipeName).kind, OutputTarget::Descriptor);
    const auto waiting = [&] {
        pollfd in {pipe[0], POLLIN, 0};
        return ::poll(&in, 1, 0) > 0;
    };
    {
        TOutputFile dropped(pipeName);
        ASSERT_TRUE(dropped.Open());
        EXPECT_TRUE(dropped.Write("lost", 4));
        dropped.Cancel();
    }
    // A writer that goes back (the video's headers) has its content kept on disk until Commit.
    TOutputFile out(pipeName, TOutputFile::Devices::WriteInPlace, TOutputFile::Order::GoesBack);
    ASSERT_TRUE(out.Open());
    EXPECT_TRUE(out.Write("abcd", 4) && out.Seek(1) && out.Write("XY", 2));
    EXPECT_FALSE(waiting()) << "bytes reached the pipe before Commit";
    ASSERT_TRUE(out.Commit());
    char got[16] = {};
    EXPECT_EQ(::read(pipe[0], got, sizeof got), 4);
    EXPECT_STREQ(got, "aXYd");
    EXPECT_GE(::fcntl(pipe[1], F_GETFD), 0) << "the process's own descriptor was closed";

    // A file the shell opened is written on from where it stands, never replaced.
    QTemporaryDir dir;
    const QString path = dir.filePath("redirected");
    const int file = ::open(Encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "head:", 5), 5);
    const ino_t inode = Lstat(path).st_ino;
    TOutputFile onFile(QStringLiteral("/proc/self/fd/%1").arg(file));
    EXPECT_TRUE(onFile.Open() && onFile.Write("body", 4) && onFile.Commit());
    EXPECT_EQ(ReadAll(path), "head:body");
    EXPECT_EQ(Lstat(path).st_ino, inode);
    EXPECT_EQ(Entries(dir.path()), QStringList {"redirected"});

    // Descriptors that cannot take the bytes, and a pipe nobody reads any more (the program
    // goes on).
    const int readOnly = ::open("/dev/null", O_RDONLY);
    // The program's own: another file it is writing (the mesh file beside its picture) got
    // the picture after its own bytes, and success was reported.
    TOutputFile other(dir.filePath("other"));
    ASSERT_TRUE(other.Open());
    ::close(pipe[0]);
    const struct {
        QString name;
        QString why;
    } refused[] = {
        {QStringLiteral("/dev/fd/%1").arg(readOnly), "its descriptor is not open for writing"},
        // Not one it was given: the number the user named was not open when the program started.
        {QStringLiteral("/dev/fd/%1").arg(other.Descriptor()), "its descriptor is not open"},
        {"/dev/fd/987", "its descriptor is not open"},
        {"/proc/self/fd/987", "its descriptor is not open"},
        {pipeName, "nothing reads the pipe any more"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name.toStdString());
        TOutputFile bad(c.name);
        EXPECT_FALSE(bad.Open() && bad.Write("x", 1) && bad.Commit());
        EXPECT_EQ(bad.Failure(), c.why);
    }
    ::close(readOnly);
    ::close(pipe[1]);
    ::close(file);

    // Standard output and error by their names, in a child whose output is a pipe.
    ASSERT_EQ(::pipe(pipe), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        ::dup2(pipe[1], STDERR_FILENO);
        bool ok = true;
        for (const char* name : {"/dev/stdout", "//dev/./stderr"}) {
            TOutputFile named(QString::fromLatin1(name));
            ok = named.Open() && named.Kind() == OutputTarget::Descriptor && named.Write(name, qint64(std::strlen(name)))
                && named.Commit() && ok;
        }
        ::_exit(ok ? 0 : 1);
    }
    ::close(pipe[1]);
    QByteArray printed;
    char chunk[256];
    for (ssize_t n; (n = ::read(pipe[0], chunk, sizeof chunk)) > 0;)
        printed.append(chunk, n);
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(printed, "/dev/stdout//dev/./stderr");
}

// A 0640 file of a group the writer belongs to, replaced: the new file was of the writer's own
// group, and the group's read right went to another group.
TEST(OutputGroups, AReplacedFileKeepsItsGroupOrNarrowsWhatItsGroupAndOthersMayDo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other groups need root";
    constexpr gid_t kMember = 4242; // the writer belongs to it
    constexpr gid_t kStranger = 4343; // the writer does not
    OpenFolder folder;
    GiveToTheWriter(folder.Path());
    const struct Case {
        const char* name;
        gid_t group;
        mode_t mode;
        bool asRoot;
        gid_t groupAfter;
        mode_t modeAfter;
    } cases[] = {
        {"member.Korva", kMember, 0640, false, kMember, 0640},
        {"member-rw.Korva", kMember, 0664, false, kMember, 0664},
        {"stranger.Korva", kStranger, 0664, false, kUnprivilegedId, 0644},
        {"stranger-group-only.Korva", kStranger, 0660, false, kUnprivilegedId, 0600},
        {"stranger-others-only.Korva", kStranger, 0604, false, kUnprivilegedId, 0600},
        {"root-replaces.Korva", kStranger, 0640, true, kStranger, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(c.name);
        ASSERT_TRUE(WriteAll(path, "old"));
        ASSERT_EQ(::chown(Encoded(path).constData(), kUnprivilegedId, c.group), 0);
        ASSERT_EQ(::chmod(Encoded(path).constData(), c.mode), 0);
        mode_t widest = 0;
        const auto write = [&] {
            TOutputFile::SetCreatedHook([&](int fd) {
                struct stat made { };
                ::fstat(fd, &made);
                widest = made.st_mode & 077;
            });
            TOutputFile file(path);
            const bool done = file.Open() && file.Write("new", 3) && file.Commit();
            TOutputFile::SetCreatedHook({});
            // While written, the new file gives its group and others no more than at the end.
            return Check(done, "written") && Check((widest & ~c.modeAfter) == 0, "narrow while written");
        };
        EXPECT_TRUE(c.asRoot ? write() : RunAs(kUnprivilegedId, kUnprivilegedId, {kMember}, write));
        const struct stat after = Lstat(path);
        EXPECT_EQ(ReadAll(path), "new");
        EXPECT_EQ(after.st_gid, c.groupAfter);
        EXPECT_EQ(after.st_mode & 07777, c.modeAfter);
    }
}

// An access ACL as the system stores it: user::rw-, user:<named>:rw-, group::<group>, mask::rw-,
// other::<other>.
QByteArray AccessAcl(uid_t named, unsigned group, unsigned other)
{
    QByteArray acl;
    const auto add32 = [&](quint32 v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
    const auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&perm), 2);
        add32(id);
    };
    add32(2);
    entry(0x01, 6, 0xFFFFFFFFu);
    entry(0x02, 6, named);
    entry(0x04, static_cast<quint16>(group), 0xFFFFFFFFu);
    entry(0x10, 6, 0xFFFFFFFFu);
    entry(0x20, static_cast<quint16>(other), 0xFFFFFFFFu);
    return acl;
}

QByteArray ReadAcl(const QString& path)
{
    QByteArray acl(1024, '\0');
    const ssize_t size = ::lgetxattr(Encoded(path).constData(), "system.posix_acl_access", acl.data(), acl.size());
    return size < 0 ? QByteArray() : acl.left(size);
}

// A document with an ACL (a named user may write it, its group only read, the mask rw: its mode
// reads 0660), replaced: the new file had no ACL and mode 0660, so the group went from read to
// read-write and the named user lost its entry.
TEST(OutputGroups, AReplacedFileKeepsItsAclOrNarrowsToItsGroupEntry)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other groups need root";
    constexpr gid_t kMember = 4242;
    constexpr gid_t kStranger = 4343;
    constexpr uid_t kNamed = 4444;
    OpenFolder folder;
    GiveToTheWriter(folder.Path());
    const struct Case {
        const char* name;
        gid_t group;
        unsigned groupEntry;
        unsigned other;
        bool aclKept;
        gid_t groupAfter;
        mode_t modeAfter;
    } cases[] = {
        // The group may be kept: the ACL goes with the file.
        {"member.Korva", kMember, 4, 0, true, kMember, 0660},
        // It may not: the new group gets no more than the old group's entry and others had.
        {"stranger.Korva", kStranger, 0, 4, false, kUnprivilegedId, 0600},
        {"stranger-read.Korva", kStranger, 4, 4, false, kUnprivilegedId, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(c.name);
        ASSERT_TRUE(WriteAll(path, "old"));
        ASSERT_EQ(::chown(Encoded(path).constData(), kUnprivilegedId, c.group), 0);
        const QByteArray acl = AccessAcl(kNamed, c.groupEntry, c.other);
        if (::setxattr(Encoded(path).constData(), "system.posix_acl_access", acl.constData(), acl.size(), 0) != 0)
            GTEST_SKIP() << "the file system takes no ACL here";
        ASSERT_EQ(ReadAcl(path), acl);
        mode_t widest = 0;
        EXPECT_TRUE(RunAs(kUnprivilegedId, kUnprivilegedId, {kMember}, [&] {
            TOutputFile::SetCreatedHook([&](int fd) {
                struct stat made { };
                ::fstat(fd, &made);
                widest = made.st_mode & 077;
            });
            TOutputFile file(path);
            const bool done = file.Open() && file.Write("new", 3) && file.Commit();
            TOutputFile::SetCreatedHook({});
            return Check(done, "written: " + file.Failure().toStdString())
                && Check((widest & ~c.modeAfter) == 0, "narrow while written");
        }));
        const struct stat after = Lstat(path);
        EXPECT_EQ(ReadAll(path), "new");
        EXPECT_EQ(after.st_gid, c.groupAfter);
        EXPECT_EQ(after.st_mode & 07777, c.modeAfter);
        EXPECT_EQ(ReadAcl(path), c.aclKept ? acl : QByteArray());
    }
}

// A write lease on a file, held by a child process for the guard's lifetime: every open of the
// file by another process is turned away (O_NONBLOCK) or waits until the lease is given up.
class WriteLease {
public:
    explicit WriteLease(const QString& path)
    {
        const QByteArray name = Encoded(path);
        int ready[2] = {-1, -1};
        int done[2] = {-1, -1};
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0)
            return;
        std::fflush(nullptr);
        holder_ = ::fork();
        if (holder_ == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            // The kernel tells the holder that an open wants the file: not a reason to end.
            ::signal(SIGIO, SIG_IGN);
            const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
            const char held = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 1 : 0;
            (void)::write(ready[1], &held, 1);
            char end = 0;
            (void)::read(done[0], &end, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        char held = 0;
        held_ = holder_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
        release_ = done[1];
    }
    ~WriteLease() { Release(); }
    WriteLease(const WriteLease&) = delete;
    WriteLease& operator=(const WriteLease&) = delete;
    bool Held() const { return held_; }
    void Release()
    {
        if (release_ >= 0)
            ::close(release_);
        release_ = -1;
        if (holder_ > 0)
            ::waitpid(holder_, nullptr, 0);
        holder_ = -1;
    }

private:
    pid_t holder_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// A document whose ACL cannot be read: another program's write lease on it turns away the open
// the ACL is read through. Its ACL gives a named user write and its group only read (mask rw,
// so its mode reads 0660); taken as a file without an ACL, it was replaced as 0660, its group
// gaining write. Nothing being known of the group's entry, the group keeps no right the
// others lack.
TEST(OutputGroups, AnAclThatCannotBeReadNarrowsTheMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("leased.Korva");
    ASSERT_TRUE(WriteAll(path, "old"));
    const QByteArray acl = AccessAcl(kUnprivilegedId, 4, 0);
    if (::setxattr(Encoded(path).constData(), "system.posix_acl_access", acl.constData(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system takes no ACL here";
    const struct stat before = Lstat(path);
    ASSERT_EQ(before.st_mode & 07777, 0660u);
    WriteLease lease(path);
    if (!lease.Held())
        GTEST_SKIP() << "no write lease can be taken on the file here";
    const int open = ::open(Encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int error = errno;
    if (open >= 0) {
        ::close(open);
        GTEST_SKIP() << "the lease does not turn opens away here";
    }
    ASSERT_EQ(error, EWOULDBLOCK);
    TOutputFile file(path);
    const bool done = file.Open() && file.Write("new", 3) && file.Commit();
    lease.Release();
    EXPECT_TRUE(done) << file.Failure().toStdString();
    const struct stat after = Lstat(path);
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0600u) << "mode " << std::oct << (after.st_mode & 07777);
    EXPECT_EQ(ReadAcl(path), QByteArray());
    EXPECT_EQ(Entries(dir.path()), QStringList {"leased.Korva"});
}

// Another user's file that the user may write, in a sticky folder open to all: the rename at the
// end failed (only the file's or the folder's owner may replace it there) and the message said
// the folder took no new file, though it does.
TEST(OutputInPlace, AnotherUsersWritableFileInAStickyFolderIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user need root";
    test::StickyFolder sticky;
    const QString path = sticky.Shared("shared-log.TXT");
    ASSERT_TRUE(WriteAll(path, "root's old content"));
    ASSERT_EQ(::chmod(Encoded(path).constData(), 0666), 0);
    const ino_t inode = Lstat(path).st_ino;
    EXPECT_TRUE(RunAsUnprivilegedUser([&] {
        TOutputFile file(path);
        return Check(file.Open() && file.InPlace(), "opened in place") && Check(file.Write("new", 3), "written")
            && Check(file.Commit(), ("committed: " + file.Failure()).toStdString());
    }));
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(Lstat(path).st_ino, inode);
    EXPECT_EQ(Lstat(path).st_uid, 0u);
    EXPECT_EQ(Entries(sticky.SharedPath()), QStringList {"shared-log.TXT"});
}

// A name too long, a process out of descriptors and a folder closed to the user all said "its
// folder cannot be reached", and so did a folder that does not exist.
TEST(OutputReasons, EachRefusalSaysItsOwnReason)
{
    OpenFolder folder;
    const QString closed = folder.Path("closed");
    ASSERT_TRUE(QDir().mkdir(closed));
    // Root's own folder is closed to the other user the writer becomes; the user's, to all.
    ASSERT_EQ(::chmod(Encoded(closed).constData(), ::geteuid() == 0 ? 0700 : 0), 0);
    const QString longName(256, u'n');
    const struct Case {
        const char* what;
        QString path;
        QString why;
    } cases[] = {
        {"a name of 256 bytes", folder.Path(longName), "file name too long"},
        {"a folder of 256 bytes on the way", folder.Path(longName + "/x.TXT"), "file name too long"},
        {"a folder missing", folder.Path("missing/x.TXT"), "its folder does not exist"},
        {"a file as a folder", folder.Path("file/x.TXT"), "its folder cannot be reached"},
        {"a folder closed to the user", closed + "/x.TXT", "its folder cannot be reached: permission denied"},
    };
    ASSERT_TRUE(WriteAll(folder.Path("file"), "x"));
    EXPECT_TRUE(RunAsAUser([&] {
        bool ok = true;
        for (const Case& c : cases) {
            TOutputFile file(c.path);
            ok = Check(!file.Open(), c.what) && Check(file.Failure(), c.why, c.what) && ok;
        }
        // Out of descriptors: every one the process may have is taken.
        rlimit few {16, 16};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
            return Check(false, "set the descriptor limit");
        while (::open("/dev/null", O_RDONLY) >= 0) { }
        TOutputFile file(folder.Path("x.TXT"));
        return Check(!file.Open(), "out of descriptors") && Check(file.Failure(), "too many open files", "out of descriptors")
            && ok;
    }));
    ::chmod(Encoded(closed).constData(), 0700);
}

// A file marked append-only cannot be replaced: the rename's error said "its folder lets only
// the file's owner replace it", of a folder that is not even sticky.
TEST(OutputReasons, AFileMarkedAppendOnlySaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("run.Korva");
    ASSERT_TRUE(WriteAll(path, "old"));
    const int fd = ::open(Encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int attributes = 0;
    const bool marked = ::ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0
        && (attributes |= FS_APPEND_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &attributes) == 0);
    if (!marked) {
        ::close(fd);
        GTEST_SKIP() << "the file system or the user cannot mark a file append-only here";
    }
    TOutputFile file(path);
    EXPECT_TRUE(file.Open() && file.Write("new", 3));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Failure(), "it is marked as only to be added to");
    attributes &= ~FS_APPEND_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &attributes);
    ::close(fd);
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(Entries(dir.path()), QStringList {"run.Korva"});
}

// A folder marked append-only takes a new name but lets none go: each failed save left its new
// file there under a name of its own and said "operation not permitted".
TEST(OutputReasons, AFolderMarkedAppendOnlyKeepsNoNewFileAndSaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("run.Korva");
    ASSERT_TRUE(WriteAll(existing, "old"));
    const int folder = ::open(Encoded(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    int attributes = 0;
    const bool marked = ::ioctl(folder, FS_IOC_GETFLAGS, &attributes) == 0
        && (attributes |= FS_APPEND_FL, ::ioctl(folder, FS_IOC_SETFLAGS, &attributes) == 0);
    if (!marked) {
        ::close(folder);
        GTEST_SKIP() << "the file system or the user cannot mark a folder append-only here";
    }
    {
        TOutputFile file(dir.filePath("new.Korva"));
        EXPECT_FALSE(file.Open() && file.Write("new", 3) && file.Commit());
        EXPECT_EQ(file.Failure(), "its folder is marked as only to be added to");
    }
    {
        // The file there is written in place: nothing is added, nothing has to go.
        TOutputFile file(existing);
        EXPECT_TRUE(file.Open() && file.InPlace() && file.Write("new", 3) && file.Commit()) << file.Failure().toStdString();
    }
    const QStringList entries = Entries(dir.path());
    attributes &= ~FS_APPEND_FL;
    ::ioctl(folder, FS_IOC_SETFLAGS, &attributes);
    ::close(folder);
    EXPECT_EQ(entries, QStringList {"run.Korva"});
    EXPECT_EQ(ReadAll(existing), "new");
}

// Marks the file with the attribute (FS_IMMUTABLE_FL, FS_APPEND_FL) or takes it away; false
// where the file system or the user cannot.
bool MarkFile(const QString& path, int attribute, bool on)
{
    const int fd = ::open(Encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    int attributes = 0;
    const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0
        && (attributes = on ? attributes | attribute : attributes & ~attribute, ::ioctl(fd, FS_IOC_SETFLAGS, &attributes) == 0);
    if (fd >= 0)
        ::close(fd);
    return done;
}

// The user's own file marked as never to be changed (chattr +i) was "read-only", which its
// permissions do not say; the append-only case names its attribute.
TEST(OutputReasons, AFileMarkedImmutableSaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("run.Korva");
    ASSERT_TRUE(WriteAll(path, "old"));
    if (!MarkFile(path, FS_IMMUTABLE_FL, true))
        GTEST_SKIP() << "the file system or the user cannot mark a file immutable here (chattr +i)";
    struct statx status { };
    const bool told = ::statx(AT_FDCWD, Encoded(path).constData(), 0, 0, &status) == 0
        && (status.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0;
    const OutputTarget examined = ExamineOutputTarget(path);
    QString why;
    {
        TOutputFile file(path);
        EXPECT_FALSE(file.Open());
        why = file.Failure();
    }
    const struct stat after = Lstat(path);
    MarkFile(path, FS_IMMUTABLE_FL, false);
    if (!told)
        GTEST_SKIP() << "the file system does not tell the attribute (statx)";
    EXPECT_EQ(examined.reason, OutputTarget::Immutable);
    EXPECT_EQ(why, "it is marked as never to be changed");
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(after.st_size, 3);
    EXPECT_EQ(Entries(dir.path()), QStringList {"run.Korva"});
}

// The user's own file that only its owner may write (0200), marked append-only: its attribute
// was asked of a descriptor opened for reading by name, which the owner may not open, so the
// rename's error went out bare as "operation not permitted". It is asked of the file held since
// the walk.
TEST(OutputReasons, AWriteOnlyFileMarkedAppendOnlySaysSoToItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "marking a file append-only and writing it as its owner need root";
    OpenFolder folder;
    GiveToTheWriter(folder.Path());
    const QString path = folder.Path("log.TXT");
    ASSERT_TRUE(WriteAll(path, "old"));
    GiveToTheWriter(path);
    ASSERT_EQ(::chmod(Encoded(path).constData(), 0200), 0);
    if (!MarkFile(path, FS_APPEND_FL, true))
        GTEST_SKIP() << "the file system cannot mark a file append-only here (chattr +a)";
    struct statx status { };
    const bool told = ::statx(AT_FDCWD, Encoded(path).constData(), 0, 0, &status) == 0
        && (status.stx_attributes_mask & STATX_ATTR_APPEND) != 0;
    if (!told) {
        MarkFile(path, FS_APPEND_FL, false);
        GTEST_SKIP() << "the file system does not tell the attribute (statx)";
    }
    const bool saidSo = RunAsAUser([&] {
        if (::open(Encoded(path).constData(), O_RDONLY | O_CLOEXEC) >= 0)
            return Check(false, "the owner may not read the file");
        TOutputFile file(path);
        return Check(file.Open() && file.Write("new", 3), "opened: " + file.Failure().toStdString())
            && Check(!file.Commit(), "the rename refused")
            && Check(file.Failure(), "it is marked as only to be added to", "the reason");
    });
    MarkFile(path, FS_APPEND_FL, false);
    EXPECT_TRUE(saidSo);
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(Entries(folder.Path()), QStringList {"log.TXT"});
}

// A file written in place, swapped for another file between the walk and the open: the open
// compares what it opened with what was walked, refuses it and leaves the file put there as it
// was.
TEST(OutputInPlace, AFileSwappedInAfterTheWalkIsRefusedAndLeftAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.TXT");
    const QString other = dir.filePath("other");
    ASSERT_TRUE(WriteAll(path, "walked"));
    ASSERT_TRUE(WriteAll(other, "swapped in"));
    struct stat swapped { };
    TOutputFile::SetExaminedHook([&] {
        swapped = Lstat(other);
        ::rename(Encoded(other).constData(), Encoded(path).constData());
    });
    const ScopedFault fault([](TOutputFile::Step at, qint64&) { return at == TOutputFile::Step::Create ? EACCES : 0; });
    TOutputFile file(path);
    const bool opened = file.Open();
    TOutputFile::SetExaminedHook({});
    EXPECT_FALSE(opened);
    EXPECT_EQ(file.Failure(), "it was replaced while it was being opened");
    const struct stat after = Lstat(path);
    EXPECT_EQ(ReadAll(path), "swapped in");
    EXPECT_EQ(after.st_ino, swapped.st_ino);
    EXPECT_TRUE(after.st_mtim.tv_sec == swapped.st_mtim.tv_sec && after.st_mtim.tv_nsec == swapped.st_mtim.tv_nsec);
    EXPECT_EQ(Entries(dir.path()), QStringList {"kept.TXT"});
}

// Another user's link put in a shared sticky folder in place of the file between the walk and the
// open: the open's O_NOFOLLOW error said "too many levels of symbolic links"; the reason is
// decided on what is there, by the link rule.
TEST(OutputLinks, ALinkSwappedInAfterTheWalkGivesTheLinkRulesReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of another user need root";
    constexpr uid_t kPlanter = 4321;
    test::StickyFolder sticky;
    const QString path = sticky.Shared("shared-log.TXT");
    ASSERT_TRUE(WriteAll(path, "root's old content"));
    ASSERT_EQ(::chmod(Encoded(path).constData(), 0666), 0);
    const QByteArray target = Encoded(path);
    const QByteArray secret = Encoded(sticky.PrivateFile());
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only the effective user is the writer's, so that the hook may plant the link as another.
        const gid_t group = kUnprivilegedId;
        bool ok = ::setgroups(1, &group) == 0 && ::setegid(kUnprivilegedId) == 0 && ::seteuid(kUnprivilegedId) == 0;
        TOutputFile::SetExaminedHook([&] {
            ok = ::seteuid(0) == 0 && ::unlink(target.constData()) == 0 && ::symlink(secret.constData(), target.constData()) == 0
                && ::lchown(target.constData(), kPlanter, kPlanter) == 0 && ::seteuid(kUnprivilegedId) == 0 && ok;
        });
        TOutputFile file(path);
        ok = Check(!file.Open(), "refused") && ok;
        ok = Check(file.Failure(), RefusalText(OutputTarget::PlantedLink), "the reason") && ok;
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(sticky.PrivateUnchanged());
}

// Runs fn in a child whose /proc is an empty file system of its own, as in a chroot or a
// container without /proc: 1 when fn returned true, 0 when false, -1 when no such child can be
// made here.
int RunWithoutProc(const std::function<bool()>& fn)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", "/proc", "tmpfs", 0, "size=4k") != 0 || ::access("/proc/self/fd", F_OK) == 0)
            ::_exit(2);
        const bool ok = fn();
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 0;
    return WEXITSTATUS(status) == 2 ? -1 : WEXITSTATUS(status) == 0 ? 1 : 0;
}

// Every kind that keeps its content until Commit hands out a descriptor open for reading and
// writing, standing after what was written, that a writer (a printer) writes on through; with
// /proc and without it.
TEST(OutputDescriptors, EveryKindThatKeepsItsContentHandsOutItsDescriptorToWriteOn)
{
    const auto check = [] {
        QTemporaryDir dir;
        int pipe[2];
        if (::pipe(pipe) != 0)
            return Check(false, "a pipe");
        const QString inPlace = dir.filePath("in-place.pdf");
        if (!WriteAll(inPlace, "old") || !WriteAll(dir.filePath("replaced.pdf"), "old"))
            return Check(false, "the old files");
        const struct {
            const char* what;
            QString path;
            bool noNewFile;
        } cases[] = {
            {"a new file", dir.filePath("new.pdf"), false},
            {"a replaced file", dir.filePath("replaced.pdf"), false},
            {"in place", inPlace, true},
            {"a stream that goes back", QStringLiteral("/dev/fd/%1").arg(pipe[1]), false},
        };
        bool ok = true;
        for (const auto& c : cases) {
            const ScopedFault fault(
                [&](TOutputFile::Step at, qint64&) { return c.noNewFile && at == TOutputFile::Step::Create ? EACCES : 0; });
            TOutputFile file(c.path, TOutputFile::Devices::WriteInPlace, TOutputFile::Order::GoesBack);
            ok = Check(file.Open() && file.Write("abc", 3), std::string(c.what) + ": opened") && ok;
            const int fd = file.Descriptor();
            ok = Check(fd >= 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR, std::string(c.what) + ": read and write")
                && ok;
            ok = Check(::lseek(fd, 0, SEEK_CUR) == 3, std::string(c.what) + ": stands after the content") && ok;
            char back[3] = {};
            ok = Check(::pread(fd, back, 3, 0) == 3 && std::memcmp(back, "abc", 3) == 0, std::string(c.what) + ": read back")
                && ok;
            ok = Check(::write(fd, "def", 3) == 3 && file.Commit(), std::string(c.what) + ": " + file.Failure().toStdString())
                && ok;
        }
        char got[16] = {};
        ::close(pipe[1]);
        ok = Check(::read(pipe[0], got, sizeof got) == 6 && QByteArray(got) == "abcdef", "the stream") && ok;
        ::close(pipe[0]);
        for (const char* name : {"new.pdf", "replaced.pdf", "in-place.pdf"})
            ok = Check(ReadAll(dir.filePath(name)), "abcdef", name) && ok;
        return Check(Entries(dir.path()) == QStringList {"in-place.pdf", "new.pdf", "replaced.pdf"}, "nothing beside") && ok;
    };
    EXPECT_TRUE(check());
    if (::geteuid() != 0)
        return;
    const int withoutProc = RunWithoutProc(check);
    if (withoutProc < 0)
        GTEST_SKIP() << "no mount namespace with an empty /proc can be made here";
    EXPECT_EQ(withoutProc, 1);
}

// Without /proc the ACL of a replaced file was read through /proc/self/fd/N, which failed as
// "no ACL": a 0640 document whose ACL gives a named user write (mask rw, so its mode reads 0660)
// was written as 0660 without the ACL, its group gaining write. It is read on a descriptor now.
TEST(OutputGroups, WithoutProcAReplacedFileKeepsItsAclOrNarrowsAndNoClassGainsWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other groups and an empty /proc need root";
    constexpr gid_t kMember = 4242;
    constexpr gid_t kStranger = 4343;
    constexpr uid_t kNamed = 4444;
    OpenFolder folder;
    GiveToTheWriter(folder.Path());
    const QByteArray acl = AccessAcl(kNamed, 4, 0);
    const struct Case {
        const char* name;
        gid_t group;
        bool aclKept;
        gid_t groupAfter;
        mode_t modeAfter;
    } cases[] = {
        {"member.Korva", kMember, true, kMember, 0660},
        {"stranger.Korva", kStranger, false, kUnprivilegedId, 0600},
    };
    for (const Case& c : cases) {
        const QString path = folder.Path(c.name);
        ASSERT_TRUE(WriteAll(path, "old"));
        ASSERT_EQ(::chown(Encoded(path).constData(), kUnprivilegedId, c.group), 0);
        if (::setxattr(Encoded(path).constData(), "system.posix_acl_access", acl.constData(), acl.size(), 0) != 0)
            GTEST_SKIP() << "the file system takes no ACL here";
    }
    const int run = RunWithoutProc([&] {
        bool ok = true;
        for (const Case& c : cases) {
            ok = RunAs(kUnprivilegedId, kUnprivilegedId, {kMember}, [&] {
                TOutputFile file(folder.Path(c.name));
                return Check(file.Open() && file.Write("new", 3) && file.Commit(), "written: " + file.Failure().toStdString());
            }) && ok;
        }
        return ok;
    });
    if (run < 0)
        GTEST_SKIP() << "no mount namespace with an empty /proc can be made here";
    EXPECT_EQ(run, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(c.name);
        const struct stat after = Lstat(path);
        EXPECT_EQ(ReadAll(path), "new");
        EXPECT_EQ(after.st_gid, c.groupAfter);
        EXPECT_EQ(after.st_mode & 07777, c.modeAfter);
        EXPECT_EQ(ReadAcl(path), c.aclKept ? acl : QByteArray());
    }
}

// The room a file written in place takes at Commit covers the whole new content, the old file's
// holes included: on a small disk holding a sparse old file larger than the new content, only a
// reserve of all of it meets the full disk before the copy's first byte (one that leaves out
// the holes, or what the old size already spans, lets the copy start and fail part way).
TEST(OutputInPlace, TheReserveCoversTheWholeNewContentHolesIncluded)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system of its own needs root";
    QTemporaryDir dir;
    const QByteArray disk = Encoded(dir.path());
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", disk.constData(), "tmpfs", 0, "size=4m") != 0)
            ::_exit(2);
        const QString path = dir.filePath("sparse.TXT");
        constexpr off_t kOldSize = 8 << 20;
        const int fd = ::open(Encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = fd >= 0 && ::pwrite(fd, "old head", 8, 0) == 8 && ::ftruncate(fd, kOldSize) == 0;
        ::close(fd);
        const struct stat before = Lstat(path);
        const QByteArray content(3 << 20, 'n');
        std::vector<TOutputFile::Step> steps;
        qint64 reserved = -1;
        const ScopedFault fault([&](TOutputFile::Step at, qint64& size) {
            steps.push_back(at);
            if (at == TOutputFile::Step::Reserve)
                reserved = size;
            return at == TOutputFile::Step::Create ? EACCES : 0;
        });
        {
            TOutputFile out(path);
            ok = Check(out.Open() && out.InPlace(), "opened in place: " + out.Failure().toStdString()) && ok;
            ok = Check(out.Write(content.constData(), content.size()), "written: " + out.Failure().toStdString()) && ok;
            ok = Check(!out.Commit(), "the reserve met the full disk") && ok;
            ok = Check(out.Failure(), "the disk is full", "the reason") && ok;
        }
        ok = Check(reserved == content.size(), "reserved " + std::to_string(reserved)) && ok;
        ok = Check(std::find(steps.begin(), steps.end(), TOutputFile::Step::Copy) == steps.end(), "the copy started") && ok;
        const struct stat after = Lstat(path);
        ok = Check(after.st_size == kOldSize && after.st_mtim.tv_sec == before.st_mtim.tv_sec
                && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec,
                 "the old size and time")
            && ok;
        ok = Check(ReadAll(path).left(8), "old head", "the old bytes") && ok;
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no mount namespace with a small tmpfs can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Without /proc a new file beside its target was made under a name of its own (new.pdf.Ab3xYz),
// which a program killed while it wrote left behind, though the system gives a file made without
// a name its name through the descriptor alone. Until Commit nothing stands beside the target
// now, for a new file and a replaced one, with /proc and without it.
TEST(OutputReplace, TheNewFileHasNoNameUntilCommitWithOrWithoutProc)
{
    QTemporaryDir dir;
    const int probe = ::open(Encoded(dir.path()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (probe < 0)
        GTEST_SKIP() << "the file system makes no file without a name here";
    ::close(probe);
    ASSERT_TRUE(WriteAll(dir.filePath("replaced.pdf"), "old"));
    const auto check = [&] {
        bool ok = true;
        for (const std::string name : {"new.pdf", "replaced.pdf"}) {
            const QString path = dir.filePath(QString::fromStdString(name));
            const QStringList before = Entries(dir.path());
            TOutputFile file(path);
            ok = Check(file.Open() && file.Write("new", 3) && file.Descriptor() >= 0, name + ": opened") && ok;
            ok = Check(Entries(dir.path()) == before,
                     name + ": a name beside the target: " + Entries(dir.path()).join(u' ').toStdString())
                && ok;
            ok = Check(file.Commit(), name + ": " + file.Failure().toStdString()) && ok;
            ok = Check(ReadAll(path), "new", name) && ok;
        }
        return Check(Entries(dir.path()) == QStringList {"new.pdf", "replaced.pdf"}, "nothing left") && ok;
    };
    EXPECT_TRUE(check());
    if (::geteuid() != 0)
        return;
    ASSERT_TRUE(WriteAll(dir.filePath("replaced.pdf"), "old"));
    ASSERT_TRUE(QFile::remove(dir.filePath("new.pdf")));
    const int withoutProc = RunWithoutProc(check);
    if (withoutProc < 0)
        GTEST_SKIP() << "no mount namespace with an empty /proc can be made here";
    EXPECT_EQ(withoutProc, 1);
}

} // namespace
} // namespace korva
