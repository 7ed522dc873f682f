// Tagged text files of frames over real imports, compared byte for byte with golden files in
// tests/data/textexport/. Set KORVA_UPDATE_GOLDEN=1 to rewrite the golden files.
#include "output/TextExport.h"
#include "plots/LoaderPageStore.h"
#include "tests/loader/ImportTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace korva {
namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TextExportGolden : public testing::ImportFixture {
protected:
    void Import(const QStringList& script, const QByteArray& data, const QStringList& names)
    {
        loader_ = ImportOk(script, data);
        graphStore_.emplace(*loader_);
        contourStore_.emplace(*loader_);
        names_ = names;
        source_.graphStore = &*graphStore_;
        source_.contourStore = &*contourStore_;
        source_.scalarName
            = [this](int v) { return v >= 0 && v < names_.size() ? names_[v] : QStringLiteral("V%1").arg(v + 1); };
    }

    // Writes the frame and compares the file with the golden one; returns the writer's result.
    int ExpectGolden(const RFrameSetting& frame, const QString& golden)
    {
        const QString path = dir_.filePath(golden);
        const int result = TextExportFrame(path, frame, source_);
        const QByteArray written = ReadAll(path);
        const QString goldenPath = QStringLiteral(KORVA_TEST_DATA_DIR "/textexport/") + golden;
        if (qEnvironmentVariableIsSet("KORVA_UPDATE_GOLDEN")) {
            QDir().mkpath(QStringLiteral(KORVA_TEST_DATA_DIR "/textexport"));
            QFile out(goldenPath);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(written);
        }
        EXPECT_EQ(written.toStdString(), ReadAll(goldenPath).toStdString()) << golden.toStdString();
        return result;
    }

    std::unique_ptr<RKorvaDataLoader> loader_;
    std::optional<TLoaderPageStore> graphStore_;
    std::optional<TLoaderContourStore<RKorvaDataLoader>> contourStore_;
    QStringList names_;
    TTextExportSource source_;
};

RSelection Select(double t, double x = -1, double y = -1)
{
    RSelection s;
    s.param.value[0] = t;
    s.param.value[1] = x;
    s.param.value[2] = y;
    return s;
}

SVaxisScalar Vertical(int variable, int fixed, std::initializer_list<RSelection> selections)
{
    SVaxisScalar v;
    v.variable = variable;
    v.selectionParameters = fixed;
    v.selectionCount = static_cast<int>(selections.size());
    v.selections.SetLength(v.selectionCount);
    int i = 0;
    for (const RSelection& s : selections)
        v.selections[i++] = s;
    return v;
}

// v = f(t, x): x at 1, 10 and 10.5, t at 0 and 1.5, two variables.
const QStringList kTX = {"$1D", "n1", "repeat(grid1(x)){x}:count(n1)", "repeat(grid(t)){", "t", "repeat(grid1){",
    "repeat(variable){v}:end=feed", "}", "}:end=eof"};
const QByteArray kTXData = "3\n1 10 10.5\n0\n1 2\n3 4\n5 6\n1.5\n7 8\n9 10\n11 12\n";

TEST_F(TextExportGolden, NormalFrame)
{
    Import(kTX, kTXData, {QStringLiteral("Température"), QStringLiteral("Flow")});
    RFrameSetting frame;
    frame.plotType = 0;
    SGraphSetting& g = frame.graph;
    g.factor = 2;
    g.offset = 1;
    g.rangeEnabled = 1;
    g.rangeMin = 0;
    g.rangeMax = 10;
    g.verticals.SetLength(4);
    // Along t, every point (t lies in the range).
    g.verticals[0] = Vertical(0, 0, {});
    // t fixed: along x, where 10 is in the range and 10.5 is not; factor and offset on y.
    g.verticals[1] = Vertical(1, 1, {Select(1.5)});
    g.verticals[1].factor = 10;
    g.verticals[1].offset = 0.5;
    // x fixed: along t, under "x= 1.00000E+00".
    g.verticals[2] = Vertical(0, 2, {Select(-1, 1)});
    // Two fixed, matching no point: an empty selection block.
    g.verticals[3] = Vertical(1, 3, {Select(1.5, -2)});
    EXPECT_EQ(ExpectGolden(frame, "normal.TXT"), kTextWritten);
}

