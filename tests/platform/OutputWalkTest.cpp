// The walk of an output name where another user acts at the same time or owns what the name
// leads to: links swapped while the writer walks, another user's file in a shared folder, ".."
// after a link and the other names of the process's own descriptors.
#include "platform/OutputTarget.h"
#include "platform/OutputWalk.h"

#include "support/ScopedEnvironment.h"
#include "support/OutputFileChecks.h"
#include "support/StickyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace korva {
namespace {

using test::Check;
using test::Encoded;
using test::Lstat;
using test::ReadAll;
using test::WriteAll;

// Runs fn in a child that has become uid (of the group of the same number); its pid, or -1.
pid_t StartAs(uid_t uid, const std::function<bool()>& fn)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t group = uid;
        const bool dropped = ::setgroups(1, &group) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
        std::fflush(nullptr);
        ::_exit(dropped && fn() ? 0 : 1);
    }
    return child;
}

bool Succeeded(pid_t child)
{
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr uid_t kSwapper = 4321;

// A folder where a swap costs nothing and a commit does not wait for the disk: the shared memory
// folder where the system has one.
QString FastFolderRoot() { return QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath(); }

// The user's link, in another user's folder below a shared one, swapped by that user with a link
// of theirs to the user's private folder between the walk's look at the link and its read of
// the link's text: the owner checked was the user's, the text followed was the other user's, and
// the private file got the output.
TEST(OutputWalkRace, ALinkSwappedWhileTheWriterWalksNeverLeadsItsWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "two other users need root";
    QTemporaryDir shared(FastFolderRoot() + "/korva-race-XXXXXX");
    ASSERT_TRUE(shared.isValid());
    const QString top = shared.path();
    ASSERT_EQ(::chmod(Encoded(top).constData(), 01777), 0);
    // The user's private folder and file, and the user's public one the link should lead to.
    const QString privateFolder = top + "/private";
    const QString publicFolder = top + "/public";
    const QString swapFolder = top + "/swap";
    for (const QString& folder : {privateFolder, publicFolder, swapFolder})
        ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(WriteAll(privateFolder + "/secret.txt", "private bytes"));
    for (const QString& path : {privateFolder, privateFolder + "/secret.txt", publicFolder})
        ASSERT_EQ(::chown(Encoded(path).constData(), kUnprivilegedId, kUnprivilegedId), 0);
    ASSERT_EQ(::chmod(Encoded(privateFolder).constData(), 0700), 0);
    ASSERT_EQ(::chmod(Encoded(privateFolder + "/secret.txt").constData(), 0600), 0);
    // The other user's open folder, holding the user's link and the other user's.
    ASSERT_EQ(::chown(Encoded(swapFolder).constData(), kSwapper, kSwapper), 0);
    ASSERT_EQ(::chmod(Encoded(swapFolder).constData(), 0777), 0);
    const QByteArray mine = Encoded(swapFolder + "/mine");
    const QByteArray evil = Encoded(swapFolder + "/evil");
    ASSERT_EQ(::symlink(Encoded(publicFolder).constData(), mine.constData()), 0);
    ASSERT_EQ(::lchown(mine.constData(), kUnprivilegedId, kUnprivilegedId), 0);
    ASSERT_EQ(::symlink(Encoded(privateFolder).constData(), evil.constData()), 0);
    ASSERT_EQ(::lchown(evil.constData(), kSwapper, kSwapper), 0);
    const struct stat secretBefore = Lstat(privateFolder + "/secret.txt");

    const pid_t swapper = StartAs(kSwapper, [&] {
        const int folder = ::open(Encoded(swapFolder).constData(), O_PATH | O_DIRECTORY);
        for (;;)
            ::renameat2(folder, "mine", folder, "evil", RENAME_EXCHANGE);
        return true;
    });
    ASSERT_GT(swapper, 0);
    const QString target = swapFolder + "/mine/secret.txt";
    const pid_t writer = StartAs(kUnprivilegedId, [&] {
        int written = 0;
        for (int i = 0; i < 20000; ++i) {
            TOutputFile file(target);
            if (file.Open() && file.Write("the output", 10) && file.Commit())
                ++written;
        }
        // The swap let some writes through and refused others (the other user's link).
        return Check(written > 0, "no write went through the user's own link");
    });
    const bool writerOk = Succeeded(writer);
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    EXPECT_TRUE(writerOk);
    const struct stat secretAfter = Lstat(privateFolder + "/secret.txt");
    EXPECT_EQ(ReadAll(privateFolder + "/secret.txt"), "private bytes");
    EXPECT_EQ(secretAfter.st_ino, secretBefore.st_ino);
    EXPECT_EQ(QDir(privateFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList {"secret.txt"});
    EXPECT_EQ(ReadAll(publicFolder + "/secret.txt"), "the output");
}

// Another user's writable file in a shared sticky folder: written in place, the user's output
// reached a file its owner reads. The folder's owner's file and the user's own stay writable.
TEST(OutputWalkOwners, AnotherUsersFileInASharedFolderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root";
    test::StickyFolder sticky;
    const QString foreign = sticky.Shared("print.pdf");
    const QString folderOwners = sticky.Shared("root.pdf");
    const QString own = sticky.Shared("own.pdf");
    for (const QString& path : {foreign, folderOwners, own}) {
        ASSERT_TRUE(WriteAll(path, "old"));
        ASSERT_EQ(::chmod(Encoded(path).constData(), 0666), 0);
    }
    ASSERT_EQ(::chown(Encoded(foreign).constData(), kSwapper, kSwapper), 0);
    ASSERT_EQ(::chown(Encoded(own).constData(), kUnprivilegedId, kUnprivilegedId), 0);
    const pid_t writer = StartAs(kUnprivilegedId, [&] {
        bool ok = true;
        {
            TOutputFile file(foreign);
            ok = Check(!file.Open(), "another user's file refused") && ok;
            ok = Check(file.Failure() == "it is another user's file in a shared folder", file.Failure().toStdString()) && ok;
            ok = Check(ExamineOutputTarget(foreign).reason == OutputTarget::SharedForeignFile, "examined as refused") && ok;
        }
        for (const QString& path : {folderOwners, own}) {
            TOutputFile file(path);
            ok = Check(file.Open() && file.Write("new", 3) && file.Commit(), "written: " + file.Failure().toStdString()) && ok;
        }
        return ok;
    });
    EXPECT_TRUE(Succeeded(writer));
    EXPECT_EQ(ReadAll(foreign), "old");
    EXPECT_EQ(ReadAll(folderOwners), "new");
    EXPECT_EQ(ReadAll(own), "new");
}

// The folder's owner (root, who owns the system's temporary folder) writing over another user's
// planted file there: the writer was exempt, so the file became root's, mode 0666, holding
// root's output for its planter to read and change. Both kinds of target are refused alike.
TEST(OutputWalkOwners, TheFoldersOwnerIsRefusedAnotherUsersFileToo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root";
    test::StickyFolder sticky;
    ASSERT_EQ(Lstat(sticky.SharedPath()).st_uid, 0u);
    const QString foreign = sticky.Shared("print.pdf");
    const QString own = sticky.Shared("root.pdf");
    for (const QString& path : {foreign, own}) {
        ASSERT_TRUE(WriteAll(path, "old"));
        ASSERT_EQ(::chmod(Encoded(path).constData(), 0666), 0);
    }
    ASSERT_EQ(::chown(Encoded(foreign).constData(), kSwapper, kSwapper), 0);
    for (const auto order : {TOutputFile::Order::Forward, TOutputFile::Order::GoesBack}) {
        TOutputFile file(foreign, TOutputFile::Devices::WriteInPlace, order);
        EXPECT_FALSE(file.Open());
        EXPECT_EQ(file.Failure(), "it is another user's file in a shared folder");
    }
    EXPECT_EQ(ExamineOutputTarget(foreign).reason, OutputTarget::SharedForeignFile);
    TOutputFile file(own);
    EXPECT_TRUE(file.Open() && file.Write("new", 3) && file.Commit()) << file.Failure().toStdString();
    const struct stat after = Lstat(foreign);
    EXPECT_EQ(ReadAll(foreign), "old");
    EXPECT_EQ(after.st_uid, kSwapper);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(ReadAll(own), "new");
}

// ".." after a link is a step from where the link led, as the system takes it: the name cleaned
// as text went to the link's own folder.
TEST(OutputWalkNames, DotDotAfterALinkStepsUpFromWhereTheLinkLed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("a/b"));
    ASSERT_EQ(::symlink("a/b", Encoded(dir.filePath("l")).constData()), 0);
    const QString name = dir.filePath("l/../x.txt");
    TOutputFile file(name);
    ASSERT_TRUE(file.Open() && file.Write("x", 1) && file.Commit()) << file.Failure().toStdString();
    EXPECT_EQ(ReadAll(dir.filePath("a/x.txt")), "x");
    EXPECT_FALSE(QFile::exists(dir.filePath("x.txt")));
    EXPECT_EQ(WalkedOutputName(name), dir.filePath("a/x.txt"));

    // A relative name is made absolute with nothing taken off.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString absolute = AbsoluteOutputName("l/../y.txt");
    ASSERT_TRUE(QDir::setCurrent(cwd));
    EXPECT_EQ(absolute, QDir(dir.path()).canonicalPath() + "/l/../y.txt");
    EXPECT_EQ(AbsoluteOutputName("/a/../b"), "/a/../b");
}

// A walk that stops at a part that is not there keeps where it stopped, the links met followed:
// the folder reached and the parts still to walk. That is where the missing part would be made,
// and the walk goes on from there as it would once it is made. The writers' refusals stay.
TEST(OutputWalkNames, AWalkThatMeetsAMissingPartKeepsWhereItStopped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("o"));
    ASSERT_EQ(::symlink("../x.pdf", Encoded(dir.filePath("o/pages.ps")).constData()), 0);
    ASSERT_EQ(::symlink("o", Encoded(dir.filePath("lo")).constData()), 0);
    ASSERT_EQ(::symlink("new/a/../b.txt", Encoded(dir.filePath("l")).constData()), 0);
    const ino_t top = Lstat(dir.path()).st_ino;
    const ino_t o = Lstat(dir.filePath("o")).st_ino;
    struct Case {
        const char* name;
        OutputTarget::Reason reason;
        ino_t folder;
        const char* missing;
    };
    for (const Case& c : {Case {"o/pages.ps", OutputTarget::DanglingLink, top, "x.pdf"},
             Case {"lo/new/x.pdf", OutputTarget::NoFolder, o, "new/x.pdf"},
             Case {"l", OutputTarget::NoFolder, top, "new/a/../b.txt"},
             Case {"o/../new/./y//z.pdf", OutputTarget::NoFolder, top, "new/y/z.pdf"}}) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TLocated> place = Locate(dir.filePath(c.name));
        EXPECT_EQ(place->kind, OutputTarget::Refused);
        EXPECT_EQ(place->reason, c.reason);
        EXPECT_EQ(ExamineOutputTarget(dir.filePath(c.name)).reason, c.reason);
        ASSERT_TRUE(place->folder.Valid());
        EXPECT_EQ(place->folderStatus.st_ino, c.folder);
        EXPECT_EQ(place->missing, c.missing);
    }
    // Nothing is kept where the walk stopped for another reason.
    ASSERT_TRUE(WriteAll(dir.filePath("file"), "x"));
    EXPECT_TRUE(Locate(dir.filePath("file/x.pdf"))->missing.isEmpty());

    const std::unique_ptr<TLocated> stopped = Locate(dir.filePath("l"));
    const std::unique_ptr<TLocated> on = LocateFrom(*stopped, "../" + QFile::encodeName(QFileInfo(dir.path()).fileName()) + "/lo/y.pdf");
    EXPECT_EQ(on->kind, OutputTarget::NewFile);
    EXPECT_EQ(on->folderStatus.st_ino, o);
    EXPECT_EQ(on->leaf, "y.pdf");
    EXPECT_EQ(on->Where(), QDir(dir.path()).canonicalPath() + "/o/y.pdf");
    EXPECT_EQ(LocateFrom(*stopped, "o/pages.ps")->missing, "x.pdf");
    EXPECT_EQ(LocateFrom(*stopped, "/etc/passwd")->reason, OutputTarget::BadName);
}

