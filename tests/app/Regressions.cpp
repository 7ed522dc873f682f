// Documents, locks, settings and windows that once made the program go wrong, one test per fault,
// each named after its input.
#include "DialogTextFit.h"
#include "DocumentCommandsRig.h"
#include "DocumentFileTestSupport.h"
#include "LockTestSupport.h"
#include "MainWindowDocumentsRig.h"
#include "app/DocumentFile.h"
#include "app/RMutex.h"
#include "app/StartupSettings.h"
#include "dialogs/ui/TForm3.h"
#include "loader/ui/TForm7.h"
#include "loader/ui/RExtraMemo.h"
#include "output/ui/TForm19.h"
#include "platform/OutputTarget.h"
#include "platform/Registry.h"
#include "plots/PreferenceDefaults.h"
#include "support/ImportedExample.h"
#include "support/ModalDialogs.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"
#include "support/StickyFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using namespace korva;
using namespace korva::test;

namespace {

// A frame of kind 7 and $DATAFILEENCODING,9: the whole document was refused as "invalid Korva file".
TEST(Regression, DocumentWithAFrameOfKindSevenAndEncodingNine)
{
    const QStringList lines = Lines({"$KORVA,01000500", "$DATAFILE,./data.txt", "$DATAFILEENCODING,9", "$IMPORTFORMAT",
        "$END", "$SCALARINFO,0", "$FRAMESETTING,3", "7,\"From a newer program\",1", "2,C,1",
        "1,1,1,0,1.5,1,1,1,1,0,100,1,0,1", "1,0,1,0", "0,-1,-1,1,0", "-4,Negative,0"});
    KorvaDocument doc;
    ASSERT_EQ(ReadDocumentLines(lines, kDocPath, doc), kLoadOk);
    EXPECT_EQ(doc.DataFileEncoding, 9);
    ASSERT_EQ(doc.FrameSetting.Length(), 3);
    EXPECT_EQ(doc.FrameSetting[0].plotType, 7);
    EXPECT_EQ(doc.FrameSetting[0].title, "From a newer program");
    EXPECT_TRUE(doc.FrameSetting[0].plot);
    EXPECT_EQ(doc.FrameSetting[1].plotType, 2);
    EXPECT_EQ(doc.FrameSetting[1].contour.variable, 1);
    EXPECT_EQ(doc.FrameSetting[2].plotType, -4);
    EXPECT_EQ(Write(doc), lines);
}

// A FIFO and /dev/zero opened as documents: the open blocked, or one endless line filled the memory.
TEST(Regression, FifoAndDevZeroOpenedAsDocuments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KorvaDocument doc;
    // Special files cannot be opened, at once: a FIFO would block the open, an endless device
    // would never end its first line.
    const QString fifo = dir.filePath("fifo.Korva");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(loadfile(fifo, doc), kLoadCannotOpen);
    EXPECT_EQ(loadfile(QStringLiteral("/dev/zero"), doc), kLoadCannotOpen);
}

// A document with a 65 MB line: the reader had no bound on a line, so an endless one filled the memory.
TEST(Regression, SixtyFiveMegabyteDocumentLine)
{
    const QByteArray huge(65 * 1024 * 1024, 'x');
    for (const QByteArray& bytes : {"$KORVA,01000500\n$CREATOR\n" + huge + "\n$END\n", "$KORVA," + huge + "\n"}) {
        KorvaDocument doc;
        EXPECT_EQ(LoadBytes(bytes, doc), kLoadInvalid);
        EXPECT_TRUE(doc.Creator.isEmpty());
    }
}

// selectionParameters -2147483648 and other masks, kinds, counts out of range: the graph builder overflowed.
TEST(Regression, SelectionParametersOfMinus2147483648AndOtherOutOfRangeMasks)
{
    const char* const damaged[] = {
        // Masks with bits no parameter has, kinds and counts out of their range.
        "$SCALARINFO,1\n1,8,3,2,2,0,1,0,1,-1,-1,2,3",
        "$SCALARINFO,1\n1,3,-1,2,2,0,1,0,1,-1,-1,2,3",
        "$SCALARINFO,1\n1,3,3,5,2,0,1,0,1,-1,-1,2,3",
        "$SCALARINFO,1\n1,3,3,2,2,0,1,0,1,-1,-1,4,3",
        "$SCALARINFO,1\n1,3,3,2,2,0,1,0,1,-1,-1,2,32",
        "$FRAMESETTING,1\n0,T,1\n1,Time,0,1,3,0,0.2,0.1,5,0,1,0,1,0.0001,1E35,1\n"
        "0,0,2,0,-1,1,2,0.5,-2147483648,,0,1,3,0,0.2,0.1,5,0,1,0,0",
    };
    for (const char* tail : damaged)
        ExpectInvalidKeepingEarlierRecords(tail);
}

// Save As a FIFO, directly or through a symlink: the FIFO was replaced by a regular file.
TEST(Regression, SaveAsAFifoDirectlyOrThroughASymlink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KorvaDocument doc;
    const QString fifo = dir.filePath("fifo.Korva");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("link.Korva");
    ASSERT_TRUE(QFile::link(fifo, link));
    for (const QString& path : {fifo, link}) {
        EXPECT_EQ(savefile(doc, path), kSaveCannotCreate) << path.toStdString();
        struct stat status { };
        ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 2);
}

// Save As into a sticky folder open to all, onto a link another user planted there to a private
// file of the user: the private file became the document.
TEST(Regression, SaveAsOntoALinkPlantedInAStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link as another user needs root";
    StickyFolder sticky;
    ASSERT_TRUE(sticky.PlantAsOtherUser("planted.Korva"));
    QString refusal;
    EXPECT_EQ(savefile(KorvaDocument(), sticky.Shared("planted.Korva"), &refusal), kSaveCannotCreate);
    EXPECT_EQ(refusal, CannotWriteFileMessage(sticky.Shared("planted.Korva"), RefusalText(OutputTarget::PlantedLink)));
    EXPECT_TRUE(sticky.PrivateUnchanged());
    EXPECT_TRUE(QFileInfo(sticky.Shared("planted.Korva")).isSymLink());
}

// Save As "D/l/../x.Korva" with D/l a link to a/b: the name was cleaned as text to D/x.Korva,
// where the system, the shell and the tools reach D/a/x.Korva; the data file is stored relative
// to the folder the document is really in.
TEST(Regression, SaveAsWithDotDotAfterALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("a/b"));
    ASSERT_TRUE(QFile::link("a/b", dir.filePath("l")));
    QFile data(dir.filePath("a/data.txt"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.close();
    KorvaDocument doc;
    doc.DataFile = dir.filePath("a/data.txt");
    const QString cwd = QDir::currentPath();
    const int saved = savefile(doc, dir.filePath("l/../x.Korva"));
    QDir::setCurrent(cwd);
    EXPECT_EQ(saved, kSaveOk);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.Korva")));
    ASSERT_TRUE(QFile::exists(dir.filePath("a/x.Korva")));
    KorvaDocument loaded;
    EXPECT_EQ(loadfile(dir.filePath("a/x.Korva"), loaded), kLoadOk);
    QDir::setCurrent(cwd);
    EXPECT_EQ(QFileInfo(loaded.DataFile).canonicalFilePath(), QFileInfo(dir.filePath("a/data.txt")).canonicalFilePath());
}

// The held document through a symlink, a linked folder or under tr_TR: a second lock was granted.
TEST(Regression, SameDocumentThroughASymlinkOrUnderATurkishLocale)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto Path = [&dir](const char* name) { return dir.path() + u'/' + QString::fromUtf8(name); };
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

// A lock folder others can write (mode 0777): the document was refused as "already opened", the folder unnamed.
TEST(Regression, WorldWritableLockFolder)
{
    DocumentCommandsRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QString path = rig.WriteDocument("Run.Korva", rig.dataFile, "$1D");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(rig.dir.path()));
    const QString folder = rig.dir.path() + QStringLiteral("/korva-%1").arg(::geteuid());
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    rig.OpenThroughMenu(path);
    if (hadRuntime)
        qputenv("XDG_RUNTIME_DIR", runtime);
    if (hadTmp)
        qputenv("TMPDIR", tmp);
    else
        qunsetenv("TMPDIR");
    ASSERT_EQ(rig.ui.Texts().size(), 1);
    EXPECT_TRUE(rig.ui.Texts()[0].startsWith("Documents cannot be locked")) << rig.ui.Texts()[0].toStdString();
    EXPECT_TRUE(rig.ui.Texts()[0].contains(folder));
    EXPECT_TRUE(rig.window.calls.isEmpty());
    EXPECT_FALSE(rig.window.mutex.Holding());
}

// Opening a document whose data file is missing: the old document's pages stayed and could be exported.
TEST(Regression, OpeningADocumentWhoseDataFileIsMissing)
{
    MainWindowDocumentsRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QString first = rig.WriteDocument("First.Korva", rig.WriteData("data.txt", "0 1 2\n1 3 4\n"));
    struct Case {
        const char* name;
        QString document;
        bool dataLoaderOpens;
        bool dataLoaderAsksForPages;
    };
    const Case cases[] = {
        {"data file missing, data loader closed without importing",
            rig.WriteDocument("Gone.Korva", rig.Path("gone.txt")), true, false},
        {"data file missing, data loader asks for pages without data",
            rig.WriteDocument("GoneAsks.Korva", rig.Path("gone.txt")), true, true},
        {"import fails", rig.WriteDocument("Broken.Korva", rig.Path("data.txt"), {"$1D", "repeat(grid(x){x"}), false,
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKorvaMain main;
        main.FormShow(QSize(1920, 1080));
        rig.ui.AnswerFile(first);
        main.Open1->trigger();
        rig.WaitUntilIdle(main);
        main.RefreshMenuStates();
        ASSERT_EQ(main.PageList.size(), 1u);
        ASSERT_TRUE(main.Print1->isEnabled());
        ASSERT_TRUE(main.Export1->menuAction()->isEnabled());

        int opened = 0;
        main.DataLoaderDialog = [&] {
            ++opened;
            EXPECT_TRUE(main.PageList.empty());
            EXPECT_EQ(main.PageControl1->count(), 0);
            EXPECT_FALSE(main.Print1->isEnabled());
            EXPECT_FALSE(main.Export1->menuAction()->isEnabled());
            return c.dataLoaderAsksForPages;
        };
        rig.ui.ClearShown();
        rig.ui.AnswerFile(c.document);
        if (!c.dataLoaderOpens)
            rig.ui.Answer(TModalResult::OK); // the import's error
        main.Open1->trigger();
        rig.WaitUntilIdle(main);
        EXPECT_EQ(opened, c.dataLoaderOpens ? 1 : 0);
        EXPECT_FALSE(rig.ui.Texts().isEmpty());
        EXPECT_EQ(main.windowTitle(), TDocumentCommands::CaptionOf(c.document));
        EXPECT_TRUE(main.PageList.empty());
        EXPECT_EQ(main.PageControl1->count(), 0);
        for (QAction* action : {main.Print1, main.Export1->menuAction(), main.ExportText1, main.Copy1, main.SelectAll1})
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        // Also when the menu opens again.
        main.RefreshMenuStates();
        EXPECT_FALSE(main.Print1->isEnabled());
        EXPECT_FALSE(main.Export1->menuAction()->isEnabled());
    }
}

// A 1 MB face name in the settings: every page drawn with it took twenty times as long.
TEST(Regression, OneMegabyteFaceNameInTheSettings)
{
    ScopedConfigHome config;
    const QString huge(1024 * 1024, u'F');
    const QString emoji = QString(kMaxFontNameLength - 1, u'a') + QStringLiteral("\U0001F600");
    {
        Registry registry(false);
        EXPECT_TRUE(registry.OpenKey(QStringLiteral("Software\\Tamir\\Korva"), true));
        registry.WriteString("#001 Italic", "0");
        registry.WriteString("#001 Weight", "400");
        registry.WriteString("#001 FaceName", huge);
        registry.WriteString("#001 PSFont", emoji);
        registry.WriteString("#002 Italic", "0");
        registry.WriteString("#002 Weight", "700");
        registry.WriteString("#002 FaceName", "Tahoma");
        registry.WriteString("#002 PSFont", QString(kMaxFontNameLength, u'p'));
    }
    PlotTables tables;
    double lineWidth = 0;
    EXPECT_EQ(ReadPenFont(tables, lineWidth), "#003 Italic");
    EXPECT_EQ(tables.PlotFont[0].faceName, huge.left(kMaxFontNameLength));
    EXPECT_EQ(tables.PlotFont[0].psFont, QString(kMaxFontNameLength - 1, u'a'));
    EXPECT_EQ(tables.PlotFont[1].faceName, "Tahoma");
    EXPECT_EQ(tables.PlotFont[1].psFont, QString(kMaxFontNameLength, u'p'));
}

// "Select variable(s)", and Preference showing the bundled faces: the title and the face names were cut.
TEST(Regression, SelectVariablesTitleAndBundledFaceNamesInPreference)
{
    QTemporaryDir dir;
    ScopedEnvironmentVariable configHome {"XDG_CONFIG_HOME", dir.path().toLocal8Bit()};
    ScriptedUiServices ui;
    ImportedExample normal("normal.Korva");
    normal.host.selected
        = {SSelectedScalar {QStringLiteral("Temperature"), 0}, SSelectedScalar {QStringLiteral("Growth"), 1}};
    const auto modal = &ModalOpener;
    const FitCase cases[] = {
        {"Select variable(s)", modal([&] { ShowVariablePicker(nullptr, normal.host); })},
        {"Preference", modal([&] {
             // Face names of the bundled font families, as a user picks them.
             const char* faces[4] = {"DejaVu Sans Mono", "Liberation Serif", "IPAPMincho", "IPAGothic"};
             for (int k = 0; k < 4; ++k)
                 normal.host.tables.PlotFont[k].faceName = QString::fromLatin1(faces[k]);
             ShowPreferenceDialog(nullptr, normal.host);
         })},
    };
    for (const FitCase& c : cases)
        CheckFitCase(c);
}

} // namespace

// File > "Import Data ..." with a script that cannot read the data file (error 1002), "Close",
// then "Save As ...": the import had emptied the document's script, so the saved document's
// $IMPORTFORMAT block was empty and opening it gave "Error in format (CODE:1)".
TEST(Regression, DocumentSavedAfterAFailedImport)
{
    MainWindowDocumentsRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QString data = rig.WriteData("data.txt", "0 1 2\n1 3 4\n");
    const QString first = rig.WriteDocument("First.Korva", data);
    const QStringList failing = {"$1D", "repeat(grid(x)){x, v}:count(50)"};
    TKorvaMain main;
    main.FormShow(QSize(1920, 1080));
    rig.ui.AnswerFile(first);
    main.Open1->trigger();
    rig.WaitUntilIdle(main);
    ASSERT_EQ(main.PageList.size(), 1u);

    // The data loader dialog: the failing script, "Import", the error's message, "Close".
    QStringList dialogTexts;
    QTimer::singleShot(0, [&] {
        TForm7* form = ModalDialog<TForm7>();
        ASSERT_NE(form, nullptr);
        form->FormatEditor->SetText(failing.join("\r\n"));
        rig.ui.Answer(TModalResult::OK);
        form->Button1->click();
        WaitInEventLoop([&] { return !main.Busy() && TThread::Alive() == 0; });
        dialogTexts = rig.ui.Texts();
        form->Button2->click();
    });
    rig.ui.ClearShown();
    main.ImportData1->trigger();
    rig.WaitUntilIdle(main);
    ASSERT_EQ(dialogTexts.size(), 1);
    EXPECT_TRUE(dialogTexts[0].startsWith("Error during importing data (CODE:1002);")) << dialogTexts[0].toStdString();
    // The store is gone and the pages with it; the document keeps its script and data file.
    EXPECT_FALSE(main.DataLoader);
    EXPECT_TRUE(main.PageList.empty());
    EXPECT_EQ(main.Document.ImportFormat, kScript);
    EXPECT_EQ(main.Document.DataFile, data);

    // The next showing of the dialog offers the failed script again.
    QStringList offered;
    QTimer::singleShot(0, [&] {
        TForm7* form = ModalDialog<TForm7>();
        ASSERT_NE(form, nullptr);
        offered = form->FormatEditor->Lines();
        form->Button2->click();
    });
    main.ImportData1->trigger();
    rig.WaitUntilIdle(main);
    EXPECT_EQ(offered, failing);

    const QString saved = rig.Path("Saved.Korva");
    rig.ui.AnswerFile(saved);
    main.SaveAs1->trigger();
    ASSERT_EQ(main.DocumentFile, saved);

    // The saved document opens, imports its data and builds its page.
    main.New1->trigger();
    rig.ui.ClearShown();
    rig.ui.AnswerFile(saved);
    main.Open1->trigger();
    rig.WaitUntilIdle(main);
    EXPECT_TRUE(rig.ui.Texts().isEmpty()) << rig.ui.Texts().join('|').toStdString();
    EXPECT_TRUE(main.DataLoaded);
    EXPECT_EQ(main.PageList.size(), 1u);
    // A new document offers its own script, not the one that failed for the last.
    EXPECT_TRUE(main.FailedImportScript.isEmpty());
}

// examples/normal.Korva, File > "Import Data ..." of a file laid out otherwise, "Close", "Plot
// setting" in "Caution", then "Save As ...": the saved document had an empty $DATAFILE and
// opening it said "Data file is missing!". The document keeps the file, encoding and script
// its frames were made for, and the saved document opens with them and draws its frame.
TEST(Regression, DocumentSavedAfterPlotSettingInCaution)
{
    MainWindowDocumentsRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QString examples = QStringLiteral(KORVA_SOURCE_DIR "/examples/");
    const QString data = rig.Path("normal.txt");
    const QString document = rig.Path("normal.Korva");
    ASSERT_TRUE(QFile::copy(examples + "normal.txt", data));
    ASSERT_TRUE(QFile::copy(examples + "normal.Korva", document));
    const QString other = rig.WriteData("other.txt", "0 1 2\n1 3 4\n");
    TKorvaMain main;
    main.FormShow(QSize(1920, 1080));
    rig.ui.AnswerFile(document);
    main.Open1->trigger();
    rig.WaitUntilIdle(main);
    ASSERT_TRUE(main.DataLoaded);
    ASSERT_EQ(main.PageList.size(), 1u);
    const KorvaDocument opened = main.Document;

    // The other file, its script, "Import", "Close", and "Plot setting" in "Caution".
    bool cautionAsked = false;
    QTimer::singleShot(0, [&] {
        TForm7* form = ModalDialog<TForm7>();
        ASSERT_NE(form, nullptr);
        form->DataFileName = other;
        form->Encoding = 5;
        form->FormatEditor->SetText(kScript.join("\r\n"));
        form->Button1Click();
        WaitInEventLoop([&] { return !main.Busy() && TThread::Alive() == 0; });
        ASSERT_EQ(main.Document.DataFile, other); // imported
        QTimer::singleShot(0, [&] {
            TForm11* caution = ModalDialog<TForm11>();
            ASSERT_NE(caution, nullptr);
            cautionAsked = true;
            caution->RadioButton2->setChecked(true);
            caution->Button1->click();
        });
        form->Button2->click();
    });
    rig.ui.ClearShown();
    main.ImportData1->trigger();
    rig.WaitUntilIdle(main);
    ASSERT_TRUE(cautionAsked);
    EXPECT_TRUE(rig.ui.Texts().isEmpty()) << rig.ui.Texts().join('|').toStdString();
    EXPECT_FALSE(main.DataLoader);
    EXPECT_FALSE(main.DataLoaded);
    EXPECT_EQ(main.Document.DataFile, data);
    EXPECT_EQ(main.Document.DataFileEncoding, opened.DataFileEncoding);
    EXPECT_EQ(main.Document.ImportFormat, opened.ImportFormat);
    EXPECT_EQ(main.Document.FrameSetting.Length(), 1);
    EXPECT_EQ(main.Document.ScalarName, opened.ScalarName);
    EXPECT_EQ(main.Document.ScalarInfoCount, 3);

    const QString saved = rig.Path("Saved.Korva");
    rig.ui.AnswerFile(saved);
    main.SaveAs1->trigger();
    ASSERT_EQ(main.DocumentFile, saved);
    KorvaDocument written;
    ASSERT_EQ(loadfile(saved, written), kLoadOk);
    EXPECT_EQ(written.DataFile, data);

    // The data loader offers that file and script again, and "Import" draws the frame again.
    QString offeredFile;
    QStringList offeredScript;
    QTimer::singleShot(0, [&] {
        TForm7* form = ModalDialog<TForm7>();
        ASSERT_NE(form, nullptr);
        offeredFile = form->DataFileName;
        offeredScript = form->FormatEditor->Lines();
        form->Button1Click();
        WaitInEventLoop([&] { return !main.Busy() && TThread::Alive() == 0; });
        form->Button2->click();
    });
    main.ImportData1->trigger();
    rig.WaitUntilIdle(main);
    EXPECT_EQ(offeredFile, data);
    EXPECT_EQ(offeredScript, opened.ImportFormat);
    EXPECT_TRUE(main.DataLoaded);
    EXPECT_EQ(main.Document.FrameSetting.Length(), 1);
    EXPECT_EQ(main.PageList.size(), 1u);
    main.DocumentModified = false;

    // The saved document opens, imports its data and draws its frame (without its data file
    // the data loader would open).
    int loaderShown = 0;
    main.DataLoaderDialog = [&] {
        ++loaderShown;
        return false;
    };
    main.New1->trigger();
    rig.ui.ClearShown();
    rig.ui.AnswerFile(saved);
    main.Open1->trigger();
    rig.WaitUntilIdle(main);
    EXPECT_TRUE(rig.ui.Texts().isEmpty()) << rig.ui.Texts().join('|').toStdString();
    EXPECT_EQ(loaderShown, 0);
    EXPECT_TRUE(main.DataLoaded);
    EXPECT_EQ(main.PageList.size(), 1u);
}
