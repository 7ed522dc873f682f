// Every writer of the program (save, each export format, the text export and printing), made to
// fail at each step of its write (and the print job running out of memory): the earlier file
// stays byte for byte, nothing is left beside it, and the message gives the true reason.
#include "ExportTestSupport.h"
#include "TextExportRig.h"
#include "app/DocumentFile.h"
#include "output/AviWriter.h"
#include "output/ImageWriters.h"
#include "output/PostScriptDocument.h"
#include "output/PrintJob.h"
#include "platform/FileNames.h"
#include "platform/OutputTarget.h"
#include "support/NameBytesFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva {
namespace {

using namespace korva::test;
using Step = TOutputFile::Step;
using Hook = std::function<int(Step, qint64&)>;

struct stat Stat(const QString& path)
{
    struct stat status { };
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

// The step fails with error; part way, the first write at that step reaches the file in part.
Hook FailAt(Step step, int error, bool partWay = false)
{
    auto calls = std::make_shared<int>(0);
    return [=](Step at, qint64& size) {
        if (at != step)
            return 0;
        if (partWay && (*calls)++ == 0) {
            size = std::max<qint64>(size / 2, 1);
            return 0;
        }
        return error;
    };
}

// The folder takes no new file: the file is written in place, and then.
Hook InPlace(Hook then)
{
    return [then](Step at, qint64& size) { return at == Step::Create ? EACCES : then ? then(at, size) : 0; };
}

// The process's file size limit, for the time of a scope (0: none set).
class SizeLimit {
public:
    explicit SizeLimit(rlim_t bytes)
    {
        if (bytes == 0)
            return;
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit low = saved_;
        low.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &low) == 0;
    }
    ~SizeLimit()
    {
        if (!set_)
            return;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;

private:
    rlimit saved_ {};
    void (*previous_)(int) = nullptr;
    bool set_ = false;
};

constexpr int kEnough = -2;

struct Failure {
    const char* what;
    std::function<Hook()> hook;
    rlim_t sizeLimit; // 0: none
    bool opening; // the file cannot even be made
    QString why;
    // The reason where files cannot be made without a name, when it differs.
    QString whyNamed = QString();
    // Memory runs out as the print job begins the page of this index (-1: as it ends the job;
    // kEnough: it does not); only the print job has a way in for it.
    int memoryAtPage = kEnough;
};

struct Writer {
    const char* what;
    const char* name;
    // Writes path; what it showed (or answered), empty when written.
    std::function<QString(const QString& path)> write;
    // The message for a file that cannot be made or written, with why.
    std::function<QString(const QString& path, bool opening, const QString& why)> message;
    bool printJob = false;
};

// What the export showed, the overwrite question aside.
QString Shown(const ScriptedExportUser& user)
{
    QStringList texts = user.ui.Texts();
    texts.removeIf([](const QString& t) { return t.endsWith(" already exists. Overwrite?"); });
    return texts.join(u'\n');
}

// An export over an existing file, the overwrite question answered OK.
QString Exported(const std::function<int(ScriptedExportUser&)>& save)
{
    ScriptedExportUser user;
    user.ui.Answer(TModalResult::OK);
    user.onChooseCompressor = [] { return std::optional<TAviCompressor>(TAviCompressor {}); };
    return save(user) == 0 ? QString() : Shown(user);
}

QString UnableToWrite(const QString& path, bool, const QString& why)
{
    return WithReason(QStringLiteral("Unable to write ") + path, why);
}

class OutputFailureTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        text_.Prepare();
        text_.pageStore.pointCount = {{0, 3}, {1, 3}};
        image_.resolution = 10;
        video_.width = 64;
        video_.height = 48;
        video_.fps = 5;
        printer_.setOutputFormat(QPrinter::PdfFormat);
    }

