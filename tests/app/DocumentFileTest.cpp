/*
 * Checks the reader and writer of Korva documents. A reference document is read field by field and
 * written back line for line, and saved files round-trip byte for byte. Further tests cover older
 * versions, unknown records, damaged input, refused content, data-file paths and number texts.
 * Most tests work on lines in memory through ReadDocumentLines and Write, with kDocPath (a
 * document in /work/docs, as the expected paths show) as the folder that relative data paths count
 * from. loadfile and savefile add the file layer: the UTF-8 byte order mark, CRLF line ends, the
 * current folder and the temporary file.
 */
#include "DocumentFileTestSupport.h"
#include "app/DocumentFile.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"
#include "plots/FrameSettingFieldWalkers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>

#include <sys/stat.h>

using namespace korva;
using namespace korva::test;

namespace {

// A document as this program writes it, with every kind of frame and the number texts, quoting
// and empty items that matter.
const char* const kGolden[] = {
    "$KORVA,01000500",
    "$DATAFILE,./data.txt",
    "$DATAFILEENCODING,1",
    "$CREATOR",
    "Made by hand",
    "$END",
    "$IMPORTFORMAT",
    "HEADER 1",
    "V1 V2",
    "$END",
    "$SCALARNAME",
    "Temperature",
    "Pressure, kPa",
    "$END",
    "$SCALARINFO,2",
    "1,3,3,2,2,0,1,0,1,-1,-1,2,3",
    "2,17,17,2,2,0,2,0,-1,-1,2,1,16",
    "$FRAMESETTING,3",
    "0,\"Temperatures, daily\",1",
    "1,Time,0,1,3,0,0.2,0.1,5,0,1,0,1,0.0001,1E35,2",
    "0,0,2,0,-1,1,2,0.5,1,,0,1,3,0,0.2,0.1,5,0,1,0,2",
    "3,1,-999,-999,1,0.25,1,4,-1,-1,0.5,-1,-1,[undef]",
    "-999,-999,-999,-999,2,0.5,0,-1,-1,7,2.5,-1,-1,\"t = 2.5 s\"",
    "1,1,-999,-999,-999,-999,0,0.5,0,\"Pressure axis\",1,0,7,1.5,1,0.2,3,-3,2.5,-1.5E-5,0",
    "1,Orbit,0",
    "0,0,-1E35,1E35,x,0,1,3,0,0.2,0.1,5,0,y,0,1,3,0,0.2,0.1,5,0,1",
    "0,1,0,-999,-999,-999,2,0.5,0,-1,-1,3,1,-1,-1",
    "1,1000000,123456.789,-999,-999,-999,2,0.5,0,-1,-1,3,1,-1,-1",
    "4,2,3,5,1,0.75,\"A \"\"quoted\"\" curve\"",
    "2,Field,1",
    "1,1,1,0,1.5,1,1,1,1,0,100,1,2,1",
    "-999,-999,-999,2,0.5,0,-1,-1,0,0,-1,-1",
    "-999,-999,-999,2,0.5,1,5,-1,1,10,-1,-1",
    "1,1,0,3,-1,0,2.5",
    "1,2,3,0.5,1E35",
};

// The reference lines as a QStringList, the form ReadDocumentLines takes and Write returns.
QStringList GoldenLines()
{
    QStringList out;
    for (const char* line : kGolden)
        out.append(QString::fromUtf8(line));
    return out;
}

// File bytes as savefile is expected to write them: a UTF-8 byte order mark first, then each line
// followed by CRLF, the last line included.
QByteArray FileBytes(const QStringList& lines)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// Whole content of a file, or empty when it cannot be opened, so a missing file compares equal to
// an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(DocumentFile, GoldenDocumentReadsAndWritesBackIdentically)
{
    KorvaDocument doc;
    // kDocPath supplies the folder that ./data.txt resolves against, giving /work/docs/data.txt.
    ASSERT_EQ(ReadDocumentLines(GoldenLines(), kDocPath, doc), kLoadOk);

    EXPECT_EQ(doc.DataFile, "/work/docs/data.txt");
    EXPECT_EQ(doc.DataFileEncoding, 1);
    EXPECT_EQ(doc.Creator, QStringList {"Made by hand"});
    EXPECT_EQ(doc.ImportFormat, (QStringList {"HEADER 1", "V1 V2"}));
    EXPECT_EQ(doc.ScalarName, (QStringList {"Temperature", "Pressure, kPa"}));
    ASSERT_EQ(doc.ScalarInfoCount, 2);
    ASSERT_EQ(doc.ScalarInfo.size(), 2u);
    // These values come from the second $SCALARINFO line, and only some of its items are checked.
    EXPECT_EQ(doc.ScalarInfo[1].parameters, 17);
    EXPECT_EQ(doc.ScalarInfo[1].grids[1], 2);
    EXPECT_EQ(doc.ScalarInfo[1].elementTable, 2);
    EXPECT_EQ(doc.ScalarInfo[1].selectionMask, 16);
    ASSERT_EQ(doc.FrameSetting.Length(), 3);

    const RFrameSetting& normal = doc.FrameSetting[0];
    EXPECT_EQ(normal.title, "Temperatures, daily");
    EXPECT_TRUE(normal.plot);
    EXPECT_EQ(normal.graph.horizontalAxis.label, "Time");
    EXPECT_EQ(normal.graph.rangeEnabled, 1);
    // The range fields that end the normal frame line. Version 1000102 lines do not carry them, as
    // VersionGates shows.
    EXPECT_EQ(normal.graph.rangeMin, 0.0001);
    EXPECT_EQ(normal.graph.rangeMax, 1e35);
    ASSERT_EQ(normal.graph.verticals.Length(), 2);
    const SVaxisScalar& v0 = normal.graph.verticals[0];
    EXPECT_TRUE(v0.axis.label.isEmpty());
    ASSERT_EQ(v0.selectionCount, 2);
    ASSERT_EQ(v0.selections.Length(), 2);
    // [undef] is read as plain label text, the same label that a version-1000102 selection without
    // a label item gets.
    EXPECT_EQ(v0.selections[0].format.label, "[undef]");
    EXPECT_EQ(v0.selections[0].param.childCount, 1);
    EXPECT_EQ(v0.selections[0].param.childGrids[0], 4);
    EXPECT_EQ(v0.selections[1].param.index, 7);
    EXPECT_EQ(v0.selections[1].param.value[0], 2.5);
    // A quoted item keeps its commas, spaces and equals sign, and the surrounding quotes are
    // removed on reading.
    EXPECT_EQ(v0.selections[1].format.label, "t = 2.5 s");
    const SVaxisScalar& v1 = normal.graph.verticals[1];
    EXPECT_EQ(v1.axis.label, "Pressure axis");
    EXPECT_EQ(v1.axis.scale.exponent, -3);
    EXPECT_EQ(v1.offset, -1.5e-5);
    EXPECT_EQ(v1.selectionCount, 0);
    EXPECT_TRUE(v1.selections.Empty());

    const RFrameSetting& parametric = doc.FrameSetting[1];
    EXPECT_EQ(parametric.plotType, 1);
    EXPECT_FALSE(parametric.plot);
    ASSERT_EQ(parametric.parametric.curves.Length(), 1);
    const SParamCurve& curve = parametric.parametric.curves[0];
    EXPECT_EQ(curve.verticalFactor, 1e6);
    EXPECT_EQ(curve.verticalOffset, 123456.789);
    EXPECT_EQ(curve.verticalSelection.param.index, 3);
    // The vertical selection's marker interval is not stored in the file, so it keeps -999, while
    // the curve's own format reads 5.
    EXPECT_EQ(curve.verticalSelection.format.markerInterval, -999) << "not stored";
    EXPECT_EQ(curve.format.markerInterval, 5);
    // Doubled quotes inside a quoted item read back as one quote each.
    EXPECT_EQ(curve.label, "A \"quoted\" curve");
    EXPECT_EQ(parametric.parametric.verticalAxis.label, "y");

    const SContourSetting& contour = doc.FrameSetting[2].contour;
    EXPECT_EQ(contour.aspectRatio, 1.5);
    EXPECT_EQ(contour.paintMode, 1);
    EXPECT_EQ(contour.areaVariable, 1);
    EXPECT_EQ(contour.areaMax, 100);
    EXPECT_EQ(contour.areaScaleOnly, 1);
    EXPECT_EQ(contour.valueLabels, 1);
    ASSERT_EQ(contour.selectionCount, 2);
    EXPECT_EQ(contour.selections[1].param.value[0], 10);
    EXPECT_EQ(contour.autoLevels, 0);
    ASSERT_EQ(contour.levels.Length(), 3);
    EXPECT_EQ(contour.levels[2], 2.5);
    EXPECT_EQ(contour.vectorHorizontal, 2);
    EXPECT_EQ(contour.vectorMax, 1e35);

    // Writing the read document gives the reference lines exactly, so no item is lost, reordered
    // or reformatted.
    EXPECT_EQ(Write(doc), GoldenLines());
}

TEST(DocumentFile, SavedFileReadsBackAndSavesByteIdentical)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath("first.Korva");
    const QString second = dir.filePath("second.Korva");
    const QByteArray golden = FileBytes(GoldenLines());
    {
        QFile file(first);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(golden);
    }
    KorvaDocument doc;
    ASSERT_EQ(loadfile(first, doc), kLoadOk);
    // Here ./data.txt resolves against the folder of the file actually loaded, not against
    // kDocPath.
    EXPECT_EQ(doc.DataFile, QDir(dir.path()).filePath("data.txt"));
    // Compared with canonicalPath because the current path comes back with symbolic links
    // resolved.
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath()) << "the document's folder becomes current";
    ASSERT_EQ(savefile(doc, second), kSaveOk);
    QByteArray expected = golden;
    // The writer puts its own version on the first line as eight digits with leading zeros, so
    // only that line may differ from the reference bytes.
    expected.replace("$KORVA,01000500", QFormatC("$KORVA,%08d", DocumentWriterVersion()).toUtf8());
    EXPECT_EQ(ReadAll(second), expected);
    EXPECT_TRUE(ReadAll(second).startsWith("\xEF\xBB\xBF$KORVA,"));
    // The folder holds only the two documents, so a save leaves no extra file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left behind";
}

