// What the manual says of the command-line tools and of the data files' encodings, checked by
// running them: every console block prints what it shows and writes the files it shows, and
// the statements that no block can show hold as the manual words them.
#include "manual/ManualSource.h"

#include "loader/FormatBlocks.h"
#include "loader/RKorvaDataLoader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace korva;

namespace {

QString Tool(const QString& name) { return QStringLiteral(KORVA_TOOLS_DIR "/") + name; }

QProcessEnvironment ToolEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Leaks of a tool that ends are no matter of the manual.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList Lines(QString text)
{
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

TEST(ManualTools, EveryConsoleCommandPrintsAndWritesWhatItShows)
{
    QStringList errors;
    const std::vector<ManualConsole> consoles = ManualConsoles(errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_GE(consoles.size(), 4u);
    for (const ManualConsole& console : consoles) {
        SCOPED_TRACE(console.where.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const auto& [name, bytes] : console.files)
            ASSERT_TRUE(WriteFile(dir.filePath(name), bytes));
        // The examples that come with the source, as the chapters name them.
        ASSERT_TRUE(QFile::link(QStringLiteral(KORVA_SOURCE_DIR "/examples"), dir.filePath("examples")));
        QProcess tool;
        tool.setWorkingDirectory(dir.path());
        tool.setProcessEnvironment(ToolEnvironment());
        tool.start(Tool(console.arguments[0]), console.arguments.mid(1));
        // Slow under the sanitizers on a busy machine.
        ASSERT_TRUE(tool.waitForFinished(300000));
        const QString printed = QString::fromUtf8(tool.readAllStandardOutput());
        EXPECT_TRUE(ConsoleOutputMatches(Lines(console.expected), Lines(printed)))
            << "shown:\n" << console.expected.toStdString() << "\nprinted:\n" << printed.toStdString();
        for (const auto& [name, text] : console.writes) {
            QFile written(dir.filePath(name));
            ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_EQ(QString::fromUtf8(written.readAll()).toStdString(), (text + u'\n').toStdString()) << name.toStdString();
        }
    }
}

TEST(ManualTools, ConsoleOutputMatchesWithItsEllipses)
{
    const QStringList printed {"result 0", "message", "grid 0 a b", "value 0", "value 1"};
    struct Case {
        QStringList shown;
        bool matches;
    };
    const Case cases[] = {
        {printed, true},
        {{"result 0", "..."}, true},
        {{"result 0", "message", "grid 0 ...", "..."}, true},
        {{"...", "value 1"}, true},
        {{"result 0", "...", "grid 1 ...", "..."}, false},
        {{"result 0", "message"}, false},
        {{"result 0", "message", "grid 0 a b", "value 0", "value 1", "value 2"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConsoleOutputMatches(c.shown, printed), c.matches) << c.shown.join(u'|').toStdString();
}

// korva-render reports a failed import by the program's message alone, on its standard error,
// and its exit status; it prints no result line as korva-dump does.
TEST(ManualTools, RenderGivesTheImportMessageOnStandardErrorAndStatusOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile example(QStringLiteral(KORVA_SOURCE_DIR "/examples/normal.Korva"));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    QByteArray document = example.readAll();
    ASSERT_TRUE(document.contains("repeat(grid(t)){"));
    document.replace("repeat(grid(t)){", "repeat(grid(t)){ value");
    ASSERT_TRUE(WriteFile(dir.filePath("broken.Korva"), document));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVA_SOURCE_DIR "/examples/normal.txt"), dir.filePath("normal.txt")));
    QProcess tool;
    tool.setProcessEnvironment(ToolEnvironment());
    tool.start(Tool("korva-render"), {dir.filePath("broken.Korva"), dir.filePath("out")});
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_EQ(tool.readAllStandardOutput(), QByteArray());
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("korva-render: Error in format (CODE:17);\nkorva-render: repeat(grid(t)){ value")))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("result")));
}

// A contour document of one frame over the variable of the script, for the data file.
QByteArray ContourDocument(const QString& script, const QString& dataFile)
{
    return QStringLiteral("\uFEFF$KORVA,01000500\n$DATAFILE,./%1\n$DATAFILEENCODING,0\n$IMPORTFORMAT\n%2\n$END\n"
                          "$SCALARNAME\nValue\n$END\n$SCALARINFO,0\n$FRAMESETTING,1\n2,\"Frame\",1\n"
                          "1,0,1,0,1,1,0,1,-1,-1E35,1E35,0,0,0\n1,1,1,0\n0,-1,-1,1,0\n")
        .arg(dataFile, script)
        .toUtf8();
}