    std::vector<Writer> Writers()
    {
        auto& pages = pages_.pages();
        const TPageRange both {0, 1, 1};
        return {
            {"save", "target.Korva",
                [this](const QString& path) {
                    QString refusal;
                    const QString cwd = QDir::currentPath();
                    const int saved = savefile(document_, path, &refusal);
                    QDir::setCurrent(cwd);
                    return saved == kSaveOk ? QString() : refusal;
                },
                [](const QString& path, bool, const QString& why) { return CannotWriteFileMessage(path, why); }},
            {"BMP", "target.bmp",
                [&pages, both, this](const QString& path) {
                    return Exported([&](ScriptedExportUser& u) { return SavePageBMP(pages, path, 0, image_, u); });
                },
                UnableToWrite},
            {"JPEG", "target.jpg",
                [&pages, both, this](const QString& path) {
                    return Exported([&](ScriptedExportUser& u) { return SavePageJPG(pages, path, 0, image_, u); });
                },
                UnableToWrite},
            {"GIF", "target.GIF",
                [&pages, both, this](const QString& path) {
                    return Exported([&](ScriptedExportUser& u) { return SavePageGIF(pages, path, 0, image_, u); });
                },
                UnableToWrite},
            {"animated GIF", "target-animated.GIF",
                [&pages, both, this](const QString& path) {
                    return Exported([&](ScriptedExportUser& u) { return SaveGIFAnimation(pages, path, both, image_, u); });
                },
                UnableToWrite},
            {"PostScript", "target.PS",
                [&pages, both](const QString& path) {
                    return Exported([&](ScriptedExportUser& u) { return SavePostScript(pages, path, both, {}, u); });
                },
                [](const QString& path, bool opening, const QString& why) {
                    return (opening ? QStringLiteral("PostScript file open error! ")
                                    : QStringLiteral("PostScript file write error! "))
                        + CannotWriteFileMessage(path, why);
                }},
            {"AVI", "target.AVI",
                [&pages, both, this](const QString& path) {
                    return Exported([&](ScriptedExportUser& u) { return SaveAVI(pages, path, both, video_, u); });
                },
                [](const QString& path, bool opening, const QString& why) {
                    return WithReason((opening ? QStringLiteral("Unable to open ") : QStringLiteral("Unable to write ")) + path, why);
                }},
            {"text", "target_Frame-1.TXT",
                [this](const QString& path) {
                    // As korva-render shows it; the window's dialog puts the same reason after its text.
                    QString why;
                    return TextParametricPlot(path, Curve(0, 1), text_.source, &why) == kTextWritten
                        ? QString()
                        : WithReason(QStringLiteral("Cannot write ") + path, why);
                },
                [](const QString& path, bool, const QString& why) {
                    return WithReason(QStringLiteral("Cannot write ") + path, why);
                }},
            {"print", "target.pdf",
                [&pages, both, this](const QString& path) {
                    ScriptedUiServices ui;
                    printer_.setOutputFileName(path);
                    return PrintPages(printer_, pages, {0, 1}) == 2 ? QString() : ui.Texts().join(u'\n');
                },
                [](const QString& path, bool, const QString& why) { return CannotPrintToFileMessage(path, why); },
                true},
        };
    }

    static std::vector<Failure> Failures()
    {
        return {
            {"the new file cannot be made, the disk full", [] { return FailAt(Step::Create, ENOSPC); }, 0, true,
                "the disk is full"},
            {"before the first byte, the disk full", [] { return FailAt(Step::Write, ENOSPC); }, 0, false,
                "the disk is full"},
            {"mid-way, a write error", [] { return FailAt(Step::Write, EIO, true); }, 0, false, "input/output error"},
            {"mid-way, past the file size limit", [] { return Hook(); }, 16, false, "the file grows too large"},
            {"bringing it to the disk", [] { return FailAt(Step::Sync, EIO); }, 0, false, "input/output error"},
            {"at the rename", [] { return FailAt(Step::Rename, EIO); }, 0, false, "input/output error"},
            {"memory runs out at the second page", [] { return Hook(); }, 0, false,
                "not enough memory to print page 2", QString(), 1},
            {"in place, memory runs out at the first page", [] { return InPlace(Hook()); }, 0, false,
                "not enough memory to print page 1", QString(), 0},
            {"memory runs out as the job ends", [] { return Hook(); }, 0, false, "not enough memory to print page 2",
                QString(), -1},
            // The content waits on disk: beside the file without a name, else in the temporary folder.
            {"in place, the disk full while the content waits", [] { return InPlace(FailAt(Step::Write, ENOSPC, true)); },
                0, false, "the disk is full", "the temporary folder's disk is full"},
            {"in place, no room to reserve", [] { return InPlace(FailAt(Step::Reserve, ENOSPC)); }, 0, false,
                "the disk is full"},
            {"in place, past the file size limit", [] { return InPlace(Hook()); }, 16, false,
                "the file grows too large"},
            {"in place, the disk full mid-way through the copy", [] { return InPlace(FailAt(Step::Copy, ENOSPC, true)); },
                0, false, "the disk is full"},
            {"in place, bringing it to the disk", [] { return InPlace(FailAt(Step::Sync, EIO)); }, 0, false,
                "input/output error"},
        };
    }