TEST(DocumentFile, ReaderAcceptsLineEndsAndByteOrderMark)
{
    // The same document three ways: CRLF with a byte order mark, bare LF without a final line end,
    // and bare CR. Each must read the same.
    const QByteArray variants[] = {
        "\xEF\xBB\xBF$KORVA,01000500\r\n$IMPORTFORMAT\r\nA\r\n$END\r\n",
        "$KORVA,01000500\n$IMPORTFORMAT\nA\n$END",
        "$KORVA,01000500\r$IMPORTFORMAT\rA\r$END\r",
    };
    for (const QByteArray& bytes : variants) {
        KorvaDocument doc;
        EXPECT_EQ(LoadBytes(bytes, doc), kLoadOk) << bytes.toStdString();
        EXPECT_EQ(doc.ImportFormat, QStringList {"A"});
    }
}

TEST(DocumentFile, VersionGates)
{
    KorvaDocument doc;
    // Version 1000102: normal and parametric block lines without the range fields.
    ASSERT_EQ(ReadDocumentLines(
                  Lines({"$KORVA,01000102", "$FRAMESETTING,2", "0,Old,1", "1,Time,0,1,3,0,0.2,0.1,5,0,2,0.5,1",
                      "0,0,2,0,-1,1,2,0.5,1,,0,1,3,0,0.2,0.1,5,0,1,0,1", "3,1,-999,-999,1,0.25,1,4,-1,-1,0.5,-1,-1",
                      "1,P,1", "1,x,0,1,3,0,0.2,0.1,5,0,y,0,1,3,0,0.2,0.1,5,0,0"}),
                  kDocPath, doc),
        kLoadOk);
    const SGraphSetting& g = doc.FrameSetting[0].graph;
    EXPECT_EQ(g.factor, 2);
    EXPECT_EQ(g.offset, 0.5);
    // The missing range fields read as range off, with the open bounds -1E35 and 1E35.
    EXPECT_EQ(g.rangeEnabled, 0);
    EXPECT_EQ(g.rangeMin, -1e35);
    EXPECT_EQ(g.rangeMax, 1e35);
    ASSERT_EQ(g.verticals.Length(), 1);
    EXPECT_EQ(g.verticals[0].selections[0].format.label, "[undef]");
    EXPECT_EQ(doc.FrameSetting[1].parametric.parameter, 1);
    EXPECT_EQ(doc.FrameSetting[1].parametric.rangeMin, -1e35);
    EXPECT_EQ(doc.FrameSetting[1].parametric.verticalAxis.label, "y");

    // Version 1000300: contour block of 13 items, no value labels; normal selections unlabelled.
    ASSERT_EQ(ReadDocumentLines(Lines({"$KORVA,01000300", "$FRAMESETTING,1", "2,C,1", "1,1,1,0,1.5,1,1,1,3,-5,5,1,1",
                                    "-999,-999,-999,2,0.5,0,-1,-1,0,0,-1,-1", "1,0,1,0", "0,-1,-1,1,0"}),
                  kDocPath, doc),
        kLoadOk);
    const SContourSetting& c = doc.FrameSetting[0].contour;
    EXPECT_EQ(c.areaVariable, 3);
    EXPECT_EQ(c.areaMin, -5);
    EXPECT_EQ(c.areaScaleOnly, 1);
    EXPECT_EQ(c.selectionCount, 1);
    EXPECT_EQ(c.valueLabels, 0);

    // Version 1000299: contour block of 9 items, the area filter off.
    ASSERT_EQ(ReadDocumentLines(Lines({"$KORVA,01000299", "$FRAMESETTING,1", "2,C,1", "1,1,1,0,1.5,1,1,1,0",
                                    "1,0,1,2,10,20", "0,-1,-1,1,0"}),
                  kDocPath, doc),
        kLoadOk);
    const SContourSetting& old = doc.FrameSetting[0].contour;
    EXPECT_EQ(old.areaVariable, -1);
    EXPECT_EQ(old.areaMin, -1e35);
    EXPECT_EQ(old.areaMax, 1e35);
    EXPECT_EQ(old.areaScaleOnly, 0);
    EXPECT_EQ(old.selectionCount, 0);
    ASSERT_EQ(old.levels.Length(), 2);
    EXPECT_EQ(old.levels[1], 20);

    // First line: keyword in any case, newest accepted version, newer refused.
    const struct {
        const char* first;
        int result;
    } firsts[] = {
        {"$korva,01000306", kLoadOk},
        {"$KORVA,01009999", kLoadOk},
        {"$KORVA,01010000", kLoadNewerVersion},
        {"$KORVA,99999999", kLoadNewerVersion},
        {"KORVA,01000306", kLoadNotDocument},
        {"", kLoadNotDocument},
        {"$KORVA", kLoadInvalid},
        {"$KORVA,1.5", kLoadInvalid},
    };
    // A header line alone is a whole document, so each first line decides the result by itself.
    // 01009999 is accepted and 01010000 refused as newer. A missing $ or an empty line is not a
    // document, while $KORVA with no version or a non-integer version is invalid.
    for (const auto& f : firsts)
        EXPECT_EQ(ReadDocumentLines(Lines({f.first}), kDocPath, doc), f.result) << f.first;
    // No lines at all count as not a document, like an empty first line.
    EXPECT_EQ(ReadDocumentLines(QStringList(), kDocPath, doc), kLoadNotDocument);

    // A writer whose own version is above the newest accepted writes documents the reader refuses.
    EXPECT_EQ(ReadDocumentLines(Write(KorvaDocument(), kDocPath, 99999999), kDocPath, doc), kLoadNewerVersion);
}