bool Painted(QRgb c) { return std::abs(qRed(c) - qGreen(c)) + std::abs(qGreen(c) - qBlue(c)) > 60; }

// The colour at the middle of the square drawing on the page: its left edge is the first
// column with a band, its top and bottom those of that column.
std::optional<QRgb> MiddleOfSquare(const QImage& page)
{
    for (int x = 0; x < page.width(); ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < page.height(); ++y) {
            if (Painted(page.pixel(x, y))) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        if (top >= 0 && bottom - top > 20)
            return page.pixel(x + (bottom - top) / 2, (top + bottom) / 2);
    }
    return std::nullopt;
}

// The manual's square with a square hole: as nodes alone the bands fill the hole, with its
// triangles as elements the hole stays empty.
TEST(ManualTools, AHoleIsPaintedOverFromNodesAndLeftEmptyFromElements)
{
    QStringList errors;
    QString elements;
    for (const ManualExample& example : ManualExamples(errors)) {
        if (example.dataName == u"frame.txt")
            elements = example.script;
    }
    ASSERT_TRUE(elements.contains(QStringLiteral("repeat(element)"))) << "no script for frame.txt in the manual";
    QByteArray data;
    for (const ManualBlock& block : ManualBlocks()) {
        if (block.kind == u"data" && block.name == u"frame.txt")
            data = ManualFileBytes(block);
    }
    const QString nodes = QStringLiteral("$2D\nn1\nrepeat(grid(x,y)){x, y, v1}:count(n1)");
    struct Case {
        const char* name;
        QString script;
        bool holePainted;
    };
    const Case cases[] = {{"nodes", nodes, true}, {"elements", elements, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(WriteFile(dir.filePath("frame.txt"), data));
        ASSERT_TRUE(WriteFile(dir.filePath("frame.Korva"), ContourDocument(c.script, QStringLiteral("frame.txt"))));
        QProcess tool;
        tool.setProcessEnvironment(ToolEnvironment());
        tool.start(Tool("korva-render"), {"--dpi", "40", dir.filePath("frame.Korva"), dir.filePath("out")});
        ASSERT_TRUE(tool.waitForFinished(120000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const QImage page(dir.filePath("out/page-1.png"));
        ASSERT_FALSE(page.isNull());
        const std::optional<QRgb> middle = MiddleOfSquare(page);
        ASSERT_TRUE(middle.has_value()) << "no bands on the page";
        EXPECT_EQ(Painted(*middle), c.holePainted) << std::hex << *middle;
        if (!c.holePainted) {
            EXPECT_EQ(*middle & 0xFFFFFF, 0xFFFFFFu);
        }
    }
}

// An import that runs out of memory is reported, not ended by the system: a data limit far
// below what the file needs. The sanitizers reserve memory of their own and cannot run under
// such a limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVA_SANITIZED 1
#endif
#endif

TEST(ManualTools, DumpSaysWhenMemoryRunsOut)
{
#ifdef KORVA_SANITIZED
    GTEST_SKIP() << "a memory limit does not suit the sanitizers";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray data;
    for (int i = 0; i < 450000; ++i)
        data += QByteArray::number(i) + ' ' + QByteArray::number(i) + ".5 " + QByteArray::number(i) + ".25\n";
    ASSERT_TRUE(WriteFile(dir.filePath("big.txt"), data));
    ASSERT_TRUE(WriteFile(dir.filePath("columns.fmt"), "$1D\nrepeat(grid(x)){x, v1, v2}:end=eof\n"));
    QProcess tool;
    tool.setProcessEnvironment(ToolEnvironment());
    tool.setChildProcessModifier([] {
        const rlimit limit {64 << 20, 64 << 20};
        setrlimit(RLIMIT_DATA, &limit);
    });
    tool.start(Tool("korva-dump"), {"--summary", dir.filePath("columns.fmt"), dir.filePath("big.txt")});
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 1);
    const QString said = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("not enough memory to import the data"))) << said.toStdString();
#endif
}

// What a data file's encoding does to its numbers, as chapter 3 tells it.
struct EncodingCase {
    const char* what;
    QByteArray bytes;
    QString script;
    int encoding;
    QString store; // as the manual's examples show it
};