TEST_F(TextExportGolden, ParametricFrame)
{
    Import(kTX, kTXData, {});
    RFrameSetting frame;
    frame.plotType = 1;
    SParamPlotSetting& p = frame.parametric;
    p.parameter = 0;
    p.curves.SetLength(2);
    // Each variable fixed at one x, running along t.
    p.curves[0].label = QStringLiteral(" spiral ");
    p.curves[0].horizontalVariable = 0;
    p.curves[0].horizontalSelection = Select(-1, 1);
    p.curves[0].verticalVariable = 1;
    p.curves[0].verticalSelection = Select(-1, 10);
    p.curves[0].verticalFactor = -1;
    p.curves[1].label = QStringLiteral("  ");
    p.curves[1].horizontalVariable = 1;
    p.curves[1].horizontalSelection = Select(-1, 10.5);
    p.curves[1].verticalVariable = 0;
    p.curves[1].verticalSelection = Select(-1, 10);
    EXPECT_EQ(ExpectGolden(frame, "parametric.TXT"), kTextWritten);

    // With a range on t only the first point of each curve stays.
    p.rangeEnabled = 1;
    p.rangeMin = 0;
    p.rangeMax = 1;
    EXPECT_EQ(ExpectGolden(frame, "parametric-range.TXT"), kTextWritten);
}

RFrameSetting ContourFrame(int variable, std::initializer_list<double> ts)
{
    RFrameSetting f;
    f.plotType = 2;
    SContourSetting& c = f.contour;
    c.variable = variable;
    c.selectionCount = static_cast<int>(ts.size());
    c.selections.SetLength(c.selectionCount);
    int i = 0;
    for (double t : ts)
        c.selections[i++] = Select(t);
    return f;
}

// v = f(t, x, y) on separate x (3 points) and y (2 points) grids.
const QStringList kTXY = {"$2D", "n1,n2", "repeat(grid1(x)){x}:count(n1)", "repeat(grid2(y)){y}:count(n2)",
    "repeat(grid(t)){", "t", "repeat(grid1){", "repeat(grid2){", "repeat(variable){v}:end=feed", "}", "}", "}:end=eof"};
const QByteArray kTXYData = "3 2\n0 1 2\n0 5\n0.25\n1 10\n2 20\n3 30\n4 40\n5 50\n6 60\n"
                            "1234567\n11 -1\n12 -2\n13 -3\n14 -4\n15 -5\n16 -6\n";

TEST_F(TextExportGolden, ContourOnSeparateGridsWithVectors)
{
    Import(kTXY, kTXYData, {QStringLiteral("P"), QStringLiteral("Q")});
    // Points x-major, t labels with six digits, factor and offset on contour values only,
    // aspect ratio on vector positions only.
    RFrameSetting frame = ContourFrame(0, {0.25, 1234567});
    frame.contour.factor = 2;
    frame.contour.offset = 1;
    frame.contour.aspectRatio = 2;
    frame.contour.vector = 1;
    frame.contour.vectorHorizontal = 0;
    frame.contour.vectorVertical = 1;
    EXPECT_EQ(ExpectGolden(frame, "contour-grid.TXT"), kTextWritten);

    // A t value the grid does not hold fails the frame, which leaves no file.
    RFrameSetting missing = ContourFrame(0, {0.25, 0.5});
    EXPECT_EQ(TextExportFrame(dir_.filePath("contour-grid-missing-t.TXT"), missing, source_), kTextFrameFailed);
    EXPECT_FALSE(QFile::exists(dir_.filePath("contour-grid-missing-t.TXT")));

    // Without selections no selection tag is written and nothing is read past the list: the
    // lookups go without a t value and take the first one.
    RFrameSetting none = ContourFrame(0, {});
    EXPECT_EQ(ExpectGolden(none, "contour-grid-no-selection.TXT"), kTextWritten);
}

