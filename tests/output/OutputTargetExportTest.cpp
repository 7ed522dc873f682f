// Page exports to names that are not plain files: a FIFO (directly or through a symlink) is
// refused at once with the writer's own message and stays a FIFO.
#include "ExportTestSupport.h"
#include "output/AviWriter.h"
#include "output/ImageWriters.h"
#include "output/PostScriptDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace korva;
using namespace korva::test;

namespace {

// An export that opens the FIFO for writing waits for a reader. After a grace time this opens
// the reading end and drains it, so that such an export ends and the test can say it blocked.
class FifoRescue {
public:
    // The thread starts here, so every member it touches must already be built; `thread_` is
    // declared last so `name_`, the mutex, the condition variable and both flags are constructed
    // before `Run` can see them.
    explicit FifoRescue(const QString& fifo)
        : name_(QFile::encodeName(fifo))
        , thread_([this] { Run(); })
    {
    }
    // Sets `stop_` under the lock, so the wait in `Run` sees it or the drain loop sees it on its
    // next check. It then wakes the wait and joins, so the destructor blocks until `Run` has
    // returned and closed any descriptor it opened.
    ~FifoRescue()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Read by the test thread while `Run` may write it on the helper thread, hence the atomic
    // flag.
    bool Rescued() const { return rescued_; }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate returns true when `stop_` was set within three seconds, that is, when the
        // export came back in time; the FIFO is then never touched.
        if (wake_.wait_for(lock, std::chrono::seconds(3), [this] { return stop_; }))
            return;
        lock.unlock();
        // Non-blocking: when the export does not wait on the FIFO there is no writer to meet.
        const int fd = ::open(name_.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        // Set once the grace time has passed with the export still running. A non-blocking read
        // open succeeds whether or not a writer is present, so this means "still running after
        // three seconds".
        rescued_ = true;
        char buffer[65536];
        // Reads as long as data arrives. On EAGAIN, where a writer holds the FIFO open with
        // nothing to read, it only sleeps. `stop_` is checked only on end of file or another
        // error, so a writer that still holds the FIFO keeps being drained.
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                continue;
            if (n == 0 || errno != EAGAIN) {
                std::lock_guard<std::mutex> again(mutex_);
                if (stop_)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(fd);
    }

    QByteArray name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by `mutex_` and set only by the destructor.
    bool stop_ = false;
    std::atomic<bool> rescued_ {false};
    std::thread thread_;
};

// `lstat` reports on the name itself, so a symlink to a FIFO gives false; the test uses this to
// see that the FIFO was not replaced.
bool IsFifo(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

TEST(ExportTargets, AFifoIsRefusedWithoutWaitingForAReader)
{
    ExportPages fixture(2);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("link-to-pipe");
    ASSERT_TRUE(QFile::link(fifo, link));
    TExportOptions image;
    image.resolution = 10;
    TExportOptions video;
    video.width = 64;
    video.height = 48;
    video.fps = 5;
    // By the PostScript cases' rule (first index, end exclusive, step), this selects only the
    // first page.
    const TPageRange range {0, 1, 1};
    using Export = std::function<int(const QString&, ScriptedExportUser&)>;
    // Each case gives an export call, the code it must return for a FIFO target, and the one
    // message it must show.
    const struct {
        const char* what;
        Export save;
        int failure;
        QString message; // %1: the path
    } cases[] = {
        {"BMP", [&](const QString& p, ScriptedExportUser& u) { return SavePageBMP(fixture.pages(), p, 0, image, u); },
            1, "Unable to write %1"},
        {"JPEG", [&](const QString& p, ScriptedExportUser& u) { return SavePageJPG(fixture.pages(), p, 0, image, u); },
            1, "Unable to write %1"},
        {"GIF", [&](const QString& p, ScriptedExportUser& u) { return SavePageGIF(fixture.pages(), p, 0, image, u); },
            1, "Unable to write %1"},
        {"animated GIF",
            [&](const QString& p, ScriptedExportUser& u) {
                // The FIFO's name already exists, so this OK answers an overwrite question if the
                // export asks one; that question's text is filtered out below.
                u.ui.Answer(TModalResult::OK);
                return SaveGIFAnimation(fixture.pages(), p, range, image, u);
            },
            1, "Unable to write %1"},
        {"PostScript",
            [&](const QString& p, ScriptedExportUser& u) {
                u.ui.Answer(TModalResult::OK);
                TExportOptions titled;
                titled.title = QStringLiteral("x");
                return SavePostScript(fixture.pages(), p, range, titled, u);
            },
            2, "PostScript file open error!"},
        {"AVI",
            [&](const QString& p, ScriptedExportUser& u) {
                u.ui.Answer(TModalResult::OK);
                // Gives the AVI export a compressor so it goes on to open the target file.
                u.onChooseCompressor = [] { return std::optional<TAviCompressor>(TAviCompressor {}); };
                return SaveAVI(fixture.pages(), p, range, video, u);
            },
            3, "Unable to open %1"},
    };
    for (const auto& c : cases) {
        // Each export runs against the FIFO directly and through its symlink.
        for (const QString& path : {fifo, link}) {
            SCOPED_TRACE(std::string(c.what) + " to " + path.toStdString());
            ScriptedExportUser user;
            int result = 0;
            bool rescued = false;
            {
                // The rescue always opens the FIFO itself, even for the link. Its scope ends
                // before the checks, so its thread is joined by then.
                FifoRescue rescue(fifo);
                result = c.save(path, user);
                rescued = rescue.Rescued();
            }
            EXPECT_FALSE(rescued) << "the export waited on the FIFO for a reader";
            EXPECT_EQ(result, c.failure);
            QStringList texts = user.ui.Texts();
            // An overwrite question may or may not come first; only the refusal message is
            // compared.
            texts.removeIf([](const QString& text) { return text.endsWith(" already exists. Overwrite?"); });
            EXPECT_EQ(texts, QStringList {c.message.contains(u'%') ? c.message.arg(path) : c.message});
            EXPECT_TRUE(IsFifo(fifo));
            // `QDir::System` is needed for the FIFO to be listed. The list shows the export left
            // no new file and did not replace either entry.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                (QStringList {"link-to-pipe", "pipe"}));
        }
    }
}

// An export run as root does not follow a symlink planted in a shared folder into another
// user's file; the user's own file is written through its symlink.
TEST(ExportTargets, ASymlinkIsFollowedOnlyToTheUsersOwnFile)
{
    // Only root can give a file to another owner.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user";
    ExportPages fixture(1);
    QTemporaryDir dir;
    TExportOptions image;
    image.resolution = 10;
    const QString foreign = dir.filePath("theirs.bmp");
    ASSERT_TRUE(WriteAll(foreign, "their bytes"));
    // The file now belongs to an owner other than the one running the test, so it is another
    // user's file.
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    ASSERT_TRUE(QFile::link(foreign, dir.filePath("planted.bmp")));
    ScriptedExportUser user;
    // Exporting through the planted link is refused with code 1, the same way as an unwritable
    // name.
    EXPECT_EQ(SavePageBMP(fixture.pages(), dir.filePath("planted.bmp"), 0, image, user), 1);
    EXPECT_EQ(user.ui.Texts(), QStringList {"Unable to write " + dir.filePath("planted.bmp")});
    EXPECT_EQ(ReadAll(foreign), "their bytes");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(foreign).constData(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);

    const QString own = dir.filePath("mine.bmp");
    ASSERT_TRUE(WriteAll(own, "old"));
    ASSERT_TRUE(QFile::link(own, dir.filePath("to-mine.bmp")));
    ScriptedExportUser owner;
    EXPECT_EQ(SavePageBMP(fixture.pages(), dir.filePath("to-mine.bmp"), 0, image, owner), 0);
    // "BM" is the BMP signature, so the target of the user's own link was rewritten.
    EXPECT_TRUE(ReadAll(own).startsWith("BM"));
    // The link itself is kept, not replaced by a regular file.
    EXPECT_TRUE(QFileInfo(dir.filePath("to-mine.bmp")).isSymLink());
}

} // namespace