    ExportPages pages_ {2};
    TextExportRig text_;
    KorvaDocument document_;
    TExportOptions image_;
    TExportOptions video_;
    QPrinter printer_ {QPrinter::HighResolution};
};

TEST_F(OutputFailureTable, EveryWriterFailingAtEveryStepKeepsTheOldFileAndSaysWhy)
{
    const QByteArray oldBytes = "the earlier file's bytes\n";
    for (const bool nameless : {true, false}) {
        TOutputFile::SetNamelessFiles(nameless);
        for (const Writer& writer : Writers()) {
            for (const Failure& failure : Failures()) {
                SCOPED_TRACE(std::string(writer.what) + ", " + failure.what + (nameless ? "" : ", a named new file"));
                if (failure.memoryAtPage != kEnough && !writer.printJob)
                    continue;
                QTemporaryDir dir;
                const QString path = dir.filePath(writer.name);
                ASSERT_TRUE(WriteAll(path, oldBytes));
                const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
                const struct stat old = Stat(path);
                QString shown;
                {
                    TOutputFile::SetFaultHook(failure.hook());
                    if (failure.memoryAtPage != kEnough)
                        SetPrintPageHook([&failure](int index) {
                            if (index == failure.memoryAtPage)
                                throw std::bad_alloc();
                        });
                    const SizeLimit limit(failure.sizeLimit);
                    shown = writer.write(path);
                    TOutputFile::SetFaultHook({});
                    SetPrintPageHook({});
                }
                const QString why = !nameless && !failure.whyNamed.isEmpty() ? failure.whyNamed : failure.why;
                EXPECT_EQ(shown.toStdString(), writer.message(path, failure.opening, why).toStdString());
                EXPECT_EQ(ReadAll(path), oldBytes) << "the earlier file changed";
                const struct stat after = Stat(path);
                EXPECT_EQ(after.st_ino, old.st_ino);
                EXPECT_TRUE(after.st_mtim.tv_sec == old.st_mtim.tv_sec && after.st_mtim.tv_nsec == old.st_mtim.tv_nsec)
                    << "the earlier file's modification time changed";
                EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before)
                    << "something was left beside the file";
            }
        }
    }
    TOutputFile::SetNamelessFiles(true);
}

// korva-render --print $'p\xff.pdf' replaced p\xef\xbf\xbd.pdf, the name a decoding made of it:
// every writer writes the file of the bytes given, and leaves that other file alone.
TEST_F(OutputFailureTable, EveryWriterWritesTheFileOfTheBytesGiven)
{
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.what);
        const NameBytesFolder names;
        const QByteArray name = "p\xff" + QByteArray(writer.name);
        const QByteArray decoded = "p\xef\xbf\xbd" + QByteArray(writer.name);
        names.Write(name, "old");
        names.Write(decoded, "another file");
        EXPECT_EQ(writer.write(names.Named(name)).toStdString(), "");
        EXPECT_NE(names.Read(name), "old");
        EXPECT_NE(names.Read(name), "(none)");
        EXPECT_EQ(names.Read(decoded), "another file");
    }
}

// Every writer's message shows a name with a line break on one line, when the file cannot be
// made and when writing it fails.
TEST_F(OutputFailureTable, EveryWriterShowsANameWithALineBreakOnOneLine)
{
    for (const Writer& writer : Writers()) {
        if (QByteArray(writer.what) == "text")
            continue; // the tool's message, made above; the dialog's has a test of its own
        for (const bool opening : {true, false}) {
            SCOPED_TRACE(std::string(writer.what) + (opening ? ", no folder" : ", the disk full"));
            QTemporaryDir dir;
            ASSERT_TRUE(QDir(dir.path()).mkdir("two\nlines"));
            const QString path = dir.filePath(opening ? "no\nsuch/" : "two\nlines/") + writer.name;
            TOutputFile::SetFaultHook(opening ? Hook() : FailAt(Step::Write, ENOSPC));
            const QString shown = writer.write(path);
            TOutputFile::SetFaultHook({});
            const QString why = opening ? "its folder does not exist" : "the disk is full";
            EXPECT_EQ(shown.toStdString(), writer.message(ShownName(path), opening, why).toStdString());
            EXPECT_FALSE(shown.contains(u'\n'));
        }
    }
}

