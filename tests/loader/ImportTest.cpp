/*
 * Drives RKorvaDataLoader end to end: a script is assembled with AssembleCode, a data file written
 * by the fixture is read with LoadData, and the results are checked through the grid, scalar,
 * element and N tables and the per-value records. Each error case checks that the import returns
 * its code, keeps it in ErrorCode, reports nothing loaded and a scalar count of -2, and builds a
 * message from the code plus 1000 and the data line being read. LoaderProgress subclasses record
 * progress steps, visibility and thread counts, and can set CancelFlag during an import. The
 * concurrent tests use files at least kThreadedImportBytes long so that lines go through the
 * reader threads, and check that the results match reading one line at a time.
 */
#include "loader/LoaderProgress.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/TextFile.h"
#include "platform/UsableCores.h"
#include "tests/loader/ImportTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace korva {
namespace {

using testing::ImportFixture;

class Import : public ImportFixture { };

using testing::kXVariables;

TEST_F(Import, GridWithVariableRepeat)
{
    // Each data line holds x followed by one value per variable, so two lines give two points on
    // grid 0 and two variables numbered 1 and 2.
    auto loader = ImportOk(kXVariables, "0 1 2\n1 3 4\n");
    ASSERT_EQ(loader->Grids().Length(), 1);
    EXPECT_EQ(loader->Grids()[0].points.Length(), 2);
    EXPECT_EQ(loader->Grids()[0].points[0].value[1], 0.0);
    EXPECT_EQ(loader->Grids()[0].points[1].value[1], 1.0);
    ASSERT_EQ(loader->GetScalarCount(), 2);
    EXPECT_EQ(loader->ScalarTable()[0].number, 1);
    EXPECT_EQ(loader->ScalarTable()[1].number, 2);
    ASSERT_EQ(loader->GetTotalDataCount(), 4);
    // Values are stored point by point, each point's variables in order: x=0 gives 1 and 2, then
    // x=1 gives 3 and 4.
    const double expected[4][3] = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}}; // variable, point, value
    for (int i = 0; i < 4; ++i) {
        const SDataValue v = loader->ValueRecord(i);
        EXPECT_EQ(v.scalar, expected[i][0]);
        EXPECT_EQ(v.x, (SGridIndex {0, static_cast<int>(expected[i][1])}));
        EXPECT_EQ(v.value, expected[i][2]);
        // Axes the script never reads carry grid -1.
        EXPECT_EQ(v.t.grid, -1);
        EXPECT_EQ(v.y.grid, -1);
        EXPECT_EQ(v.element.grid, -1);
    }
    for (int s = 0; s < 2; ++s) {
        const SScalarTable& d = loader->ScalarTable()[s];
        EXPECT_EQ(d.parameters, 2);
        EXPECT_EQ(d.independentParameters, 2);
        EXPECT_EQ(d.parameterCount, 1);
        EXPECT_EQ(d.gridCount, 1);
        EXPECT_EQ(d.grids[0], 0);
        EXPECT_EQ(d.xGrid, 0);
        EXPECT_EQ(d.selectionKind, 0);
    }
    // A successful import leaves no error message.
    EXPECT_EQ(Message(*loader), "");
}

struct ErrorCase {
    const char* name;
    QStringList script;
    const char* data;
    int code;
    const char* dataLine;
    // Capacity limits the number of stored values. The capacity case lowers it to 1, so the value
    // on the second line fails with code 15.
    int64_t capacity = 100000;
};

