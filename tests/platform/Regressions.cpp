// Inputs that went wrong in use or under fuzzing: text files and output targets that are not
// plain files, over-long lines, lock files of another user, underflowing numbers, list clicks and
// the fixed-width face.
#include "platform/CodePage.h"
#include "platform/FontSubstitutes.h"
#include "platform/NamedMutex.h"
#include "platform/NumberText.h"
#include "platform/OutputTarget.h"
#include "platform/TextFile.h"
#include "platform/ui/DialogControls.h"

#include "NamedMutexSupport.h"
#include "ScratchFolderTest.h"
#include "support/ListClicks.h"
#include "support/ScopedEnvironment.h"
#include "support/StickyFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

namespace korva {
namespace {

using test::SharedTempFolder;
using test::UniqueName;

struct stat Lstat(const QString& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteText(const QString& path, const QString& line)
{
    TextFileWriter writer(path);
    if (!writer.Open())
        return false;
    writer.WriteLine(line);
    return writer.Commit();
}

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

class Regression : public test::ScratchFolderTest {
protected:
    QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QStringList Entries() const
    {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }
};

// A FIFO, /dev/zero or /proc/kmsg read as a text file blocked in open or grew one line until memory ran out.
TEST_F(Regression, FifoDevZeroAndProcKmsgAsTextFile)
{
    const QString fifo = dir_.filePath("fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir_.filePath("zero-link");
    ASSERT_TRUE(QFile::link("/dev/zero", link));
    // Kernel files of size 0 pass as regular files; /proc/kmsg (root only) waits for messages.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"), link, dir_.path(),
             QStringLiteral("/proc/self/status"), QStringLiteral("/proc/kmsg")}) {
        SCOPED_TRACE(path.toStdString());
        TextFileReader reader;
        EXPECT_FALSE(reader.Open(path, CodePageUtf8));
        EXPECT_FALSE(reader.OpenEncoding(path, EncodingAuto));
        EXPECT_FALSE(reader.OpenEncoding(path, EncodingUtf8));
        QFile file;
        EXPECT_FALSE(OpenRegularFile(file, path));
        EXPECT_FALSE(file.isOpen());
    }
    const QString regular = Write("a\n");
    QFile file;
    ASSERT_TRUE(OpenRegularFile(file, regular));
    EXPECT_EQ(file.readAll(), "a\n") << "the file reads blocking as usual";
    const QString empty = Write("");
    QFile emptyFile;
    ASSERT_TRUE(OpenRegularFile(emptyFile, empty));
    EXPECT_EQ(emptyFile.readAll(), "");
    TextFileReader reader;
    ASSERT_TRUE(reader.Open(empty, CodePageUtf8));
    EXPECT_TRUE(reader.EndOfStream());
}

// A single line longer than the line limit (a 100 MB one-line file) was read whole before anything failed.
TEST_F(Regression, SingleLineLongerThanTheLineLimit)
{
    const struct {
        int64_t limit;
        QByteArray bytes;
        QStringList lines;
        bool tooLong;
        QString shown; // what the last ReadLine leaves in its line
    } cases[] = {
        {5, "abcde\nxy\n", {"abcde", "xy"}, false, ""},
        {5, "abc\nabcdef\nxy\n", {"abc"}, true, "abcdef"},
        {5, "abcdef", {}, true, "abcdef"},
        {300000, QByteArray(600000, 'q') + "\nxy", {}, true, QString(kOverlongLineShown, u'q')},
        {300000, QByteArray(300000, 'q') + "\r\nxy", {QString(300000, u'q'), "xy"}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.left(20).toStdString());
        TextFileReader reader;
        ASSERT_TRUE(reader.Open(Write(c.bytes), CodePageUtf8));
        reader.SetMaxLineLength(c.limit);
        QStringList lines;
        QString line;
        while (reader.ReadLine(line))
            lines.append(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(reader.LineTooLong(), c.tooLong);
        EXPECT_EQ(line, c.shown);
        EXPECT_TRUE(reader.EndOfStream());
        EXPECT_FALSE(reader.ReadLine(line));

        TextFileReader viewed;
        ASSERT_TRUE(viewed.Open(Write(c.bytes, QStringLiteral("view.txt")), CodePageUtf8));
        viewed.SetMaxLineLength(c.limit);
        std::u16string_view view;
        qsizetype count = 0;
        while (viewed.ReadLineView(view))
            ++count;
        EXPECT_EQ(count, c.lines.size());
        EXPECT_EQ(QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size())), c.shown);
    }
}

// Texts saved as a FIFO, a folder or a device node, directly or through a symlink, replaced it with a file.
TEST_F(Regression, FifoFolderOrDeviceNodeAsTextOutput)
{
    const QString fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, Path("to-pipe")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    ASSERT_TRUE(QFile::link(Path("folder"), Path("to-folder")));
    QStringList targets {fifo, Path("to-pipe"), Path("folder"), Path("to-folder")};
    // A device node of our own, a twin of the null device, where the system lets us make one.
    const QString device = Path("null-twin");
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (haveDevice) {
        ASSERT_TRUE(QFile::link(device, Path("to-device")));
        targets << device << Path("to-device");
    }
    const QStringList before = Entries();
    for (const QString& path : targets) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(WriteText(path, QStringLiteral("text")));
        EXPECT_EQ(Entries(), before) << "nothing replaced, no temporary file left";
    }
    EXPECT_TRUE(S_ISFIFO(Lstat(fifo).st_mode));
    EXPECT_TRUE(S_ISLNK(Lstat(Path("to-pipe")).st_mode));
    EXPECT_TRUE(S_ISDIR(Lstat(Path("folder")).st_mode));
    if (haveDevice) {
        EXPECT_TRUE(S_ISCHR(Lstat(device).st_mode));
        EXPECT_TRUE(S_ISLNK(Lstat(Path("to-device")).st_mode));
    }
}