TEST_F(TextExportGolden, ContourOnNestedGrids)
{
    // Each x point carries its own y grid.
    Import({"$2D", "repeat(grid1(x)){", "x, n1", "repeat(grid2(y)){y, repeat(variable){v}:end=feed}:count(n1)",
               "}:end=eof"},
        "0 2\n0 1\n1 2\n5 1\n7 3\n", {QStringLiteral("H")});
    EXPECT_EQ(ExpectGolden(ContourFrame(0, {}), "contour-nested.TXT"), kTextWritten);
}

// v = f(t, [x, y]) on a coupled grid of three points, with or without an element table.
const QByteArray kCoupledData = "3\n0 0\n1 0\n0 1\n0.0 1 2\n3 4\n5 6\n1.0 7 8\n9 10\n11 12\n";
const QByteArray kCoupledElementData = "3\n0 0\n1 0\n0 1\n1\n1 2 3\n0.0 1 2\n3 4\n5 6\n1.0 7 8\n9 10\n11 12\n";

TEST_F(TextExportGolden, ContourOnCoupledGrids)
{
    RFrameSetting frame = ContourFrame(0, {1.0});
    frame.contour.aspectRatio = 2;
    frame.contour.vector = 1;
    frame.contour.vectorHorizontal = 0;
    frame.contour.vectorVertical = 1;
    Import({"$2D", "n1", "repeat(grid1(x,y)){x,y}:count(n1)", "repeat(grid(t)){", "t", "repeat(grid1){",
               "repeat(variable){v}:end=feed", "}", "}:end=eof"},
        kCoupledData, {QStringLiteral("A"), QStringLiteral("B")});
    // Grid points keep their x; vector positions are stretched.
    EXPECT_EQ(ExpectGolden(frame, "contour-coupled.TXT"), kTextWritten);
    Import(
        {"$2D", "n1", "repeat(grid1(x,y)){x,y}:count(n1)", "n2", "repeat(element){", "polygon(grid1):count(3)",
            "}:count(n2)", "repeat(grid(t)){", "t", "repeat(grid1){", "repeat(variable){v}:end=feed", "}", "}:end=eof"},
        kCoupledElementData, {QStringLiteral("A"), QStringLiteral("B")});
    // A grid that element tables use is written at the aspect ratio.
    EXPECT_EQ(ExpectGolden(frame, "contour-coupled-elements.TXT"), kTextWritten);
}

// v = f(t, [x, y]) on two triangles, values per element.
const QStringList kElements
    = {"$2D", "n1", "repeat(grid1(x,y)){x,y}:count(n1)", "n2", "repeat(element){", "polygon(grid1):count(3)",
        "}:count(n2)", "repeat(grid(t)){", "t", "repeat(element){", "repeat(variable){v}:end=feed", "}", "}:end=eof"};
const QByteArray kElementData = "6\n0 0\n1 0\n1 1\n0 1\n2 0\n2 1\n2\n1 2 3\n2 5 6\n"
                                "0.5 1 1.5 0 1\n3 1 2 1\n";

TEST_F(TextExportGolden, ContourOnElementsWithAreaFilter)
{
    Import(kElements, kElementData,
        {QStringLiteral("S"), QStringLiteral("Area"), QStringLiteral("U"), QStringLiteral("W")});
    RFrameSetting frame = ContourFrame(0, {0.5});
    frame.contour.factor = 2;
    frame.contour.offset = 1;
    frame.contour.aspectRatio = 2;
    // Area 1.5 is outside [0, 1], 1 is inside: flags 0 and 1, both elements written.
    frame.contour.areaVariable = 1;
    frame.contour.areaMin = 0;
    frame.contour.areaMax = 1;
    frame.contour.vector = 1;
    frame.contour.vectorHorizontal = 2;
    frame.contour.vectorVertical = 3;
    EXPECT_EQ(ExpectGolden(frame, "contour-elements.TXT"), kTextWritten);
    // An area variable that is not on elements fails the layer, and so the frame.
    frame.contour.areaVariable = 7;
    EXPECT_EQ(TextExportFrame(dir_.filePath("contour-elements-bad-area.TXT"), frame, source_), kTextFrameFailed);
    EXPECT_FALSE(QFile::exists(dir_.filePath("contour-elements-bad-area.TXT")));
}

} // namespace
} // namespace korva