QByteArray Utf16(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

TEST(ManualTools, EncodingsReadTheNumbersTheManualSays)
{
    const QString columns = QStringLiteral("$1D\nrepeat(grid(x)){x, v1}:end=eof");
    QByteArray asciiHead;
    for (int i = 0; i < 20; ++i)
        asciiHead += QByteArray("# comment line of the solver output, plain ASCII text, line ") + QByteArray::number(i) + '\n';
    ASSERT_GT(asciiHead.size(), 1024);
    const QByteArray umlauts = asciiHead + QStringLiteral("1 10\n2 20\nGröße\n3 30\n").toUtf8();
    const QString skipHead = QStringLiteral("$1D\n") + QStringLiteral("/ ").repeated(20)
        + QStringLiteral("\nrepeat(grid(x)){x, v1}:end=('Größe')");
    const QString japanese = QStringLiteral("温度の測定結果、センサー番号一、単位は摂氏度です。").repeated(12);
    const QString skipOne = QStringLiteral("$1D\n/\nrepeat(grid(x)){x, v1}:end=eof");
    const QString right = QStringLiteral("grid 0 GRID x: 10 30\nV1 (x): 20 40");
    const EncodingCase cases[] = {
        {"UTF-16 read as ANSI", Utf16("10 20\n30 40"), columns, 1, "grid 0 GRID x: 1 3\nV1 (x): 2 4"},
        {"UTF-16 without a mark, Auto", Utf16("10 20\n30 40"), columns, 0, right},
        {"UTF-16 with its mark, Auto", "\xFF\xFE" + Utf16("10 20\n30 40\n"), columns, 0, right},
        {"UTF-8 with its mark read as ANSI", "\xEF\xBB\xBF" "10 20\n30 40\n", columns, 1,
            QStringLiteral("Error during importing data (CODE:1002);\nï»¿10 20")},
        {"UTF-8, plain ASCII for its first kilobyte, Auto", umlauts, skipHead, 0,
            QStringLiteral("Error during importing data (CODE:1002);\nGrÃ¶ÃŸe")},
        {"the same chosen as UTF-8", umlauts, skipHead, 5, "grid 0 GRID x: 1 2\nV1 (x): 10 20"},
        {"UTF-16 without a mark that starts with Japanese text, Auto", Utf16("# " + japanese + "\n10 20\n30 40"),
            skipOne, 0, "grid 0 GRID x: 1 3\nV1 (x): 2 4"},
        {"the same chosen as Unicode", Utf16("# " + japanese + "\n10 20\n30 40"), skipOne, 3, right},
    };
    for (const EncodingCase& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("data.txt");
        ASSERT_TRUE(WriteFile(path, c.bytes));
        RKorvaDataLoader loader(SplitScriptLines(c.script), c.encoding, 10000000, nullptr);
        int result = loader.AssembleCode();
        ASSERT_EQ(result, 0) << c.what;
        result = loader.LoadData(path);
        EXPECT_EQ(StoreText(loader, result).toStdString(), c.store.toStdString()) << c.what;
    }
}

// The manual's ring (chapter 2): 216 nodes on six circles of radius 0.5 to 1, each with the value
// of its radius and a flow (-y, x) round the ring; a line per node: x, y, value, flow x, flow y.
QByteArray RingNodes()
{
    QByteArray bytes;
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 36; ++i) {
            const double r = 0.5 + 0.1 * k, a = 2 * M_PI * i / 36;
            const double x = r * std::cos(a), y = r * std::sin(a);
            for (const double v : {x, y, r, -y, x})
                bytes += QByteArray::number(v, 'g', 17) + ' ';
            bytes += '\n';
        }
    return bytes;
}

// A contour document over the ring's nodes whose frame draws their flow at the ratio.
QByteArray RingDocument(const QString& ratio)
{
    return QStringLiteral(
        "\uFEFF$KORVA,01000500\n$DATAFILE,./ring.txt\n$DATAFILEENCODING,0\n$IMPORTFORMAT\n$2D\n"
        "repeat(grid(x,y)){x, y, v1, v2, v3}:end=eof\n$END\n$SCALARNAME\nValue\nFlow x\nFlow y\n$END\n"
        "$SCALARINFO,0\n$FRAMESETTING,1\n2,\"Ring\",1\n1,0,1,0,1,1,0,1,-1,-1E35,1E35,0,0,0\n"
        "1,1,1,0\n1,1,2,%1,0\n")
        .arg(ratio)
        .toUtf8();
}

