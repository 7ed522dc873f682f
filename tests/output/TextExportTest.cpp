// The text writers against small in-memory stores: file names, labels, the cases real imports
// cannot produce (malformed element tables, lists of different lengths) and the editor start.
#include "output/TextExport.h"
#include "TextExportRig.h"
#include "platform/TextFile.h"
#include "support/FakeContourStore.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <map>

namespace korva {
namespace {

using test::Curve;
using test::ReadText;

// The frame number counts from 0 and the name from 1, so frame 9 gives "_Frame-10". Only the last
// suffix of the file name is dropped ("run.v2.Korva" becomes "run.v2"), and a dot in a folder name
// is not taken for one ("/home/u.d/run" keeps "run"). An empty document name leaves the bare
// "_Frame-1.TXT".
TEST(TextExportFileName, FollowsTheDocument)
{
    const struct {
        const char* document;
        int frame;
        const char* expected;
    } cases[] = {
        {"C:\\data\\run.Korva", 0, "C:\\data\\run_Frame-1.TXT"},
        {"C:\\data\\run.Korva", 2, "C:\\data\\run_Frame-3.TXT"},
        {"/home/u/run.v2.Korva", 9, "/home/u/run.v2_Frame-10.TXT"}, {"/home/u.d/run", 0, "/home/u.d/run_Frame-1.TXT"},
        {"", 0, "_Frame-1.TXT"}, // untitled: in the current folder
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextExportFileName(QString::fromUtf8(c.document), c.frame), QString::fromUtf8(c.expected))
            << c.document;
}

// The first argument is a set of bits: 1 for t, 2 for x, 4 for y. A single bit gives that name and
// its value with six significant digits. Several bits give a pair of the first two fixed values
// with four digits, so 7 gives (t, x). 16 gives the same pair as 6.
TEST(TextExportSelectionLabel, ByFixedParameters)
{
    RParam p;
    p.value[0] = 1.5;
    p.value[1] = -2;
    p.value[2] = 1234567;
    const struct {
        int fixed;
        const char* expected;
    } cases[] = {
        {1, "t= 1.50000E+00"}, {2, "x=-2.00000E+00"}, {4, "y= 1.23457E+06"}, {3, "( 1.500E+00,-2.000E+00)"},
        {7, "( 1.500E+00,-2.000E+00)"}, // the first two of t, x, y
        {6, "(-2.000E+00, 1.235E+06)"}, {16, "(-2.000E+00, 1.235E+06)"}, // an element's centre
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectionLabel(c.fixed, p), QString::fromUtf8(c.expected)) << c.fixed;
    // A positive value takes a space where the sign would go, so the label keeps one width for
    // both signs.
    p.value[1] = 1;
    EXPECT_EQ(SelectionLabel(2, p), "x= 1.00000E+00");
}

// Prepare runs before each test and points the source at the fake page store. It also gives V1 and
// V2 the same t grid and V3 another one.
class TextExportWriters : public ::testing::Test, protected test::TextExportRig {
protected:
    void SetUp() override { Prepare(); }
};

// The fake store gives variable v the points i = 0..n-1 with value i, and scalar v*100+i. So V1
// yields 0,1,2 and V2 yields 100,101. Only two pairs are written, and the horizontal value always
// comes first.
TEST_F(TextExportWriters, ParametricCurvesPairTheShorterList)
{
    pageStore.pointCount = {{0, 3}, {1, 2}};
    EXPECT_EQ(TextParametricPlot(Path("a.TXT"), Curve(0, 1), source), kTextWritten);
    EXPECT_EQ(ReadText(Path("a.TXT")), "<!-- Parametric -->\n<curve 1>\n  0,100\n  1,101\n</curve>\n");
    EXPECT_EQ(TextParametricPlot(Path("b.TXT"), Curve(1, 0), source), kTextWritten);
    EXPECT_EQ(ReadText(Path("b.TXT")), "<!-- Parametric -->\n<curve 1>\n  100,0\n  101,1\n</curve>\n");
}

TEST_F(TextExportWriters, ParametricFramesThatCannotBeWrittenLeaveNoNewFile)
{
    // Variable 2 sits on t grid 5 while variable 0 sits on grid 0, so the curve has no common
    // running grid.
    pageStore.pointCount = {{0, 3}, {2, 3}};
    // Different running grids: no file is made.
    const QString path = Path("grids.TXT");
    EXPECT_EQ(TextParametricPlot(path, Curve(0, 2), source), kTextFrameFailed);
    EXPECT_FALSE(QFile::exists(path));
    // A running parameter that is neither t nor x.
    SParamPlotSetting unset = Curve(0, 1);
    unset.parameter = -1;
    EXPECT_EQ(TextParametricPlot(Path("unset.TXT"), unset, source), kTextFrameFailed);
    EXPECT_FALSE(QFile::exists(Path("unset.TXT")));
}

// Each plot kind in turn (normal, parametric, contour) must report that it cannot write when the
// folder is missing. The parametric curve is set so that kind gets as far as opening the file.
TEST_F(TextExportWriters, AFileThatCannotBeCreatedIsReported)
{
    const QString path = Path("missing-folder/x.TXT");
    RFrameSetting frame;
    for (int kind : {0, 1, 2}) {
        frame.plotType = kind;
        frame.parametric = Curve(0, 1);
        EXPECT_EQ(TextExportFrame(path, frame, source), kTextCannotWrite) << kind;
    }
}

// Both Qt's default locale and the C numeric locale are switched to German, which writes a decimal
// comma. Both are restored before the checks so a failure cannot leak them into later tests. Point
// 1 with factor 0.5 must still read "0.5".
TEST_F(TextExportWriters, NumbersUseAPointUnderAnyLocale)
{
    pageStore.pointCount = {{0, 2}};
    RFrameSetting frame;
    frame.graph.verticals.SetLength(1);
    frame.graph.verticals[0].variable = 0;
    frame.graph.verticals[0].factor = 0.5;
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The string returned by setlocale may be overwritten by the next call, so it is copied first.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const int result = TextExportFrame(Path("n.TXT"), frame, source);
    std::setlocale(LC_NUMERIC, numeric.c_str());
    QLocale::setDefault(previous);
    EXPECT_EQ(result, kTextWritten);
    EXPECT_EQ(ReadText(Path("n.TXT")), "<!-- Normal -->\n<scalar V1>\n  0,0\n  1,0.5\n</scalar>\n");
}

// Contour queries over tables the test fills; a table may break any rule a real import keeps.

SPolygon Polygon(std::initializer_list<int> vertices)
{
    // Vertices are appended in order. Vertex numbers count from 1, which is why 0 counts as a
    // broken table below.
    SPolygon p;
    for (int v : vertices)
        p.vertices[p.vertexCount++] = v;
    return p;
}

class TextContourLayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.contourStore = &store;
        source.scalarName = [](int v) { return QStringLiteral("V%1").arg(v + 1); };
        // Variable 0: on the elements of table 0 (one quadrilateral, one triangle) over grid 0.
        const int grid = store.AddXYGrid(6, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}});
        store.tables.push_back({grid, {Polygon({1, 2, 3, 4}), Polygon({2, 5, 3})}});
        elements = store.AddVariable(1 | 2 | 4 | 16, 1 | 2 | 4 | 16);
        store.elementIndex[elements] = {0, {-1, -1}};
        store.values[elements] = {3, 4};
        frame.contour.variable = elements;
        frame.contour.selectionCount = 1;
        frame.contour.selections.SetLength(1);
        frame.contour.selections[0].param.value[0] = 2;
    }
    // The frame's file, or "<missing>".
    QString Write(int expected)
    {
        // The contour header is stripped, so expected strings hold only the layers. A frame that
        // left no file reads as "<missing>".
        const QString path = dir.filePath("c.TXT");
        EXPECT_EQ(TextContourFrame(path, frame.contour, source), expected);
        return ReadText(path).remove(QStringLiteral("<!-- Contour -->\n"));
    }

    QTemporaryDir dir;
    FakeContourStore store;
    TTextExportSource source;
    RFrameSetting frame;
    int elements = -1;
};