// One case per import error code, and for each mended fault.
TEST_F(Import, EveryImportErrorCode)
{
    // Each case names the data line the message must quote, which is the line being read when the
    // fault arose. In the decreasing t case that is the second line, 0.
    const ErrorCase cases[] = {
        {"end of data for T", {"$1D", "repeat(grid(t)){t}:count(2)"}, "1\n", 2, "1"},
        {"no number for X", {"$1D", "repeat(grid(x)){x}:count(1)"}, "abc\n", 2, "abc"},
        {"nested t grids", {"$1D", "repeat(grid(t)){t repeat(grid1(t)){t}:count(1)}:count(1)"}, "1 2\n", 4, "1 2"},
        {"nested x grids", {"$1D", "repeat(grid(x)){x repeat(grid1(x)){x}:count(1)}:count(1)"}, "1 2\n", 5, "1 2"},
        {"nested y grids", {"$2D", "repeat(grid(y)){y repeat(grid1(x,y)){x}:count(1)}:count(1)"}, "1 2\n", 6, "1 2"},
        {"END text at end of data", {"$1D", "repeat(grid(x)){x}:end=('END')"}, "1 2\n", 7, "1 2"},
        {"V before any block", {"$1D", "v"}, "1\n", 8, "1"},
        {"V in a plain block", {"$1D", "{v}:count(2)"}, "1 2\n", 9, "1 2"},
        {"fourth vertex",
            {"$2D", "repeat(grid(x,y)){x,y}:count(3)", "repeat(element){polygon(grid):count(4)}:count(1)"},
            "0 0\n1 0\n0 1\n1 2 3 1\n", 11, "1 2 3 1"},
        {"grid never given its parameter", {"$1D", "repeat(grid(x)){skip}:count(1)"}, "5\n", 12, "5"},
        {"element grid without a vertex", {"$2D", "repeat(grid(x,y)){x,y}:count(1)", "repeat(element){}:count(1)"},
            "0 0\n", 12, "0 0"},
        {"X outside its grid", {"$1D", "x"}, "1\n", 13, "1"},
        {"variable repeat inside another", {"$1D", "repeat(grid(x)){x repeat(variable){repeat(variable){v}}}:count(1)"},
            "1 2\n", 14, "1 2"},
        {"beyond the capacity", {"$1D", "repeat(grid(x)){x,v}:count(2)"}, "0 1\n1 2\n", 15, "1 2", 1},
        {"vertex outside an element repeat", {"$2D", "repeat(grid(x,y)){x,y}:count(1)", "polygon(grid):count(1)"},
            "0 0 1\n", 16, "0 0 1"},
        {"element repeat inside an x repeat", {"$2D", "repeat(grid(x)){x repeat(element){}:count(1)}:count(1)"}, "1\n",
            17, "1"},
        {"vertex grid never read", {"$2D", "repeat(element){polygon(grid5):count(3)}:count(1)"}, "1 2 3\n", 17,
            "1 2 3"},
        {"vertex beyond its grid",
            {"$2D", "repeat(grid(x,y)){x,y}:count(3)", "repeat(element){polygon(grid):count(3)}:count(1)"},
            "0 0\n1 0\n0 1\n1 2 4\n", 17, "1 2 4"},
        {"vertex before the first point",
            {"$2D", "repeat(grid(x,y)){x,y}:count(3)", "repeat(element){polygon(grid):count(3):base(1)}:count(1)"},
            "0 0\n1 0\n0 1\n0 1 2\n", 17, "0 1 2"},
        {"later block over a grid that is not there",
            {"$2D",
                "repeat(grid(t)){t repeat(grid1(x)){x}:count(1) repeat(grid2(y)){y "
                "repeat(grid1){x}}:count(1)}:count(1)"},
            "0 1 2 3\n", 17, "0 1 2 3"},
        {"grid repeat inside an element repeat", {"$2D", "repeat(element){repeat(grid(x)){x}:count(1)}:count(1)"},
            "1\n", 18, "1"},
        {"element repeat inside an element repeat",
            {"$2D", "repeat(grid(x,y)){x,y}:count(3)", "repeat(element){repeat(element){polygon(grid):count(3)}}"},
            "0 0\n1 0\n0 1\n1 2 3\n", 18, "1 2 3"},
        {"two grids for one parameter", {"$1D", "repeat(grid1(x)){x,v1}:count(1)", "repeat(grid2(x)){x,v1}:count(1)"},
            "0 1 0 2\n", 19, "0 1 0 2"},
        {"V after the last block", {"$1D", "repeat(grid(x)){x}:count(1)", "v1"}, "0 5\n", 20, "0 5"},
        {"parameter structures that do not fit",
            {"$1D", "repeat(grid(x)){x,v1}:count(1)", "repeat(grid1(t)){t,v2}:count(1)"}, "0 1 0 2\n", 21, "0 1 0 2"},
        {"third grid under one point",
            {"$1D",
                "repeat(grid(t)){t repeat(grid1(x)){x}:count(1) repeat(grid2(x)){x}:count(1) "
                "repeat(grid3(x)){x}:count(1)}:count(1)"},
            "0 1 2 3\n", 22, "0 1 2 3"},
        {"variable count changes", kXVariables, "0 1 2\n1 3 4\n2 5\n", 23, "2 5"},
        {"decreasing x", {"$1D", "repeat(grid(x)){x}:count(2)"}, "1 0\n", 24, "1 0"},
        {"decreasing t", {"$1D", "repeat(grid(t)){t}:count(2)"}, "1\n0\n", 24, "0"},
        {"COUNT of an unread N", {"$1D", "repeat(grid(x)){x}:count(n1)"}, "1\n", 25, "1"},
        {"END=EOF iteration reading nothing", {"$1D", "repeat(grid(x)){}:end=eof"}, "1\n", kImportNoProgress, "1"},
        {"END=FEED iteration reading nothing", {"$1D", "repeat(grid(x)){x repeat(variable){}:end=feed}:count(1)"},
            "1 2 3\n", kImportNoProgress, "1 2 3"},
        {"NEXT iteration reading nothing", {"$1D", "repeat(grid(x)){}:next=('z')"}, "1\n", kImportNoProgress, "1"},
        {"END text iteration reading nothing", {"$1D", "{}:end=('z')"}, "1\n", kImportNoProgress, "1"},
    };
    std::set<int> raised;
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        int result = 0;
        // The arguments after the result are the encoding and the capacity handed to the loader.
        auto loader = RunImport(c.script, c.data, result, 5, c.capacity);
        EXPECT_EQ(result, c.code);
        EXPECT_EQ(loader->ErrorCode, c.code);
        EXPECT_EQ(loader->Loaded(), 0);
        // A failed import reports a scalar count of -2 and nothing loaded, whatever the code.
        EXPECT_EQ(loader->GetScalarCount(), -2);
        // The message shows the code plus 1000, so code 24 appears as 1024, followed by the quoted
        // data line.
        EXPECT_EQ(Message(*loader),
            QStringLiteral("Error during importing data (CODE:%1);\n").arg(c.code + 1000)
                + QString::fromUtf8(c.dataLine));
        raised.insert(c.code);
    }
    // The published list holds every code raised here, and each import error it lists is raised
    // here (not compiled, open failures, overlong lines and cancelling have their own tests).
    std::set<int> listed;
    // Each listed code must appear once and carry a meaning.
    for (const auto& entry : kAllImportErrors) {
        EXPECT_TRUE(listed.insert(ErrorNumber(entry.error)).second) << ErrorNumber(entry.error);
        EXPECT_NE(std::string(entry.meaning), "");
    }
    for (const int code : raised)
        EXPECT_TRUE(listed.count(code)) << code;
    // The four codes covered by other tests are taken out. After that the list and the raised set
    // must match exactly, so a code listed without a case here, or raised without being listed,
    // fails.
    for (const ImportError own : {ImportError::NotCompiled, ImportError::OpenFailed, ImportError::LineTooLong,
             ImportError::Cancelled})
        listed.erase(ErrorNumber(own));
    EXPECT_EQ(listed, raised);
}