// A frame of each kind as it is first made, with one new element in each of its lists: a
// document saved with them opens with the same frames, field for field.
TEST(DocumentFile, NewFramesReadBackAsTheyWereMade)
{
    KorvaDocument doc;
    doc.FrameSetting.SetLength(kPlotKindCount);
    for (int i = 0; i < kPlotKindCount; ++i) {
        RFrameSetting& frame = doc.FrameSetting[i];
        frame.SetKind(kPlotKinds[static_cast<size_t>(i)]);
        frame.graph.verticals.SetLength(1);
        // The count and the array length are set together; a count with no array behind it is
        // refused on saving, as the refused cases show.
        frame.graph.verticals[0].selectionCount = 1;
        frame.graph.verticals[0].selections.SetLength(1);
        frame.parametric.curves.SetLength(1);
        frame.contour.selectionCount = 1;
        frame.contour.selections.SetLength(1);
    }
    KorvaDocument read;
    ASSERT_EQ(ReadDocumentLines(Write(doc), kDocPath, read), kLoadOk);
    ASSERT_EQ(read.FrameSetting.Length(), kPlotKindCount);
    for (int i = 0; i < kPlotKindCount; ++i) {
        // FrameFields collects each frame's fields into a snapshot, so the two frames are compared
        // field for field rather than by a chosen few.
        test::FieldSnapshot written;
        test::FieldSnapshot back;
        FrameFields(written, doc.FrameSetting[i]);
        FrameFields(back, read.FrameSetting[i]);
        EXPECT_EQ(back.fields, written.fields) << "frame " << i;
    }
}