// Each element line is written as element index, area flag, value, then the first three vertices.
// Element 0 has area 1.0, inside [0, 1], so its flag is 1 and its value is 3, with vertices 1,2,3
// at (0,0),(1,0),(1,1). Element 1 has area 1.5, so its flag is 0 and its value is 4, with vertices
// 2,5,3 at (1,0),(2,0),(1,1).
TEST_F(TextContourLayers, ElementLinesWriteThreeVerticesAndTheAreaFlag)
{
    const int area = store.AddVariable(16, 16);
    store.elementIndex[area] = {0, {-1, -1}};
    store.values[area] = {1.0, 1.5};
    frame.contour.areaVariable = area;
    frame.contour.areaMin = 0;
    frame.contour.areaMax = 1;
    EXPECT_EQ(Write(kTextWritten),
        "<selection t=2>\n  <scalar_on_element V1>\n    0,1,3,0,0,1,0,1,1\n    1,0,4,1,0,2,0,1,1\n"
        "  </scalar_on_element>\n</selection>\n");
}

// Each case must fail the frame and leave no file.
TEST_F(TextContourLayers, BrokenTablesFailTheLayerCleanly)
{
    int area = -1;
    const struct {
        const char* what;
        std::function<void()> breakIt;
    } cases[] = {
        {"area table smaller than the contour table",
            [&] {
                store.values[area] = {1.0};
                frame.contour.areaVariable = area;
            }},
        {"vertex number past the grid", [&] { store.tables[0].polygons[1].vertices[1] = 6; }},
        {"vertex number 0", [&] { store.tables[0].polygons[0].vertices[0] = 0; }},
        {"fewer values than elements", [&] { store.values[elements] = {3}; }},
        {"no element table", [&] { store.tables[0].polygons.clear(); }},
        {"area variable not on elements",
            [&] {
                store.values[area] = {1.0, 1.0};
                store.variables[static_cast<size_t>(area)].parameters = 6;
                frame.contour.areaVariable = area;
            }},
        {"vector components of different kinds",
            [&] {
                frame.contour.vector = 1;
                frame.contour.vectorHorizontal = elements;
                frame.contour.vectorVertical = area;
            }},
    };
    // Every case starts from a fresh store and frame. The area variable has one value per element,
    // so only the case's own change can make the layer fail.
    for (const auto& c : cases) {
        store = FakeContourStore();
        frame = RFrameSetting();
        SetUp();
        area = store.AddVariable(16, 16);
        store.elementIndex[area] = {0, {-1, -1}};
        store.values[area] = {1.0, 1.0};
        c.breakIt();
        EXPECT_EQ(Write(kTextFrameFailed), "<missing>") << c.what;
    }
}