TEST_F(Import, AcceptedOrders)
{
    // Equal values are accepted, and x may fall inside a coupled grid.
    ImportOk({"$1D", "repeat(grid(x)){x}:count(2)"}, "1 1\n");
    // In the coupled grid x drops from 1 to 0 without an error, and value[1], the point's x, keeps
    // that 0.
    auto coupled = ImportOk({"$2D", "repeat(grid(x,y)){x,y}:count(2)"}, "1 0\n0 1\n");
    EXPECT_EQ(coupled->Grids()[0].points[1].value[1], 0.0);
}

TEST_F(Import, FileThatCannotBeOpenedLeavesTheStore)
{
    auto loader = ImportOk(kXVariables, "0 1 2\n");
    // The missing file fails with code 3 before anything is cleared. The grid and the two values
    // of the previous import stay, and the message still quotes its last line, though Loaded() is
    // 0.
    EXPECT_EQ(loader->LoadData(dir_.filePath("missing.txt")), 3);
    EXPECT_EQ(loader->ErrorCode, 3);
    EXPECT_EQ(loader->Loaded(), 0);
    EXPECT_EQ(loader->Grids().Length(), 1);
    EXPECT_EQ(loader->StoredValueCount(), 2);
    EXPECT_EQ(Message(*loader), "Error during importing data (CODE:1003);\n0 1 2");

    // An encoding value of 7 also gives code 3, and a script that failed to assemble gives code 1.
    RKorvaDataLoader badEncoding(kXVariables, 7, 10, nullptr);
    ASSERT_EQ(badEncoding.AssembleCode(), 0);
    EXPECT_EQ(badEncoding.LoadData(WriteFile("1 2\n")), 3);

    RKorvaDataLoader notCompiled({"$1D", "x,"}, 5, 10, nullptr);
    EXPECT_NE(notCompiled.AssembleCode(), 0);
    EXPECT_EQ(notCompiled.LoadData(WriteFile("1 2\n")), 1);
}

TEST_F(Import, CapacityBelowOneIsRefused)
{
    // Capacity is checked at construction: zero or a negative value throws std::invalid_argument,
    // and 1 is the smallest accepted.
    EXPECT_THROW(RKorvaDataLoader({"$1D"}, 0, 0, nullptr), std::invalid_argument);
    EXPECT_THROW(RKorvaDataLoader({"$1D"}, 0, -5, nullptr), std::invalid_argument);
    RKorvaDataLoader one({"$1D", "x"}, 0, 1, nullptr);
    EXPECT_EQ(one.AssembleCode(), 0);
}