TEST(DocumentFile, RecordsInAnyOrderAndUnknownRecords)
{
    KorvaDocument doc;
    // $FUTURE and $FUTUREBLOCK are unknown and skipped. The block runs to $end in lower case, so
    // the $DATAFILE,x inside it goes with it, and the later quoted $DATAFILE is kept. The empty
    // $IMPORTFORMAT block leaves the script empty.
    ASSERT_EQ(ReadDocumentLines(Lines({"$KORVA,01000500", "$FRAMESETTING,1", "2,C,1", "1,1,1,0,1.5,1,1,1,1,0,100,1,0,1",
                                    "1,0,1,0", "0,-1,-1,1,0", "$FUTURE,with,items", "$FUTUREBLOCK", "anything",
                                    "$DATAFILE,x", "$end", "$DATAFILE,\"my data.txt\"", "$IMPORTFORMAT", "$END"}),
                  kDocPath, doc),
        kLoadOk);
    EXPECT_EQ(doc.DataFile, "/work/docs/my data.txt") << "the skipped block's record is not read";
    EXPECT_EQ(doc.FrameSetting.Length(), 1);
    EXPECT_TRUE(doc.ImportFormat.isEmpty());
}

TEST(DocumentFile, NoFrameSettingsNoScalarRecords)
{
    KorvaDocument doc;
    doc.DataFile = "/work/docs/data.txt";
    doc.ImportFormat = QStringList {"HEADER"};
    // One scalar description is counted, but no frame exists. The expected lines carry no
    // $SCALARINFO, and no record for the empty creator and name lists, while $DATAFILEENCODING is
    // written even at 0.
    doc.ScalarInfoCount = 1;
    doc.ScalarInfo.resize(1);
    const QStringList lines = Write(doc);
    EXPECT_EQ(lines,
        Lines({"$KORVA,01000500", "$DATAFILE,./data.txt", "$DATAFILEENCODING,0", "$IMPORTFORMAT", "HEADER", "$END"}));
    KorvaDocument back;
    // Read back, the scalar count is 0 and its list empty, not the one description the document
    // held.
    ASSERT_EQ(ReadDocumentLines(lines, kDocPath, back), kLoadOk);
    EXPECT_EQ(back.FrameSetting.Length(), 0);
    EXPECT_EQ(back.ScalarInfoCount, 0);
    EXPECT_TRUE(back.ScalarInfo.empty());
}

