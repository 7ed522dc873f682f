// Output targets that are not plain files: the text writer of exports and documents refuses
// FIFOs, device nodes and folders, directly or through a symlink, and follows a symlink only
// to the user's own regular file.
#include "platform/OutputTarget.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace korva {
namespace {

struct stat Lstat(const QString& path)
{
    struct stat status {};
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

class OutputTargetTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QStringList Entries() const
    {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }
    QTemporaryDir dir_;
};

TEST_F(OutputTargetTest, WriterRefusesWhatIsNotARegularFile)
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

TEST_F(OutputTargetTest, WriterFollowsASymlinkOnlyToTheUsersOwnRegularFile)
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

// The system's devices are only looked at: named directly a character device is written in
// place by the page writers; through a symlink it is refused.
TEST_F(OutputTargetTest, DevicesNamedDirectlyOrThroughASymlink)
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
    EXPECT_EQ(OpenCharDeviceForWriting(Path("to-null")), -1);
}

} // namespace
} // namespace korva