// An output name that is a symlink planted to another user's file handed that file to root.
TEST_F(Regression, SymlinkPlantedToAnotherUsersFile)
{
    // The user's own file through a symlink: the file is replaced, the symlink stays.
    const QString own = Path("own.txt");
    ASSERT_TRUE(WriteText(own, QStringLiteral("old")));
    ASSERT_TRUE(QFile::link(own, Path("to-own")));
    ASSERT_TRUE(WriteText(Path("to-own"), QStringLiteral("new")));
    EXPECT_EQ(ReadAll(own), "\xEF\xBB\xBFnew\r\n");
    EXPECT_TRUE(S_ISLNK(Lstat(Path("to-own")).st_mode));

    // A symlink to nothing would make a file wherever it points.
    ASSERT_TRUE(QFile::link(Path("nowhere/x.txt"), Path("dangling")));
    EXPECT_FALSE(WriteText(Path("dangling"), QStringLiteral("new")));
    EXPECT_FALSE(QFileInfo::exists(Path("nowhere")));

    // Someone else's file: as root, a file handed to another user; else a system file, which
    // is only looked at.
    if (::geteuid() == 0) {
        const QString foreign = Path("foreign.txt");
        ASSERT_TRUE(WriteText(foreign, QStringLiteral("theirs")));
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        ASSERT_TRUE(QFile::link(foreign, Path("planted")));
        EXPECT_FALSE(WriteText(Path("planted"), QStringLiteral("root's")));
        EXPECT_EQ(ReadAll(foreign), "\xEF\xBB\xBFtheirs\r\n");
        EXPECT_EQ(Lstat(foreign).st_uid, 65534u);
        // Named directly, the file is the user's own choice.
        EXPECT_EQ(ExamineOutputTarget(foreign).kind, OutputTarget::RegularFile);
    } else {
        ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), Path("planted")));
        EXPECT_EQ(ExamineOutputTarget(Path("planted")).kind, OutputTarget::Refused);
    }
}