// The arrows a PostScript export draws whole, as (tail, tip): a line of two points, then the
// head's line of three whose middle point is that tip. An arrow cut at the frame's edge, the
// legend or the scales is not one of them.
std::vector<std::array<QPointF, 2>> WholeArrows(const QString& ps)
{
    static const QRegularExpression point(
        QStringLiteral("(-?[0-9.]+E[-+][0-9]+) u +(-?[0-9.]+E[-+][0-9]+) u (moveto|lineto)"));
    std::vector<std::vector<QPointF>> lines;
    for (const QString& row : ps.split(u'\n')) {
        const QRegularExpressionMatch m = point.match(row);
        if (!m.hasMatch())
            continue;
        const QPointF p(m.captured(1).toDouble(), m.captured(2).toDouble());
        if (m.captured(3) == u"moveto")
            lines.push_back({p});
        else if (!lines.empty())
            lines.back().push_back(p);
    }
    std::vector<std::array<QPointF, 2>> arrows;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].size() == 2 && lines[i + 1].size() == 3 && lines[i + 1][1] == lines[i][1]
            && lines[i][0] != lines[i][1])
            arrows.push_back({lines[i][0], lines[i][1]});
    return arrows;
}

// Chapter 4's advice on "Ratio" over scattered points, on the ring it shows. At "Ratio" 1 the
// cells across the hole make the arrows ten times the distance between the nodes, and many are
// cut short at the legend, the scales and the frame; at the value the manual advises the arrows
// are drawn whole, and the longest reach about to the next node on the outer circle.
TEST(ManualTools, TheRingsArrowsAtTheAdvisedRatio)
{
    const QString text = ManualLines().join(u'\n');
    const QRegularExpressionMatch advice
        = QRegularExpression(QStringLiteral("Start there with \"Ratio\" ([0-9.]+) ")).match(text);
    ASSERT_TRUE(advice.hasMatch()) << "no advice on \"Ratio\" in the manual";
    const QString advised = advice.captured(1);
    EXPECT_TRUE(
        text.contains(QStringLiteral("at \"Ratio\" 1 (left) and at \"Ratio\" %1 (right)](images/ring-vector-ratio.png)")
                          .arg(advised)))
        << "the ring's picture shows another value than the advice";
    // The ring, 2 across, fills the frame's height of 160 mm: its circles lie 8 mm apart, and the
    // nodes of the outer one 2 sin(5 degrees) x 80 mm.
    const double radial = 8.0, outer = 2 * std::sin(M_PI / 36) * 80;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteFile(dir.filePath("ring.txt"), RingNodes()));
    for (const QString& ratio : {QStringLiteral("1"), advised}) {
        SCOPED_TRACE(ratio.toStdString());
        ASSERT_TRUE(WriteFile(dir.filePath("ring.Korva"), RingDocument(ratio)));
        const QString out = dir.filePath("out-" + ratio);
        QProcess tool;
        tool.setProcessEnvironment(ToolEnvironment());
        tool.start(Tool("korva-render"), {"--export", "ps", dir.filePath("ring.Korva"), out});
        ASSERT_TRUE(tool.waitForFinished(120000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        QFile ps(out + "/ring.PS");
        ASSERT_TRUE(ps.open(QIODevice::ReadOnly));
        const std::vector<std::array<QPointF, 2>> arrows = WholeArrows(QString::fromLatin1(ps.readAll()));
        ASSERT_FALSE(arrows.empty());
        double longest = 0.0;
        for (const auto& a : arrows)
            longest = std::max(longest, std::hypot(a[1].x() - a[0].x(), a[1].y() - a[0].y()));
        if (ratio == u"1") {
            EXPECT_NEAR(longest / radial, 10.0, 1.0);
            EXPECT_LT(arrows.size(), 216u * 3 / 4);
        } else {
            // Only a barb of the few at the top of the ring, which touches the frame's top, is cut.
            EXPECT_GE(arrows.size(), 216u - 4);
            EXPECT_GT(longest, 0.5 * outer);
            EXPECT_LT(longest, 1.5 * outer);
        }
    }
}

} // namespace