// Values keep their exact grid points and element whatever the layout: the store shares one
// address among the values read at one point and advances it along a repeat, and every
// change of pattern must start afresh.
TEST_F(Import, ValueRecordsKeepTheirAddressesInEveryLayout)
{
    // Writes an address as grid,point, or as - when its grid is negative.
    auto address = [](const SGridIndex& at) {
        return at.grid < 0 ? std::string("-") : std::to_string(at.grid) + "," + std::to_string(at.point);
    };
    struct Case {
        const char* name;
        QStringList script;
        const char* data;
        // One "variable t x y element value" per stored value, in storage order.
        std::vector<std::string> values;
    };
    // In the later-block case, repeat(grid) has no count and walks grid 0's two points again, so
    // v2's 3 and 4 land on 0,0 and 0,1. In the element case, the last two numbers on each polygon
    // line are its values, addressed by element only.
    const Case cases[] = {
        {"two values per point, then a grid with one",
            {"$1D", "repeat(grid(x)){x, v1, v2}:count(2)", "repeat(grid1(x)){x, v3}:count(2)"},
            "0 1 2\n1 3 4\n5 6\n7 8\n",
            {"0 - 0,0 - - 1", "1 - 0,0 - - 2", "0 - 0,1 - - 3", "1 - 0,1 - - 4", "2 - 1,0 - - 6", "2 - 1,1 - - 8"}},
        {"coupled grid: x and y advance together", {"$2D", "repeat(grid(x,y)){x, y, v1}:count(3)"},
            "0 0 1\n1 1 2\n2 0 3\n", {"0 - 0,0 0,0 - 1", "0 - 0,1 0,1 - 2", "0 - 0,2 0,2 - 3"}},
        {"nested grids with one value per inner point",
            {"$1D", "repeat(grid(t)){t, repeat(grid1(x)){x, v1}:count(2)}:count(2)"}, "0 0 1 1 2\n1 0 3 1 4\n",
            {"0 0,0 1,0 - - 1", "0 0,0 1,1 - - 2", "0 0,1 2,0 - - 3", "0 0,1 2,1 - - 4"}},
        {"a later block walks the grid again", {"$1D", "repeat(grid(x)){x, v1}:count(2)", "repeat(grid){v2}"},
            "0 1\n1 2\n3\n4\n", {"0 - 0,0 - - 1", "0 - 0,1 - - 2", "1 - 0,0 - - 3", "1 - 0,1 - - 4"}},
        {"values on elements",
            {"$2D", "repeat(grid(x,y)){x, y}:count(3)", "repeat(element){polygon(grid):count(3), v1, v2}:count(2)"},
            "0 0\n1 0\n0 1\n1 2 3 5 6\n1 3 2 7 8\n",
            {"0 - - - 0,0 5", "1 - - - 0,0 6", "0 - - - 0,1 7", "1 - - - 0,1 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader = ImportOk(c.script, c.data);
        ASSERT_EQ(loader->StoredValueCount(), static_cast<int64_t>(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i) {
            const SDataValue v = loader->ValueRecord(static_cast<int64_t>(i));
            std::ostringstream value;
            value << v.value;
            EXPECT_EQ(std::to_string(v.scalar) + " " + address(v.t) + " " + address(v.x) + " " + address(v.y) + " "
                    + address(v.element) + " " + value.str(),
                c.values[i])
                << "value " << i;
            // GetScalar reads the same storage order, so its index matches ValueRecord's.
            EXPECT_EQ(loader->GetScalar(static_cast<int>(i)), v.value);
        }
    }
}

TEST_F(Import, CapacityCostsNothingUntilUsed)
{
    int result = 0;
    auto loader = RunImport(kXVariables, "0 1 2\n", result, 5, 10000000);
    EXPECT_EQ(result, 0);
    // A capacity of ten million values costs at most one chunk of doubles plus a little overhead
    // while only two values are stored, so capacity alone does not allocate the whole store.
    EXPECT_LE(loader->StoreBytes(), DataValueArray::kChunkSize * static_cast<int64_t>(sizeof(double)) + 4096);
}

TEST_F(Import, PolygonsWithBaseAndLaterGrid)
{
    auto loader = ImportOk(
        {"$2D", "repeat(element){polygon(grid1):count(3):base(0)}:count(1)", "repeat(grid1(x,y)){x,y}:count(3)"},
        "0 1 2\n0 0\n1 0\n0 1\n");
    // The polygon block comes before grid1 is read. With base(0), the read vertices 0, 1 and 2 are
    // stored as 1 to 3.
    const SElementTable& table = loader->ElementTable()[0];
    EXPECT_EQ(table.vertexGrid, 1);
    ASSERT_EQ(table.polygons.Length(), 1);
    EXPECT_EQ(table.polygons[0].vertexCount, 3);
    EXPECT_EQ(table.polygons[0].vertices[0], 1);
    EXPECT_EQ(table.polygons[0].vertices[2], 3);
    EXPECT_EQ(loader->Grids()[0].mask, 16);
    EXPECT_EQ(loader->Grids()[0].assigned, 16);
}

TEST_F(Import, NestedGridsHangUnderTheirPoints)
{
    auto loader
        = ImportOk({"$1D", "repeat(grid(t)){t repeat(grid1(x)){x, v}:count(2)}:count(2)"}, "0 1 5 2 6\n1 3 7 4 8\n");
    // One t grid, plus one x grid under each of its two points, makes three grids. Each x grid's
    // parent is the t point it was read under.
    ASSERT_EQ(loader->Grids().Length(), 3);
    for (int p = 0; p < 2; ++p) {
        const RParam& point = loader->Grids()[0].points[p];
        EXPECT_EQ(point.childCount, 1);
        EXPECT_EQ(loader->Grids()[point.childGrids[0]].parent, (SGridIndex {0, p}));
    }
    // The variable's x grid is the one met last.
    EXPECT_EQ(loader->ScalarTable()[0].xGrid, 2);
    EXPECT_EQ(loader->ScalarTable()[0].tGrid, 0);
    EXPECT_EQ(loader->ScalarTable()[0].gridCount, 1);
    EXPECT_EQ(loader->ScalarTable()[0].selectionKind, 2);
}

TEST_F(Import, CountVariablesFromEndConditions)
{
    // end(n3)=feed counts the three x values on the first line into n3, and n4 reads 9 from the
    // next line. In the eof case, n3 is read first as 7 and keeps that value.
    auto feed = ImportOk({"$1D", "repeat(grid(x)){x}:end(n3)=feed", "n4"}, "1 2 3\n9\n");
    ASSERT_EQ(feed->NTable().Length(), 2);
    EXPECT_EQ(feed->NTable()[feed->FindN(3)].value, 3);
    EXPECT_EQ(feed->NTable()[feed->FindN(4)].value, 9);
    auto eof = ImportOk({"$1D", "n3", "repeat(grid(x)){x}:end(n3)=eof"}, "7\n1 2\n");
    EXPECT_EQ(eof->NTable()[eof->FindN(3)].value, 7);
    // N rounds to the nearest integer; a value beyond the int range holds no count.
    auto rounded = ImportOk({"$1D", "n1 n2", "repeat(grid(x)){x}:count(n1)"}, "2.5 -1.5\n1 2 3\n");
    // Halves go upward: 2.5 gives 3 and -1.5 gives -1, and count(n1) then reads three x values.
    EXPECT_EQ(rounded->NTable()[0].value, 3);
    EXPECT_EQ(rounded->NTable()[1].value, -1);
    int result = 0;
    // 1e12 cannot be held as an int count, so the import fails with code 2.
    RunImport({"$1D", "n1"}, "1e12\n", result);
    EXPECT_EQ(result, 2);
}

TEST_F(Import, NextLeavesItsTextForWhatFollows)
{
    // next(n1)=('end') stops x at the text end with n1 = 2 points. skip then takes that text, and
    // grid1 reads 5 and 6 until the end of the file.
    auto loader = ImportOk(
        {"$1D", "repeat(grid(x)){x}:next(n1)=('end')", "skip", "repeat(grid1(t)){t}:end=eof"}, "1 2 end 5\n6\n");
    EXPECT_EQ(loader->Grids()[0].points.Length(), 2);
    EXPECT_EQ(loader->NTable()[0].value, 2);
    EXPECT_EQ(loader->Grids()[1].points.Length(), 2);
}

// Records each progress position and visibility change, and sets CancelFlag on the loader once
// cancelAt is reached.
class CancelOnStep : public LoaderProgress {
public:
    // Holds a reference to a pointer because the loader takes the progress object at construction;
    // the test sets the pointer only afterwards.
    explicit CancelOnStep(RKorvaDataLoader*& loader)
        : loader_(loader)
    {
    }
    void SetRange(int, int) override { }
    void SetPosition(int position) override
    {
        positions.push_back(position);
        if (cancelAt >= 0 && position >= cancelAt)
            loader_->CancelFlag = true;
    }
    void SetVisible(bool visible) override { shown.push_back(visible); }

    std::vector<int> positions;
    std::vector<bool> shown;
    int cancelAt = -1;

private:
    RKorvaDataLoader*& loader_;
};

// Line i holds i and 2i, so x rises steadily.
QByteArray ManyLines(int count)
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += QByteArray::number(i) + " " + QByteArray::number(i * 2) + "\n";
    return data;
}

TEST_F(Import, ProgressMovesOneStepAtATimeAndIsHidden)
{
    RKorvaDataLoader* target = nullptr;
    CancelOnStep progress(target);
    RKorvaDataLoader loader(kXVariables, 5, 1000000, &progress);
    target = &loader;
    ASSERT_EQ(loader.AssembleCode(), 0);
    ASSERT_EQ(loader.LoadData(WriteFile(ManyLines(300000))), 0);
    ASSERT_GE(progress.positions.size(), 2u);
    // The first call sets 0, then each step moves exactly one: 0, 0, 1, 2 and so on, never past
    // 100.
    for (size_t i = 0; i < progress.positions.size(); ++i)
        EXPECT_EQ(progress.positions[i], i == 0 ? 0 : static_cast<int>(i - 1));
    EXPECT_LE(progress.positions.back(), 100);
    EXPECT_EQ(progress.shown, (std::vector<bool> {true, false}));

    // A file of size 0 takes no step.
    CancelOnStep empty(target);
    RKorvaDataLoader none({"$1D", "skip"}, 5, 10, &empty);
    ASSERT_EQ(none.AssembleCode(), 0);
    EXPECT_EQ(none.LoadData(WriteFile("", "empty.txt")), 0);
    // An empty file only gets the starting 0.
    EXPECT_EQ(empty.positions, (std::vector<int> {0}));
}

TEST_F(Import, CancelStopsBeforeTheNextInstruction)
{
    RKorvaDataLoader* target = nullptr;
    CancelOnStep progress(target);
    // Cancelling at step 3 stops the import with 99, well before all 200000 lines are stored.
    progress.cancelAt = 3;
    RKorvaDataLoader loader(kXVariables, 5, 1000000, &progress);
    target = &loader;
    ASSERT_EQ(loader.AssembleCode(), 0);
    EXPECT_EQ(loader.LoadData(WriteFile(ManyLines(200000))), 99);
    EXPECT_EQ(loader.Loaded(), 0);
    QString message;
    loader.GetLoaderErrorMsg(message);
    EXPECT_TRUE(message.startsWith("Error during importing data (CODE:1099);\n")) << message.toStdString();
    EXPECT_LT(loader.StoredValueCount(), 200000);

    RKorvaDataLoader before(kXVariables, 5, 10, nullptr);
    ASSERT_EQ(before.AssembleCode(), 0);
    // A flag already set when LoadData starts is honoured and not reset, so nothing is stored.
    before.CancelFlag = true;
    EXPECT_EQ(before.LoadData(WriteFile("1 2\n")), 99);
    EXPECT_EQ(before.StoredValueCount(), 0);
}

// The same file in every encoding; the label before each number needs the right decoding.
TEST_F(Import, EveryEncoding)
{
    // ignore drops the label before each x, which only matches if the bytes were decoded in the
    // right encoding.
    const QStringList script = {"$1D", "repeat(grid(x)){x, v}:end=eof:ignore=('温度=')"};
    const QString text = QString::fromUtf8("温度=1.5 2\n温度=2.5 3\n");
    const QStringList asciiScript = {"$1D", "repeat(grid(x)){x, v}:end=eof:ignore=('T=')"};
    const QByteArray ascii = "T=1.5 2\r\nT=2.5 3";
    QByteArray utf16le, utf16be;
    // The UTF-16 bytes are built from the string's code units, low byte first for little-endian
    // and high byte first for big-endian.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        utf16le += char(u & 0xFF);
        utf16le += char(u >> 8);
        utf16be += char(u >> 8);
        utf16be += char(u & 0xFF);
    }
    // The little-endian copies carry a two-byte prefix and the big-endian one has none. The Auto
    // cases must find the encoding from the bytes alone.
    const struct {
        const char* name;
        int encoding;
        const QStringList& script;
        QByteArray bytes;
    } cases[] = {
        {"ANSI", EncodingAnsi, asciiScript, ascii},
        {"ASCII", EncodingAscii, asciiScript, ascii},
        {"UTF-16LE", EncodingUnicode, script, QByteArray("\xFF\xFE", 2) + utf16le},
        {"UTF-16BE", EncodingBigEndianUnicode, script, utf16be},
        {"UTF-8", EncodingUtf8, script, "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-7", EncodingUtf7, script, "+bilepg=1.5 2\n+bilepg=2.5 3\n"},
        {"Auto UTF-8", EncodingAuto, script, text.toUtf8()},
        {"Auto UTF-16LE", EncodingAuto, script, QByteArray("\xFF\xFE", 2) + utf16le},
        {"Auto ASCII", EncodingAuto, asciiScript, ascii},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        auto loader = RunImport(c.script, c.bytes, result, c.encoding);
        ASSERT_EQ(result, 0) << Message(*loader).toStdString();
        ASSERT_EQ(loader->Grids()[0].points.Length(), 2);
        EXPECT_EQ(loader->Grids()[0].points[1].value[1], 2.5);
        EXPECT_EQ(loader->GetScalar(1), 3.0);
    }
    // "Auto" needs a first byte to look at.
    int result = 0;
    // An empty file gives Auto no byte to judge, so LoadData fails with 3.
    RunImport({"$1D", "skip"}, "", result, EncodingAuto);
    EXPECT_EQ(result, 3);
}

TEST_F(Import, ASecondImportStartsAfresh)
{
    RKorvaDataLoader loader(kXVariables, 5, 100, nullptr);
    ASSERT_EQ(loader.AssembleCode(), 0);
    ASSERT_EQ(loader.LoadData(WriteFile("0 1 2\n1 3 4\n")), 0);
    // The second file replaces the first import's store entirely: one point and one value, 6,
    // remain.
    ASSERT_EQ(loader.LoadData(WriteFile("5 6\n", "second.txt")), 0);
    EXPECT_EQ(loader.StoredValueCount(), 1);
    EXPECT_EQ(loader.GetScalarCount(), 1);
    EXPECT_EQ(loader.Grids()[0].points.Length(), 1);
    EXPECT_EQ(loader.GetScalar(0), 6.0);
}

} // namespace
} // namespace korva