TEST(DocumentFile, DataFilePaths)
{
    // Stored relative to /work/docs, climbing with ../ as far as needed. /work/docs2 is a sibling
    // despite the shared prefix, and an empty data file stays empty.
    const struct {
        const char* dataFile;
        const char* stored;
    } writes[] = {
        {"/work/docs/data.txt", "./data.txt"},
        {"/work/docs/sub/data.txt", "./sub/data.txt"},
        {"/work/data.txt", "../data.txt"},
        {"/other/place/data.txt", "../../other/place/data.txt"},
        {"/work/docs2/data.txt", "../docs2/data.txt"},
        {"D:\\data\\x.txt", "D:\\data\\x.txt"}, // another drive: stored unchanged
        {"", ""},
    };
    for (const auto& w : writes) {
        KorvaDocument doc;
        doc.DataFile = QString::fromUtf8(w.dataFile);
        EXPECT_EQ(Write(doc)[1], "$DATAFILE," + QString::fromUtf8(w.stored)) << w.dataFile;
    }
    // Written into a descriptor the process holds, the document has no folder to count from.
    for (const char* descriptor : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/2"}) {
        KorvaDocument doc;
        doc.DataFile = QStringLiteral("/work/docs/data.txt");
        EXPECT_EQ(Write(doc, QString::fromUtf8(descriptor))[1], "$DATAFILE,/work/docs/data.txt") << descriptor;
    }

    // Reading accepts backslashes and slashes mixed, with or without ./, resolves . and ..
    // segments, and stops .. at the root. Drive, rooted and UNC paths are kept as written.
    const struct {
        const char* stored;
        const char* dataFile;
    } reads[] = {
        {".\\data.txt", "/work/docs/data.txt"},
        {"./data.txt", "/work/docs/data.txt"},
        {"data.txt", "/work/docs/data.txt"},
        {"..\\raw\\data.txt", "/work/raw/data.txt"},
        {"../raw/./data.txt", "/work/raw/data.txt"},
        {".\\sub/deeper\\d.txt", "/work/docs/sub/deeper/d.txt"},
        {"../../../../x.txt", "/x.txt"},
        {"C:\\abs\\x.txt", "C:\\abs\\x.txt"},
        {"/abs/x.txt", "/abs/x.txt"},
        {"\\\\server\\share\\x.txt", "\\\\server\\share\\x.txt"},
    };
    for (const auto& r : reads) {
        KorvaDocument doc;
        // Each stored path is quoted, so any comma in it stays inside one item.
        const QString line = QString("$DATAFILE,\"%1\"").arg(QString::fromUtf8(r.stored));
        ASSERT_EQ(ReadDocumentLines(QStringList {"$KORVA,01000500", line}, kDocPath, doc), kLoadOk) << r.stored;
        EXPECT_EQ(doc.DataFile, QString::fromUtf8(r.dataFile)) << r.stored;
    }
}