// /proc/thread-self/fd/N and /proc/<the process>/fd/N name the process's descriptors as
// /proc/self/fd/N does: they were walked as files, and the file the shell opened was replaced.
TEST(OutputWalkNames, EveryProcNameOfADescriptorWritesTheDescriptor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("redirected");
    const int file = ::open(Encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "head:", 5), 5);
    const ino_t inode = Lstat(path).st_ino;
    for (const QString& name : {QStringLiteral("/proc/thread-self/fd/%1").arg(file),
             QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(file)}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ExamineOutputTarget(name).kind, OutputTarget::Descriptor);
        TOutputFile out(name);
        EXPECT_TRUE(out.Open() && out.Write("body;", 5) && out.Commit()) << out.Failure().toStdString();
    }
    ::close(file);
    EXPECT_EQ(ReadAll(path), "head:body;body;");
    EXPECT_EQ(Lstat(path).st_ino, inode);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList {"redirected"});
    // Another process's descriptors are its own: that name is a file name like any other.
    if (::getpid() != 1) {
        EXPECT_NE(ExamineOutputTarget(QStringLiteral("/proc/1/fd/%1").arg(file)).kind, OutputTarget::Descriptor);
    }
}

} // namespace
} // namespace korva

namespace korva {
namespace {

using test::Encoded;
using test::Lstat;
using test::ReadAll;
using test::WriteAll;

// A name walked once is written where that walk led: a folder of it swapped for a link since
// changes nothing, and a link put at the last part since is refused, never followed.
TEST(OutputWalkHeld, AHeldPlaceIsWrittenWhereItWasWalked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("y"));
    ASSERT_TRUE(WriteAll(dir.filePath("victim"), "the victim's bytes"));
    struct Case {
        const char* name;
        std::function<void()> since; // what changes between the walk and the write
        bool written;
        const char* where; // where the bytes go, or the reason the write is refused
    };
    const QString y = dir.filePath("y");
    const std::vector<Case> cases {
        {"nothing changed", [] {}, true, "y/x.txt"},
        {"the folder swapped for a link",
            [&] {
                ASSERT_EQ(::rename(Encoded(y).constData(), Encoded(dir.filePath("ya")).constData()), 0);
                ASSERT_EQ(::symlink(".", Encoded(y).constData()), 0);
            },
            true, "ya/x.txt"},
        {"a link put at the name",
            [&] { ASSERT_EQ(::symlink("../victim", Encoded(dir.filePath("y/x.txt")).constData()), 0); }, false,
            "it was replaced by a link after it was checked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(y));
        ASSERT_TRUE(WriteAll(dir.filePath("victim"), "the victim's bytes"));
        const std::shared_ptr<const TLocated> held = Locate(Encoded(dir.filePath("y/x.txt")));
        ASSERT_EQ(held->kind, OutputTarget::NewFile);
        c.since();
        TOutputFile file(TOutputName(dir.filePath("y/x.txt"), held));
        const bool written = file.Open() && file.Write("new", 3) && file.Commit();
        EXPECT_EQ(written, c.written) << file.Failure().toStdString();
        if (c.written)
            EXPECT_EQ(ReadAll(dir.filePath(c.where)), "new");
        else
            EXPECT_EQ(file.Failure(), c.where);
        EXPECT_EQ(ReadAll(dir.filePath("victim")), "the victim's bytes");
        EXPECT_FALSE(QFile::exists(dir.filePath("x.txt")));
    }
}

// A folder still to be made is made once, part by part, and what lies in it is reached from the
// folders made, not by their names: a name swapped for a link after they were made changes
// nothing. A place that stopped where no folder of it is made stays refused.
TEST(OutputWalkHeld, AFolderIsMadeOnceAndItsFilesReachedFromWhatWasMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TOutputFolder folder(QStringLiteral("new/a/../b"));
    const std::unique_ptr<TLocated> page = folder.Locate("page-1.png");
    const std::unique_ptr<TLocated> print = Locate(QByteArray("new/b/p.pdf"));
    const std::unique_ptr<TLocated> stray = Locate(QByteArray("nosuch/p.pdf"));
    EXPECT_TRUE(folder.Refusal().isEmpty());
    EXPECT_TRUE(folder.WillMake(*print));
    EXPECT_FALSE(folder.WillMake(*stray));
    QString why;
    ASSERT_TRUE(folder.Make(why)) << why.toStdString();
    ASSERT_TRUE(QDir::setCurrent(cwd));
    EXPECT_TRUE(QFileInfo(dir.filePath("new/a")).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("new/b")).isDir());
    // "new" becomes a link elsewhere: the files still go into the folder made.
    ASSERT_EQ(::rename(Encoded(dir.filePath("new")).constData(), Encoded(dir.filePath("made")).constData()), 0);
    ASSERT_EQ(::symlink("elsewhere", Encoded(dir.filePath("new")).constData()), 0);
    for (const TLocated* stopped : {page.get(), print.get()}) {
        const std::shared_ptr<const TLocated> reached(folder.Reached(*stopped));
        ASSERT_EQ(reached->kind, OutputTarget::NewFile);
        TOutputFile file(TOutputName(QStringLiteral("in the folder made"), reached));
        ASSERT_TRUE(file.Open() && file.Write("x", 1) && file.Commit()) << file.Failure().toStdString();
    }
    EXPECT_EQ(ReadAll(dir.filePath("made/b/page-1.png")), "x");
    EXPECT_EQ(ReadAll(dir.filePath("made/b/p.pdf")), "x");
    EXPECT_TRUE(QDir(dir.filePath("elsewhere")).isEmpty());
    EXPECT_EQ(folder.Reached(*stray)->kind, OutputTarget::Refused);
}

// A link to /dev/stdout, or to any other name of a descriptor the process was given, names that
// descriptor, a pipe too: there is nothing to follow behind it.
TEST(OutputWalkHeld, ALinkToADescriptorsNameNamesTheDescriptor)
{
    QTemporaryDir dir;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const QString link = dir.filePath("out");
    ASSERT_EQ(::symlink(QStringLiteral("/dev/fd/%1").arg(pipeEnds[1]).toUtf8().constData(), Encoded(link).constData()), 0);
    const std::unique_ptr<TLocated> place = Locate(link);
    EXPECT_EQ(place->kind, OutputTarget::Descriptor);
    EXPECT_EQ(place->descriptor, pipeEnds[1]);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

} // namespace
} // namespace korva