namespace korva {
namespace {

class ImportConcurrent : public ImportFixture { };

// The line reader runs ahead on its own thread; an import that stops early must stop it, and one
// that runs to the end must see every line exactly once.
TEST_F(ImportConcurrent, LineReaderThreadFinishesOrStops)
{
    // 150000 lines of i and i modulo 7, large enough to start the reader threads.
    QByteArray data;
    for (int i = 0; i < 150000; ++i)
        data += QByteArray::number(i) + " " + QByteArray::number(i % 7) + "\n";
    ASSERT_GE(data.size(), kThreadedImportBytes) << "large enough for the reader threads";
    int fullResult = -1;
    auto full = RunImport(kXVariables, data, fullResult, 5, 1000000);
    ASSERT_EQ(fullResult, 0);
    EXPECT_EQ(full->GetTotalDataCount(), 150000);
    // DataLine keeps the last line read; 149999 modulo 7 is 3.
    EXPECT_EQ(full->DataLine, "149999 3");
    int result = 0;
    // The trailing t fails with 13 once the ten x values are read, near the start of the file, so
    // the import must stop while the reader still has most of the file ahead.
    auto early = RunImport({"$1D", "repeat(grid(x)){x}:count(10)", "t"}, data, result);
    EXPECT_EQ(result, 13);
    RKorvaDataLoader cancelled(kXVariables, 5, 1000000, nullptr);
    ASSERT_EQ(cancelled.AssembleCode(), 0);
    // The flag may be set before the import ends or after it, so either success or 99 is correct.
    std::thread other([&cancelled] { cancelled.CancelFlag = true; });
    const int code = cancelled.LoadData(WriteFile(data, "cancel.txt"));
    other.join();
    EXPECT_TRUE(code == 0 || code == 99);
}

// Lines are converted in batches by several workers; the interpreter must still see them in
// file order, and the first fault must name its own line, far into the file.
// A store of many address runs (a new x grid under every t point) is checked by helper
// threads, one variable each; they must come to what one pass over the values gives.
TEST_F(ImportConcurrent, EndChecksOfManyRunsOnHelperThreads)
{
    // Line i holds t = i, a single x = 0, v1 = i and v2 = 1, so each t point gets its own x grid.
    constexpr int kPoints = 60000;
    QByteArray data;
    for (int i = 0; i < kPoints; ++i)
        data += QByteArray::number(i) + " 0 " + QByteArray::number(i) + " 1\n";
    int result = -1;
    auto loader = RunImport(
        {"$1D", "repeat(grid(t)){t, repeat(grid1(x)){x, v1, v2}:count(1)}:end=eof"}, data, result, 5, 1000000);
    ASSERT_EQ(result, 0) << Message(*loader).toStdString();
    ASSERT_EQ(loader->GetScalarCount(), 2);
    for (int s = 0; s < 2; ++s) {
        SScalarTable d;
        ASSERT_EQ(loader->GetScalarInfo(s, &d), 0);
        EXPECT_EQ(d.parameters, 3);
        EXPECT_EQ(d.gridCount, 1);
        EXPECT_EQ(d.grids[0], 0);
        EXPECT_EQ(d.tGrid, 0);
        EXPECT_EQ(d.xGrid, kPoints); // the x grid met last
        EXPECT_EQ(d.selectionKind, 2);
    }
    // t grid 0 comes first and t point p owns x grid p + 1, so point 41234's x grid is 41235. v2
    // there is 1, and v1 at that point is 41234.
    EXPECT_EQ(loader->GetScalarByParameterIndex(1, {0, 41234}, {41235, 0}, {-1, -1}), 1.0);
    EXPECT_EQ(loader->GetScalarByParameterIndex(0, {0, 41234}, {-1, -1}, {-1, -1}), 41234.0);
}

// Lines are split apart on the converting threads: every kind of line end, and lines far longer
// than a batch, must give the values that one line at a time gives.
TEST_F(ImportConcurrent, LineEndsAndLongLinesAcrossBatches)
{
    const char* const ends[] = {"\n", "\r\n", "\r"};
    QByteArray data;
    int pairs = 0;
    // Pairs of x and x / 4 are laid out until there are 200000. Each line holds one pair, except
    // lines whose number modulo 5000 is 17, which hold 20000 each. Line ends cycle through line
    // feed, carriage return plus line feed, and carriage return. Quarters written with two
    // decimals are exact in binary, so the exact comparisons hold.
    for (int line = 0; pairs < 200000; ++line) {
        // The last line ends without a line end.
        if (line > 0)
            data += ends[line % 3];
        const int onLine = line % 5000 == 17 ? 20000 : 1;
        for (int k = 0; k < onLine; ++k, ++pairs)
            data += QByteArray::number(pairs) + " " + QByteArray::number(pairs * 0.25, 'f', 2)
                + (k + 1 < onLine ? " " : "");
    }
    ASSERT_GE(data.size(), kThreadedImportBytes) << "large enough for the reader threads";
    int result = -1;
    auto loader = RunImport({"$1D", "repeat(grid(x)){x, v1}:end=eof"}, data, result, 5, 1000000);
    ASSERT_EQ(result, 0) << Message(*loader).toStdString();
    ASSERT_EQ(loader->Grids()[0].points.Length(), pairs);
    ASSERT_EQ(loader->StoredValueCount(), pairs);
    for (int i = 0; i < pairs; ++i) {
        ASSERT_EQ(loader->Grids()[0].points[i].value[1], i);
        ASSERT_EQ(loader->GetScalar(i), i * 0.25);
    }
}

TEST_F(ImportConcurrent, LinesKeepFileOrderAcrossBatches)
{
    // A file read on the interpreter's thread and one large enough for the reader threads.
    for (const int kLines : {30000, 150000}) {
        SCOPED_TRACE(kLines);
        QByteArray data;
        for (int i = 0; i < kLines; ++i)
            data += QByteArray::number(i) + " " + QByteArray::number(i * 0.25, 'f', 2) + "\n";
        // The 30000-line file stays below the threshold and the 150000-line one passes it, so both
        // reading paths are covered.
        EXPECT_EQ(data.size() >= kThreadedImportBytes, kLines > 100000);
        int fullResult = -1;
        auto full = RunImport(kXVariables, data, fullResult, 5, 1000000);
        ASSERT_EQ(fullResult, 0);
        ASSERT_EQ(full->Grids()[0].points.Length(), kLines);
        ASSERT_EQ(full->StoredValueCount(), kLines);
        for (int i = 0; i < kLines; ++i) {
            ASSERT_EQ(full->Grids()[0].points[i].value[1], i);
            ASSERT_EQ(full->GetScalar(i), i * 0.25);
        }

        // Line kLines - 5000 gives x = 7 after a larger x and fails with 24. The message must
        // quote that line even when it lies far into a file read in batches.
        QByteArray faulty;
        for (int i = 0; i < kLines; ++i)
            faulty += QByteArray::number(i == kLines - 5000 ? 7 : i) + " 1\n";
        EXPECT_EQ(faulty.size() >= kThreadedImportBytes, kLines > 100000);
        int result = 0;
        auto loader = RunImport(kXVariables, faulty, result, 5, 1000000);
        EXPECT_EQ(result, 24);
        EXPECT_EQ(Message(*loader), "Error during importing data (CODE:1024);\n7 1");
    }
}

// The threads of this process.
int ProcessThreads() { return static_cast<int>(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// Counts the process's threads whenever the import moves its progress.
class ThreadCountingProgress : public LoaderProgress {
public:
    void SetRange(int, int) override { }
    // Keeps the peak count of /proc/self/task entries, one per thread on Linux, seen at any
    // progress step.
    void SetPosition(int) override { most = std::max(most, ProcessThreads()); }
    void SetVisible(bool) override { }
    int most = 0;
};

// Under an affinity mask (taskset, a container's cpuset) the import sizes its helper threads by
// the cores it may use: none on one core, where they would only take turns with the
// interpreter, and two converters beside it (and at most one chunk preparer) on two.
TEST_F(ImportConcurrent, HelperThreadsFollowTheCoresAllowed)
{
    // Collects the processors this process may run on, in order.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            processors.push_back(cpu);
    }
    constexpr int kLines = 150000;
    QByteArray data;
    for (int i = 0; i < kLines; ++i)
        data += QByteArray::number(i) + " " + QByteArray::number(i % 7) + "\n";
    ASSERT_GE(data.size(), kThreadedImportBytes) << "large enough for the reader threads";
    const QString path = WriteFile(data);
    const struct {
        size_t cores;
        int fewestHelpers;
        int mostHelpers;
    } cases[] = {{1, 0, 0}, {2, 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cores);
        // A control group's quota below the mask narrows it further.
        const unsigned quota = CgroupQuotaCores();
        // Cases that need more cores than the mask or the control group quota allows are skipped.
        // A quota of 0 is treated as no quota.
        if (processors.size() < c.cores || (quota != 0 && quota < c.cores))
            continue;
        int result = -1;
        int before = 0;
        ThreadCountingProgress progress;
        double sum = 0;
        // sched_setaffinity with 0 narrows only this thread. Threads the loader starts inside it
        // inherit the narrowed mask, and the test's own thread is left as it was.
        std::thread narrowed([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (size_t i = 0; i < c.cores; ++i)
                CPU_SET(processors[i], &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0)
                return;
            RKorvaDataLoader loader(kXVariables, 5, 1000000, &progress);
            if (loader.AssembleCode() != 0)
                return;
            // Counting after AssembleCode means only the threads LoadData starts show in
            // progress.most minus before.
            before = ProcessThreads();
            result = loader.LoadData(path);
            for (int64_t i = 0; i < loader.StoredValueCount(); ++i)
                sum += loader.GetScalar(static_cast<int>(i));
        });
        narrowed.join();
        ASSERT_EQ(result, 0);
        // The values are i modulo 7. Each full run of seven adds 21, and the last kLines % 7
        // values add 0 + 1 + and so on. For 150000 lines that is 21 * 21428 + 6 = 449994.
        EXPECT_EQ(sum, 3.0 * (kLines / 7 * 7) + (kLines % 7) * (kLines % 7 - 1) / 2.0);
        EXPECT_GE(progress.most - before, c.fewestHelpers);
        EXPECT_LE(progress.most - before, c.mostHelpers);
    }
}

} // namespace
} // namespace korva