TEST(DocumentFile, DamagedDocumentsAreInvalidAndKeepEarlierRecords)
{
    // Each damaged tail, some of several lines joined by \n, goes to
    // ExpectInvalidKeepingEarlierRecords. $FRAMESETTING,1000000 announces far more frames than
    // follow, and a normal line ending in -2 gives a negative vertical count.
    const char* const damaged[] = {
        "\n$IMPORTFORMAT\n$END", // an empty line outside a block
        "$DATAFILEENCODING,x", // not a number
        "$DATAFILE", // the path item missing
        "$IMPORTFORMAT", // block without $END
        "$SCALARINFO,-1",
        "$SCALARINFO,5", // more entries than lines
        "$FRAMESETTING,1000000", "$FRAMESETTING,1\n0,T,1\n1,Time,0,1,3,0,0.2,0.1,5,0,1,0,1,0.0001,1E35,-2",
        "$FRAMESETTING,1\n0,T,1\n1,Time,0,1,3,0,0.2,0.1,5,0,1,0,1,0.0001,1E35,1\n"
        "0,0,2,0,-1,1,2,0.5,1,,0,1,3,0,0.2,0.1,5,0,1,0,1\n3,1,-999,-999,1,0.25,3,4,-1,-1,0.5,-1,-1,x", // child count 3
        "$FRAMESETTING,1\n0,T,1\n1,Time,0,1,3,0,0.2,0.1,5,0,1,0,1,0.0001,inf,0", // not finite
        "$FRAMESETTING,1\n0,T,1\n1,Time,0,1,3,0,0.2,0.1,5,0,1,0,1,0.0001,1E400,0", // out of range
        "$FRAMESETTING,1\n2,C,1\n1,1,1,0,1.5,1,1,1,1,0,100,1,0,1\n1,0,1,3,1,2\n0,-1,-1,1,0", // 3 levels, 2 given
        "$FRAMESETTING,1\n2,C,1\n1,1,1,0,1.5,1,1,1,1,0,100,1,0,1\n1,0,1,0", // no vector line
        "$SCALARINFO,1\n1,3,3,2,4,0,1,2,3,0,1,-1,-1,2,3", // grid count 4
        "$SCALARINFO,1\n1,3,3,2,2,0,1,0,1,-1,-1,2", // an item missing
    };
    for (const char* tail : damaged)
        ExpectInvalidKeepingEarlierRecords(tail);
}