// The folder's owner (root, as the tests run) writing over another user's file in a shared
// sticky folder: every writer wrote it, and the planter's file became root's, mode 0666, holding
// root's output. Each refuses it now with the reason other users get, the file left as it was.
TEST_F(OutputFailureTable, EveryWriterAsTheFoldersOwnerRefusesAnotherUsersFileThere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user need root";
    constexpr uid_t kPlanter = 4321;
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.what);
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
        const QString path = dir.filePath(writer.name);
        ASSERT_TRUE(WriteAll(path, "theirs\n"));
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kPlanter, kPlanter), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        const struct stat old = Stat(path);
        const QString shown = writer.write(path);
        EXPECT_EQ(shown.toStdString(),
            writer.message(path, true, RefusalText(OutputTarget::SharedForeignFile)).toStdString());
        const struct stat after = Stat(path);
        EXPECT_EQ(ReadAll(path), "theirs\n");
        EXPECT_EQ(after.st_ino, old.st_ino);
        EXPECT_EQ(after.st_uid, kPlanter);
        EXPECT_EQ(after.st_mode & 07777, 0666u);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList {writer.name});
    }
}

// In a folder every user may write (0777, not sticky), another user renamed a link of theirs
// over the new file's name just before the writer's rename: the rename put the link in the
// target's place and the writer said it had written the file. Each writer says now that the file
// was replaced, with a file made without a name and with a named one, and leaves the link where
// its owner put it.
TEST_F(OutputFailureTable, EveryWriterWhoseNewFileIsSwappedForALinkBeforeTheRenameSaysSo)
{
    constexpr uid_t kPlanter = 65534;
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim");
    ASSERT_TRUE(WriteAll(victim, "the victim's bytes\n"));
    for (const bool nameless : {true, false}) {
        TOutputFile::SetNamelessFiles(nameless);
        for (const Writer& writer : Writers()) {
            SCOPED_TRACE(std::string(writer.what) + (nameless ? "" : ", a named new file"));
            QTemporaryDir dir;
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
            const QString path = dir.filePath(writer.name);
            ASSERT_TRUE(WriteAll(path, "the earlier file's bytes\n"));
            bool planted = false;
            TOutputFile::SetFaultHook([&](Step at, qint64&) {
                if (at != Step::Rename)
                    return 0;
                QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
                names.removeAll(writer.name);
                if (names.size() != 1)
                    return 0;
                const QByteArray link = QFile::encodeName(dir.filePath("planted"));
                planted = ::symlink(QFile::encodeName(victim).constData(), link.constData()) == 0
                    && (::geteuid() != 0 || ::lchown(link.constData(), kPlanter, kPlanter) == 0)
                    && ::rename(link.constData(), QFile::encodeName(dir.filePath(names[0])).constData()) == 0;
                return 0;
            });
            const QString shown = writer.write(path);
            TOutputFile::SetFaultHook({});
            ASSERT_TRUE(planted) << "no new file under a name of its own at the rename";
            EXPECT_EQ(shown.toStdString(),
                writer.message(path, false, "it was replaced while it was being written").toStdString());
            EXPECT_EQ(QFileInfo(path).symLinkTarget(), victim) << "the planted link was not left as it was";
            if (::geteuid() == 0) {
                struct stat link { };
                ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &link), 0);
                EXPECT_EQ(link.st_uid, kPlanter);
            }
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList {writer.name});
            EXPECT_EQ(ReadAll(victim), "the victim's bytes\n");
        }
    }
    TOutputFile::SetNamelessFiles(true);
}

// A stream (a pipe the program was given) whose reader has gone: the writers that write as the
// bytes come fail at their write, those whose content waits on disk until it is whole (the
// video, the print job) at the copy out; each says why, and the program goes on.
TEST_F(OutputFailureTable, EveryWriterIntoAPipeNobodyReadsSaysWhy)
{
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.what);
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        ::close(pipe[0]);
        const QString path = QStringLiteral("/dev/fd/%1").arg(pipe[1]);
        const QString shown = writer.write(path);
        ::close(pipe[1]);
        EXPECT_EQ(shown.toStdString(), writer.message(path, false, "nothing reads the pipe any more").toStdString());
    }
}

} // namespace
} // namespace korva