// A hundred and fifty tables share one coupled grid, and the output is still one line per grid
// point. Because element tables use this grid, x is stretched by the aspect ratio 3: point 1 at
// (1,0) is written as "1,3,0,2".
TEST_F(TextContourLayers, ManyElementTablesOnOneCoupledGrid)
{
    const int grid = store.AddXYGrid(6, {{0, 0}, {1, 0}, {0, 1}});
    std::vector<int> tables;
    for (int t = 0; t < 150; ++t) {
        store.tables.push_back({grid, {Polygon({1, 2, 3})}});
        tables.push_back(static_cast<int>(store.tables.size()) - 1);
    }
    const int v = store.AddVariable(6, 2);
    store.coupledIndex[v] = {grid, {-1, -1}, tables};
    store.values[v] = {1, 2, 3};
    frame.contour.variable = v;
    frame.contour.aspectRatio = 3;
    EXPECT_EQ(Write(kTextWritten), "<scalar_on_grid V2>\n  0,0,0,1\n  1,3,0,2\n  2,0,1,3\n</scalar_on_grid>\n");
}

// Vector points are written x-major over the x grid (0,1) and the y grid (0,5), with x stretched
// by 2. So point 2 at (1,0) is written at 2,0 and point 3 at (1,5) is written at 2,5.
TEST_F(TextContourLayers, EmptyBlocksAroundVectors)
{
    // A contour variable on t alone yields no contour points: its selection tags still frame
    // the layer, and an empty grid block precedes the vectors.
    const int tOnly = store.AddVariable(1, 1);
    const int x = store.AddXYGrid(2, {{0, 0}, {1, 0}});
    const int y = store.AddXYGrid(4, {{0, 0}, {0, 5}});
    const int u = store.AddVariable(6, 6);
    store.xyIndex[u] = {x, y, {-1, -1}};
    frame.contour.variable = tOnly;
    EXPECT_EQ(Write(kTextWritten), "<selection t=2>\n</selection>\n");
    frame.contour.vector = 1;
    frame.contour.vectorHorizontal = u;
    frame.contour.vectorVertical = u;
    frame.contour.aspectRatio = 2;
    EXPECT_EQ(Write(kTextWritten),
        "<selection t=2>\n  <scalar_on_grid V2>\n  </scalar_on_grid>\n  <vector V3,V3>\n"
        "    0,0,0,0,0\n    1,0,5,1,1\n    2,2,0,10,10\n    3,2,5,11,11\n  </vector>\n</selection>\n");
    // Vectors only (the contour switched off): the same blocks.
    frame.contour.drawContour = 0;
    frame.contour.variable = tOnly;
    EXPECT_EQ(Write(kTextWritten),
        "<selection t=2>\n  <scalar_on_grid V2>\n  </scalar_on_grid>\n  <vector V3,V3>\n"
        "    0,0,0,0,0\n    1,0,5,1,1\n    2,2,0,10,10\n    3,2,5,11,11\n  </vector>\n</selection>\n");
}