TEST(DocumentFile, ContentAFileCannotCarryIsRefusedAndTheOldFileKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("kept.Korva");
    KorvaDocument good;
    good.ImportFormat = QStringList {"HEADER"};
    // A good file at path whose bytes must survive every refused save below.
    ASSERT_EQ(savefile(good, path), kSaveOk);
    const QByteArray before = ReadAll(path);

    auto withScript = [](QStringList script) {
        KorvaDocument d;
        d.ImportFormat = script;
        return d;
    };
    auto withName = [](QString name) {
        KorvaDocument d;
        d.ScalarName = QStringList {"a", name};
        return d;
    };
    auto withFrame = [](auto change) {
        KorvaDocument d;
        d.FrameSetting.SetLength(1);
        change(d.FrameSetting[0]);
        return d;
    };
    // A value the reader would refuse is refused on writing too, so no saved document fails to open.
    auto withScalar = [](auto change) {
        KorvaDocument d;
        d.FrameSetting.SetLength(1);
        d.ScalarInfoCount = 1;
        change(d.ScalarInfo.emplace_back());
        return d;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Refused: a script or name line equal to $END in any letter case, NaN or infinite numbers, a
    // title with a line break, a contour count with no selections behind it, and scalar or
    // selection values the tests expect to fall outside what a document stores.
    const KorvaDocument refused[] = {
        withScript({"HEADER", "$END"}),
        withScript({"$end"}),
        withName("$End"),
        withFrame([&](RFrameSetting& f) { f.graph.factor = nan; }),
        withFrame([&](RFrameSetting& f) { f.graph.rangeMax = inf; }),
        withFrame([&](RFrameSetting& f) {
            f.plotType = 2;
            f.contour.levels.SetLength(1);
            f.contour.levels[0] = -inf;
        }),
        withFrame([&](RFrameSetting& f) { f.title = "two\nlines"; }),
        withFrame([&](RFrameSetting& f) {
            f.plotType = 2;
            f.contour.selectionCount = 2; // no array behind the count
        }),
        withScalar([](SScalarTable& t) { t.parameters = 8; }),
        withScalar([](SScalarTable& t) { t.selectionKind = 4; }),
        withScalar([](SScalarTable& t) { t.gridCount = -1; }),
        withFrame([](RFrameSetting& f) {
            f.graph.verticals.SetLength(1);
            f.graph.verticals[0].selectionParameters = 32;
        }),
    };
    for (const KorvaDocument& doc : refused) {
        QString message;
        // Each refusal carries a message and leaves the earlier file byte for byte.
        EXPECT_EQ(savefile(doc, path, &message), kSaveRefused);
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(ReadAll(path), before);
    }
    QString message;
    ASSERT_EQ(savefile(withScript({"HEADER", "$END"}), path, &message), kSaveRefused);
    EXPECT_TRUE(message.contains("format script")) << message.toStdString();
    EXPECT_TRUE(message.contains("Line 2")) << message.toStdString();
    // A parameter count of 5 is refused with a message naming the description, counted from 1, and
    // the value.
    ASSERT_EQ(savefile(withScalar([](SScalarTable& t) { t.parameterCount = 5; }), path, &message), kSaveRefused);
    EXPECT_EQ(message, "Variable description 1 holds 5 as its parameter count, which a document cannot store.");
    // A line that merely contains the keyword is fine.
    EXPECT_EQ(savefile(withScript({"$END "}), path), kSaveOk);
}

TEST(DocumentFile, FileErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    KorvaDocument doc;
    // A missing folder fails when the file is created and a missing file when it is opened, each
    // with its own code.
    EXPECT_EQ(savefile(doc, dir.filePath("missing/folder/x.Korva")), kSaveCannotCreate);
    EXPECT_EQ(loadfile(dir.filePath("absent.Korva"), doc), kLoadCannotOpen);
}

TEST(DocumentFile, NumberTextsRoundTrip)
{
    // Values that must keep their text: open bounds, small and large magnitudes, long mantissas.
    const double values[] = {1e35, -1e35, 0.0001, 1e-5, 1.5e15, 0.1 + 0.2, 1.0 / 3.0, -2.25, 1.7976931348623157e308,
        4.9e-324, 123456789012345.0};
    KorvaDocument doc;
    // A contour frame's level list carries the values, since it holds any count of numbers.
    doc.FrameSetting.SetLength(1);
    doc.FrameSetting[0].plotType = 2;
    doc.FrameSetting[0].contour.levels.SetLength(std::size(values));
    for (size_t i = 0; i < std::size(values); ++i)
        doc.FrameSetting[0].contour.levels[static_cast<long long>(i)] = values[i];
    const QStringList first = Write(doc);
    // Numbers are written with at most 15 significant digits and an upper-case E exponent, so
    // 0.1+0.2 becomes 0.3 and 1/3 becomes 0.333333333333333. 1E35 and 0.0001 keep their short
    // texts.
    EXPECT_TRUE(first.contains("1,0,1," + QString::number(std::size(values))
        + ",1E35,-1E35,0.0001,1E-5,1.5E15,0.3,0.333333333333333,-2.25,1.79769313486231E308,"
          "4.94065645841247E-324,123456789012345"))
        << first.join("\n").toStdString();
    KorvaDocument back;
    ASSERT_EQ(ReadDocumentLines(first, kDocPath, back), kLoadOk);
    // The values read from those texts write back the same texts, so a second save does not drift
    // even where the first one rounded.
    EXPECT_EQ(Write(back), first);
}