// /dev/null as output, by name or through a symlink: saving as root turned the device into a file.
TEST_F(Regression, DevNullNamedDirectlyOrThroughASymlink)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), Path("to-null")));
    const struct {
        QString path;
        OutputTarget::Kind kind;
    } cases[] = {
        {QStringLiteral("/dev/null"), OutputTarget::CharDevice},
        {Path("to-null"), OutputTarget::Refused},
        {Path("new.txt"), OutputTarget::NewFile},
        {QString(), OutputTarget::Refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExamineOutputTarget(c.path).kind, c.kind) << c.path.toStdString();
    TOutputFile throughLink(Path("to-null"));
    EXPECT_FALSE(throughLink.Open());
    TOutputFile device(QStringLiteral("/dev/null"));
    ASSERT_TRUE(device.Open());
    EXPECT_TRUE(device.Write("bytes", 5));
    EXPECT_TRUE(device.Commit());
    EXPECT_TRUE(S_ISCHR(Lstat(QStringLiteral("/dev/null")).st_mode));
}

// A link another user planted in a sticky folder open to all (the system's temporary folder is
// one) to a private file of the user: the file was replaced by what the user wrote there.
TEST_F(Regression, LinkPlantedByAnotherUserInAStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link as another user needs root";
    test::StickyFolder sticky;
    ASSERT_TRUE(sticky.PlantAsOtherUser("report.pdf"));
    const QString planted = sticky.Shared("report.pdf");
    EXPECT_EQ(ExamineOutputTarget(planted).kind, OutputTarget::Refused);
    TOutputFile file(planted);
    EXPECT_FALSE(file.Open());
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(WriteText(planted, QStringLiteral("text")));
    EXPECT_TRUE(sticky.PrivateUnchanged());
    EXPECT_TRUE(S_ISLNK(Lstat(planted).st_mode));
    EXPECT_EQ(QDir(sticky.SharedPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
        QStringList {"report.pdf"});

    // The user's own link in the same folder is followed, as the kernel's link protection
    // follows it: the private file is replaced and the link stays.
    ASSERT_TRUE(QFile::link(sticky.PrivateFile(), sticky.Shared("mine.txt")));
    EXPECT_EQ(ExamineOutputTarget(sticky.Shared("mine.txt")).kind, OutputTarget::RegularFile);
    ASSERT_TRUE(WriteText(sticky.Shared("mine.txt"), QStringLiteral("new")));
    EXPECT_EQ(ReadAll(sticky.PrivateFile()), "\xEF\xBB\xBFnew\r\n");
    EXPECT_TRUE(S_ISLNK(Lstat(sticky.Shared("mine.txt")).st_mode));
}

// The target swapped for a link to a private file after it was looked at and before it was
// opened: the write went by name and followed the link.
TEST_F(Regression, TargetSwappedForALinkBetweenTheLookAndTheWrite)
{
    const QString secret = Path("secret.txt");
    ASSERT_TRUE(WriteText(secret, QStringLiteral("secret")));
    const QByteArray secretBytes = ReadAll(secret);
    const QString device = Path("null-twin");
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    const struct {
        const char* what;
        QString path;
        bool existing;
    } cases[] = {
        {"a new file", Path("new.txt"), false},
        {"an existing file", Path("old.txt"), true},
        {"a device", device, haveDevice},
    };
    for (const auto& c : cases) {
        if (c.path == device && !haveDevice)
            continue;
        SCOPED_TRACE(c.what);
        if (c.existing && c.path != device) {
            ASSERT_TRUE(WriteText(c.path, QStringLiteral("old")));
        }
        const QByteArray name = QFile::encodeName(c.path);
        TOutputFile::SetExaminedHook([&] {
            ::unlink(name.constData());
            ASSERT_TRUE(QFile::link(secret, c.path));
        });
        TOutputFile file(c.path);
        const bool opened = file.Open();
        TOutputFile::SetExaminedHook({});
        const bool written = opened && file.Write("mine", 4) && file.Commit();
        EXPECT_EQ(ReadAll(secret), secretBytes) << "the write followed the link";
        if (c.path == device) {
            // A device is opened by its name: the link stands there now and is refused.
            EXPECT_FALSE(opened);
            EXPECT_TRUE(S_ISLNK(Lstat(c.path).st_mode));
        } else {
            // The new file took the name: the link was replaced, not followed.
            EXPECT_TRUE(written);
            EXPECT_TRUE(S_ISREG(Lstat(c.path).st_mode));
            EXPECT_EQ(ReadAll(c.path), "mine");
        }
    }
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

bool Symlink(const QString& text, const QString& link)
{
    return ::symlink(QFile::encodeName(text).constData(), QFile::encodeName(link).constData()) == 0;
}

// A link another user planted as a folder in a sticky folder open to all: the folders of the
// name were left to the system, which followed the link into the user's private folder.
TEST_F(Regression, LinkPlantedAsAFolderOnTheWay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link as another user needs root";
    test::StickyFolder sticky;
    const QString privateFolder = QFileInfo(sticky.PrivateFile()).path();
    const QByteArray target = QFile::encodeName(privateFolder);
    const QByteArray planted = QFile::encodeName(sticky.Shared("dir"));
    ASSERT_TRUE(RunAsUnprivilegedUser([&] { return ::symlink(target.constData(), planted.constData()) == 0; }));
    // The user's own links that lead on through the planted one.
    ASSERT_TRUE(Symlink(sticky.Shared("dir"), sticky.Shared("mine")));
    ASSERT_TRUE(Symlink(QStringLiteral("dir/private.txt"), sticky.Shared("leaf")));
    const QStringList before = FolderEntries(privateFolder);
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"an existing file behind the link", sticky.Shared("dir/private.txt")},
        {"a new file behind the link", sticky.Shared("dir/report.pdf")},
        {"through the link and out again",
            sticky.Shared("dir/../" + QFileInfo(privateFolder).fileName() + "/private.txt")},
        {"the user's own link to the planted one", sticky.Shared("mine/private.txt")},
        {"the user's own link to a file behind it", sticky.Shared("leaf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OutputTarget examined = ExamineOutputTarget(c.path);
        EXPECT_EQ(examined.kind, OutputTarget::Refused);
        EXPECT_EQ(examined.reason, OutputTarget::PlantedLink);
        TOutputFile file(c.path);
        EXPECT_FALSE(file.Open());
        EXPECT_EQ(file.Failure(), RefusalText(OutputTarget::PlantedLink));
        EXPECT_FALSE(WriteText(c.path, QStringLiteral("text")));
        EXPECT_TRUE(sticky.PrivateUnchanged());
        EXPECT_EQ(FolderEntries(privateFolder), before);
    }

    // The user's own link as a folder in the same folder is followed, as the kernel follows it.
    ASSERT_TRUE(Symlink(privateFolder, sticky.Shared("own")));
    EXPECT_EQ(ExamineOutputTarget(sticky.Shared("own/new.txt")).kind, OutputTarget::NewFile);
    ASSERT_TRUE(WriteText(sticky.Shared("own/private.txt"), QStringLiteral("new")));
    EXPECT_EQ(ReadAll(sticky.PrivateFile()), "\xEF\xBB\xBFnew\r\n");
}

// Folders and links on the way that the system resolves alike are walked alike: relative names,
// "..", links to folders and chains of links.
TEST_F(Regression, FoldersOnTheWayWalkedPartByPart)
{
    ASSERT_TRUE(QDir(dir_.path()).mkpath("a/b"));
    ASSERT_TRUE(WriteText(Path("a/b/file.txt"), QStringLiteral("old")));
    ASSERT_TRUE(Symlink(QStringLiteral("a/b"), Path("to-b")));
    ASSERT_TRUE(Symlink(QStringLiteral("../.."), Path("a/b/up")));
    ASSERT_TRUE(Symlink(QStringLiteral("to-b/file.txt"), Path("to-file")));
    ASSERT_TRUE(Symlink(QStringLiteral("loop"), Path("loop")));
    ASSERT_TRUE(Symlink(QStringLiteral("a/b/file.txt/x"), Path("through-file")));
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    const struct {
        QString path;
        OutputTarget::Kind kind;
        OutputTarget::Reason reason;
    } cases[] = {
        {Path("to-b/file.txt"), OutputTarget::RegularFile, OutputTarget::None},
        {Path("to-b/../b/./file.txt"), OutputTarget::RegularFile, OutputTarget::None},
        {Path("to-b/up/a/b/file.txt"), OutputTarget::RegularFile, OutputTarget::None},
        {QStringLiteral("to-b/new.txt"), OutputTarget::NewFile, OutputTarget::None},
        {QStringLiteral("a/b/up/a/../to-file"), OutputTarget::RegularFile, OutputTarget::None},
        {Path("to-b/none/new.txt"), OutputTarget::Refused, OutputTarget::NoFolder},
        {Path("through-file"), OutputTarget::Refused, OutputTarget::NoFolder},
        {Path("loop/x.txt"), OutputTarget::Refused, OutputTarget::TooManyLinks},
        {Path("loop"), OutputTarget::Refused, OutputTarget::TooManyLinks},
        {Path("to-b/"), OutputTarget::Refused, OutputTarget::BadName},
        {Path("to-b"), OutputTarget::Refused, OutputTarget::Folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const OutputTarget examined = ExamineOutputTarget(c.path);
        EXPECT_EQ(examined.kind, c.kind);
        EXPECT_EQ(examined.reason, c.reason);
    }
    ASSERT_TRUE(WriteText(QStringLiteral("a/b/up/to-file"), QStringLiteral("new")));
    ASSERT_TRUE(QDir::setCurrent(cwd));
    EXPECT_EQ(ReadAll(Path("a/b/file.txt")), "\xEF\xBB\xBFnew\r\n");
    EXPECT_TRUE(S_ISLNK(Lstat(Path("to-file")).st_mode));
}

// Exporting over the user's own read-only file replaced it, and the new file was read-only again.
TEST_F(Regression, ReadOnlyFileOfTheUsersOwnIsLeftAlone)
{
    const struct {
        mode_t mode;
        bool refused;
    } cases[] = {{0444, true}, {0400, true}, {0500, true}, {0644, false}, {0600, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const QString path = Path("file.txt");
        QFile::remove(path);
        ASSERT_TRUE(WriteText(path, QStringLiteral("old")));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        const ino_t inode = Lstat(path).st_ino;
        EXPECT_EQ(ExamineOutputTarget(path).kind, c.refused ? OutputTarget::Refused : OutputTarget::RegularFile);
        TOutputFile file(path);
        const bool written = file.Open() && file.Write("new", 3) && file.Commit();
        EXPECT_EQ(written, !c.refused);
        EXPECT_EQ(file.Failure(), c.refused ? RefusalText(OutputTarget::ReadOnly) : QString());
        EXPECT_EQ(Lstat(path).st_mode & 07777, c.mode);
        if (c.refused) {
            EXPECT_EQ(Lstat(path).st_ino, inode);
            ::chmod(QFile::encodeName(path).constData(), 0600);
            EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBFold\r\n");
        } else {
            EXPECT_EQ(ReadAll(path), "new");
        }
    }
}

// The user's writable file in a folder the user cannot make files in (another owner's shared
// folder): the export failed, where it used to be written in place. As root, whom permissions
// do not stop, the writer runs in a child that has become another user.
TEST_F(Regression, WrittenInPlaceWhereTheFolderTakesNoNewFile)
{
    const QString folder = Path("shared");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("shared"));
    const QString writable = folder + "/writable.txt";
    const QString readOnly = folder + "/read-only.txt";
    ASSERT_TRUE(WriteText(writable, QStringLiteral("old")));
    ASSERT_TRUE(WriteText(readOnly, QStringLiteral("old")));
    ASSERT_TRUE(Symlink(QStringLiteral("writable.txt"), folder + "/link"));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        // The folder stays root's; the user the child becomes owns the files and may reach the folder.
        for (const QString& path : {writable, readOnly, folder + "/link"})
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kUnprivilegedId, kUnprivilegedId), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    }
    const ino_t inode = Lstat(writable).st_ino;
    const QByteArray newName = QFile::encodeName(folder + "/new.txt");
    const auto write = [](const QString& path, const char* text, bool inPlace, const QString& failure) {
        TOutputFile file(path);
        const bool opened = file.Open();
        const bool written
            = opened && file.InPlace() == inPlace && file.Write(text, qint64(std::strlen(text))) && file.Commit();
        return failure.isEmpty() ? written : !opened && file.Failure() == failure;
    };
    const auto run = [&] {
        return write(writable, "new", true, QString()) && write(folder + "/link", "newer", true, QString())
            && write(readOnly, "new", false, RefusalText(OutputTarget::ReadOnly))
            && write(folder + "/new.txt", "new", false, QStringLiteral("its folder takes no new file"))
            && ::access(newName.constData(), F_OK) != 0;
    };
    EXPECT_TRUE(root ? RunAsUnprivilegedUser(run) : run());
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(ReadAll(writable), "newer");
    EXPECT_EQ(Lstat(writable).st_ino, inode) << "written in place";
    EXPECT_EQ(ReadAll(readOnly), "\xEF\xBB\xBFold\r\n");
    EXPECT_EQ(FolderEntries(folder), QStringList({"link", "read-only.txt", "writable.txt"}));
}

// Without files that have no name, the new file was made open to all (0666 less the mask) and
// narrowed only afterwards: in between, another user could open a private document's new
// content. It is made with no more than its final permissions, and writable by its owner until
// it is put in place (a printer opens it again by name).
TEST_F(Regression, NewFileMadeWithItsFinalPermissions)
{
    const mode_t mask = ::umask(022);
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        mode_t mode; // of the file replaced; 0: none there
        bool foreign; // the file is another user's (root only)
        mode_t whileWritten;
        mode_t after;
    };
    std::vector<Case> cases = {
        {"a private file", 0600, false, 0600, 0600},
        {"a file for the group", 0640, false, 0640, 0640},
        {"a new file", 0, false, 0644, 0644},
    };
    if (root)
        cases.push_back({"another user's read-only file, named by root", 0444, true, 0644, 0444});
    for (const bool nameless : {true, false}) {
        TOutputFile::SetNamelessFiles(nameless);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (nameless ? ", without a name" : ", with a name"));
            const QString path = Path("file.txt");
            QFile::remove(path);
            if (c.mode != 0) {
                ASSERT_TRUE(WriteText(path, QStringLiteral("old")));
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
                if (c.foreign) {
                    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUnprivilegedId, kUnprivilegedId), 0);
                }
            }
            mode_t made = 07777;
            TOutputFile::SetCreatedHook([&](int fd) {
                struct stat status { };
                if (::fstat(fd, &status) == 0)
                    made = status.st_mode & 07777;
            });
            TOutputFile file(path);
            const bool opened = file.Open();
            TOutputFile::SetCreatedHook({});
            ASSERT_TRUE(opened);
            EXPECT_EQ(made, c.whileWritten);
            ASSERT_TRUE(file.Write("new", 3) && file.Commit());
            EXPECT_EQ(Lstat(path).st_mode & 07777, c.after);
            EXPECT_EQ(ReadAll(path), "new");
        }
    }
    TOutputFile::SetNamelessFiles(true);
    ::umask(mask);
}