// The contour store of the fixture, without one time.
struct TimeLackingStore : FakeContourStore {
    // The default -1 matches none of the selections the tests use.
    double lacking = -1;
    int GetElementIndex(int v, const RParam* s, double tol, int& t, SGridIndex* pi) const override
    {
        // Reporting failure only for the chosen t leaves every other lookup to the fixture's
        // store.
        if (s != nullptr && s->value[0] == lacking)
            return 1;
        return FakeContourStore::GetElementIndex(v, s, tol, t, pi);
    }
};

// A frame whose middle page selects a time the data lacks: "error in frame-1" was reported and
// the frame's file written all the same, with the other two times only.
TEST_F(TextContourLayers, ATimeTheDataLacksFailsTheFrameAndWritesNoFile)
{
    frame.contour.selectionCount = 3;
    frame.contour.selections.SetLength(3);
    for (int s = 0; s < 3; ++s)
        frame.contour.selections[s].param.value[0] = s + 1;
    TimeLackingStore lacking;
    // Assigning through the base type copies the fixture's grids, tables and values into the
    // subclass.
    static_cast<FakeContourStore&>(lacking) = store;
    source.contourStore = &lacking;
    const struct {
        const char* name;
        double lacking;
        const char* earlier; // the file before the export, null for none
        int result;
        QString after;
    } cases[] = {
        {"no time lacking", -1, nullptr, kTextWritten, QStringLiteral("<selection t=1>")},
        {"the middle time lacking", 2, nullptr, kTextFrameFailed, QStringLiteral("<missing>")},
        {"the last time lacking", 3, nullptr, kTextFrameFailed, QStringLiteral("<missing>")},
        {"over an earlier export", 2, "earlier", kTextFrameFailed, QStringLiteral("earlier")},
    };
    // The file is removed before each case. In the last case an earlier file is created first, to
    // show that a failing frame leaves its contents as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.filePath("c.TXT"));
        if (c.earlier != nullptr) {
            QFile file(dir.filePath("c.TXT"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.earlier);
        }
        lacking.lacking = c.lacking;
        const QString after = Write(c.result);
        EXPECT_TRUE(after.startsWith(c.after)) << after.toStdString();
    }
    // Only c.TXT may remain in the folder, so no failing case may leave a temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"c.TXT"}) << "a temporary file was left";
}

// The level is passed by reference and must come back unchanged from both a failure and a success.
// Each level indents by two spaces, so level 3 starts lines with six spaces.
TEST_F(TextContourLayers, AFailingLayerWritesNothingAndKeepsTheLevel)
{
    TextFileWriter writer(dir.filePath("l.TXT"));
    ASSERT_TRUE(writer.Open());
    int level = 3;
    // Variable 99 is not in the store.
    frame.contour.variable = 99;
    EXPECT_EQ(TextContourVector(writer, frame.contour, 0, level, source), kTextFrameFailed);
    EXPECT_EQ(level, 3);
    frame.contour.variable = elements;
    EXPECT_EQ(TextContourVector(writer, frame.contour, 0, level, source), kTextWritten);
    EXPECT_EQ(level, 3);
    // The file is read only after Commit.
    ASSERT_TRUE(writer.Commit());
    EXPECT_TRUE(ReadText(dir.filePath("l.TXT")).startsWith("      <selection t=2>\n        <scalar_on_element V1>\n"));
}

// Each command is a program followed by its arguments, with the path always passed as one
// argument, so the spaces, semicolon and $( ) in it are never interpreted. The order is opener,
// then VISUAL, then EDITOR. "gvim -f" is split into words, and a quoted program path stays as one
// word. Identical VISUAL and EDITOR values give a single command, and blank values give none.
TEST(TextEditorCommands, ArgumentListsNeverAShellString)
{
    const QString path = QStringLiteral("/tmp/a b;rm -rf x/$(id)_Frame-1.TXT");
    using L = QList<QStringList>;
    EXPECT_EQ(TextEditorCommands(path, "/usr/bin/xdg-open", "", ""), (L {{"/usr/bin/xdg-open", path}}));
    EXPECT_EQ(TextEditorCommands(path, "", "gvim -f", "nano"), (L {{"gvim", "-f", path}, {"nano", path}}));
    EXPECT_EQ(TextEditorCommands(path, "/usr/bin/xdg-open", "\"/opt/my editor/ed\"", "\"/opt/my editor/ed\""),
        (L {{"/usr/bin/xdg-open", path}, {"/opt/my editor/ed", path}}));
    EXPECT_TRUE(TextEditorCommands(path, "", "", "  ").isEmpty());
}

} // namespace
} // namespace korva