// An export killed before its file was complete left the temporary file beside the target.
TEST_F(Regression, WriterKilledBeforeItsFileIsComplete)
{
    const int probe = ::open(QFile::encodeName(dir_.path()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (probe < 0)
        GTEST_SKIP() << "the test folder's file system keeps no file without a name";
    ::close(probe);
    ASSERT_TRUE(WriteText(Path("out.txt"), QStringLiteral("old")));
    const QByteArray old = ReadAll(Path("out.txt"));
    const QStringList before = Entries();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TOutputFile file(Path("out.txt"));
        if (file.Open() && file.Write("half of it", 10))
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer did not get to write";
    EXPECT_EQ(Entries(), before) << "something was left beside the file";
    EXPECT_EQ(ReadAll(Path("out.txt")), old);
}

// A lock file another user made first in the shared temporary folder refused the user's own document.
TEST_F(Regression, LockFilePlantedByAnotherUser)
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

// A lock folder open to all, a link or a plain file in its place could block or redirect the lock.
TEST_F(Regression, LockFolderOpenToAllALinkOrAPlainFile)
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

// Numbers below the smallest double (1e-400, 2.4e-324) read as no number instead of a signed zero.
TEST_F(Regression, NumberTexts1eMinus400And2Point4eMinus324)
{
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1e-400", true, 0.0},
        {"-1e-400", true, -0.0},
        {"2.4e-324", true, 0.0},
        {"-2.4e-324", true, -0.0},
        {"0.0000001e-320", true, 0.0},
        {"5e-324", true, 5e-324},
        {"-1e-310", true, -1e-310},
        {"1e400", false, 0},
        {"-1e400", false, 0},
        {"1.8e308", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -999;
        EXPECT_EQ(TryStrToFloat(std::string_view(c.text), v), c.ok);
        double parsed = -999;
        EXPECT_EQ(ParseDouble(c.text, c.text + std::strlen(c.text), parsed), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
            EXPECT_EQ(std::signbit(v), std::signbit(c.value));
            EXPECT_EQ(std::bit_cast<uint64_t>(parsed), std::bit_cast<uint64_t>(c.value));
        } else {
            EXPECT_EQ(v, -999);
            EXPECT_EQ(parsed, -999);
        }
    }
}

// A click on the line already chosen, or on the check mark of another line, raised no handler.
TEST_F(Regression, ClickOnTheCurrentLineOrOnAnotherLinesCheckMark)
{
    QWidget form;
    auto* list = new TCheckListBox(&form);
    auto* multi = new TListBox(&form);
    list->setGeometry(0, 0, 160, 200);
    multi->setGeometry(170, 0, 160, 200);
    multi->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int i = 0; i < 3; ++i) {
        list->AddLine(QStringLiteral("Frame%1 : ").arg(i + 1), i != 1);
        multi->AddLine(QStringLiteral("No.%1").arg(i + 1));
    }
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    std::vector<std::pair<char, int>> events; // 'c' Click with the current line, 'k' ClickCheck
    QObject::connect(list, &TListBox::Click, [&] { events.emplace_back('c', list->ItemIndex()); });
    QObject::connect(list, &TCheckListBox::ClickCheck, [&](int index) { events.emplace_back('k', index); });
    int multiClicks = 0;
    QObject::connect(multi, &TListBox::Click, [&] { ++multiClicks; });
    using Events = std::vector<std::pair<char, int>>;

    list->SetItemIndex(0);
    testing::ClickLine(list, 0); // the current line
    EXPECT_EQ(events, (Events {{'c', 0}}));
    testing::ClickLine(list, 0);
    testing::ClickLine(list, 2);
    EXPECT_EQ(events, (Events {{'c', 0}, {'c', 0}, {'c', 2}}));
    events.clear();
    // Below the last line: no line clicked, nothing runs.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, 190));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(list->ItemIndex(), 2);

    // The mark of a line that is not current: ticked, reported, and its line made current.
    testing::ClickCheckMark(list, 1);
    EXPECT_TRUE(list->Checked(1));
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(events, (Events {{'k', 1}, {'c', 1}}));
    events.clear();
    testing::ClickCheckMark(list, 1); // the current line's mark
    EXPECT_FALSE(list->Checked(1));
    EXPECT_EQ(events, (Events {{'k', 1}, {'c', 1}}));
    events.clear();
    // Keyboard: moving runs Click, the space bar toggles the current line's mark.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(list->Checked(0));
    EXPECT_EQ(events, (Events {{'c', 0}, {'k', 0}}));

    testing::ClickLine(multi, 1);
    testing::ClickLine(multi, 1);
    testing::ClickLine(multi, 2, Qt::ControlModifier);
    EXPECT_EQ(multiClicks, 3);
    EXPECT_EQ(multi->selectedItems().size(), 2);
}

// The editor's fixed-width face "ＭＳ ゴシック" became a Japanese font whose '.' reads like ','.
TEST_F(Regression, FixedWidthFaceMsGothic)
{
    EXPECT_EQ(PreferredSubstitutes(u"ＭＳ ゴシック"_qs).value(0), "DejaVu Sans Mono");
    EXPECT_TRUE(PreferredSubstitutes(u"ＭＳ ゴシック"_qs).contains("IPAGothic"));
}

} // namespace
} // namespace korva
