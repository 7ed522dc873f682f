/*
 * Imports built-in formats and small scripted stores, then checks the loader's query methods
 * against brute-force scans over ValueRecord in storage order. The tests cover result codes before
 * loading and for bad indices, which fields get written, the 1e-12 coordinate tolerance, block
 * visiting and its bound, the cost counter of selection queries, and identical answers from
 * concurrent readers. ExpectCollectorsMatchTheScans is the shared check: it builds selections from
 * each value's own coordinates and feeds them to every collector mode.
 */
#include "loader/FormatBlocks.h"
#include "loader/RKorvaDataLoader.h"
#include "tests/loader/CurveLayouts.h"
#include "tests/loader/ImportTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace korva {
namespace {

using testing::ImportFixture;

// One t value per line, followed by one value per variable up to the line feed, repeated until end
// of file.
const QStringList kTVariables = {"$1D", "repeat(grid(t)){t, repeat(variable){v}:end=feed}:end=eof"};

std::unique_ptr<RKorvaDataLoader> ImportBuiltin(int number)
{
    // number is 1-based: format 6 is formats.at(5), and its data file is builtin_06.txt, because
    // the number is zero-padded to two digits.
    const std::vector<FormatBlock> formats = BuiltinFormats();
    auto loader
        = std::make_unique<RKorvaDataLoader>(formats.at(static_cast<size_t>(number - 1)).lines, 0, 1000, nullptr);
    // Failures are recorded with EXPECT rather than ASSERT, so the loader is still returned and
    // the caller's checks go on.
    EXPECT_EQ(loader->AssembleCode(), 0);
    EXPECT_EQ(
        loader->LoadData(QStringLiteral(KORVA_TEST_DATA_DIR "/import/builtin_%1.txt").arg(number, 2, 10, QChar(u'0'))),
        0);
    return loader;
}

// The plain scans over all values, as reference for the indexed lookups.
double ReferenceByParameterIndex(const RKorvaDataLoader& l, int s, SGridIndex t, SGridIndex x, SGridIndex y)
{
    // A wanted index whose grid is below 0 matches any stored index.
    auto match = [](const SGridIndex& stored, const SGridIndex& wanted) {
        return wanted.grid < 0 || (stored.grid == wanted.grid && stored.point == wanted.point);
    };
    // The first match in storage order wins, and 0.0 comes back when nothing matches, which
    // GetScalarByParameterIndex must reproduce.
    for (int64_t i = 0; i < l.StoredValueCount(); ++i) {
        const SDataValue v = l.ValueRecord(i);
        if (v.scalar == s && match(v.t, t) && match(v.x, x) && match(v.y, y))
            return v.value;
    }
    return 0.0;
}

std::vector<double> ReferenceOnGrid(const RKorvaDataLoader& l, int s, int grid, SGridIndex t, bool element)
{
    std::vector<double> out;
    for (int64_t i = 0; i < l.StoredValueCount(); ++i) {
        const SDataValue v = l.ValueRecord(i);
        // For element values the compared grid is the element table's index in element.grid;
        // otherwise it is the x grid.
        if (v.scalar == s && (element ? v.element.grid : v.x.grid) == grid
            && (t.grid < 0 || (v.t.grid == t.grid && v.t.point == t.point)))
            out.push_back(v.value);
    }
    return out;
}

// Every stored value as one record, in storage order.
std::vector<SDataValue> Records(const RKorvaDataLoader& l)
{
    std::vector<SDataValue> records;
    for (int64_t i = 0; i < l.StoredValueCount(); ++i)
        records.push_back(l.ValueRecord(i));
    return records;
}

// What CollectSelectionScalar gives, by a plain scan over all values in storage order.
std::vector<RParam> ReferenceSelection(
    const RKorvaDataLoader& l, const std::vector<SDataValue>& records, int s, int mode, const RParam* selection)
{
    auto coordinate = [&](const SGridIndex& at, int p) {
        // An absent index reports -1.0, the same as the fields that collectors leave unset.
        return at.grid < 0 ? -1.0 : l.Grids()[at.grid].points.Coordinate(p, at.point);
    };
    std::vector<RParam> out;
    for (size_t i = 0; i < records.size(); ++i) {
        const SDataValue& v = records[i];
        if (v.scalar != s)
            continue;
        const SGridIndex at[3] = {v.t, v.x, v.y};
        RParam entry;
        // The entry's index is the value's position in storage, which GetScalar accepts.
        entry.index = static_cast<int>(i);
        if (!selection) {
            // Without a selection, modes 0 to 2 fill only that one coordinate; every other mode
            // leaves all three at RParam's defaults.
            if (mode >= 0 && mode <= 2)
                entry.value[mode] = coordinate(at[mode], mode);
        } else {
            bool on = true;
            for (int p = 0; p < 3; ++p) {
                // Mode bits 0 to 2 choose which coordinates must equal the selection within 1e-12;
                // higher bits are ignored, so 17 acts as 1 and 23 as 7. Mode 0 with a selection
                // matches every value of s.
                if ((mode & (1 << p)) != 0)
                    on = on && at[p].grid >= 0 && std::fabs(coordinate(at[p], p) - selection->value[p]) <= 1e-12;
            }
            if (!on)
                continue;
            for (int p = 0; p < 3; ++p)
                entry.value[p] = coordinate(at[p], p);
        }
        out.push_back(entry);
    }
    return out;
}

// The centre of the element a value lies on, as CollectSelectionScalarOnElement takes it.
bool ElementCentre(const RKorvaDataLoader& l, const SGridIndex& element, double& x, double& y)
{
    const SElementTable& table = l.ElementTable()[element.grid];
    const SPolygon& polygon = table.polygons[element.point];
    // A polygon without vertices has no centre, and its values never match a selection.
    if (polygon.vertexCount <= 0)
        return false;
    x = y = 0.0;
    for (int i = 0; i < polygon.vertexCount; ++i) {
        // Vertex numbers are 1-based, so 1 is subtracted. The triangle (0,0) (1,0) (0,1) averages
        // to (1/3, 1/3).
        x += l.Grids()[table.vertexGrid].points.Coordinate(1, polygon.vertices[i] - 1);
        y += l.Grids()[table.vertexGrid].points.Coordinate(2, polygon.vertices[i] - 1);
    }
    x /= polygon.vertexCount;
    y /= polygon.vertexCount;
    return true;
}

// What CollectSelectionScalarOnElement gives, by a plain scan; its result code in result.
std::vector<RParam> ReferenceOnElement(
    const RKorvaDataLoader& l, const std::vector<SDataValue>& records, int s, const RParam& selection, int& result)
{
    std::vector<RParam> out;
    result = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const SDataValue& v = records[i];
        if (v.scalar != s)
            continue;
        // The first value of s that lacks an element sets result 1 and ends the scan; entries
        // found before it stay in out.
        if (v.element.grid < 0) {
            result = 1;
            break;
        }
        double x = 0, y = 0;
        // Only x and y are compared with the centre; the value's t is copied into the entry but
        // not matched.
        if (!ElementCentre(l, v.element, x, y) || std::fabs(x - selection.value[1]) > 1e-12
            || std::fabs(y - selection.value[2]) > 1e-12)
            continue;
        RParam entry;
        entry.value[0] = v.t.grid < 0 ? -1.0 : l.Grids()[v.t.grid].points.Coordinate(0, v.t.point);
        entry.value[1] = x;
        entry.value[2] = y;
        entry.index = static_cast<int>(i);
        out.push_back(entry);
    }
    return out;
}

// Entries compared field by field, bit for bit.
std::string Differences(const std::vector<RParam>& expected, const DynamicArray<RParam>& got)
{
    // Counts are compared first so the loop can index expected for every entry of got.
    if (static_cast<int>(expected.size()) != got.Length())
        return "expected " + std::to_string(expected.size()) + " entries, got " + std::to_string(got.Length());
    for (int k = 0; k < got.Length(); ++k) {
        const RParam& e = expected[static_cast<size_t>(k)];
        const RParam& g = got[k];
        // memcmp compares the bits, so 0.0 against -0.0 counts as a difference. Collected entries
        // must also carry no children.
        const bool same = std::memcmp(e.value, g.value, sizeof e.value) == 0 && e.index == g.index && g.childCount == 0
            && g.childGrids[0] == -1 && g.childGrids[1] == -1;
        if (!same)
            return "entry " + std::to_string(k) + " differs: index " + std::to_string(g.index) + " instead of "
                + std::to_string(e.index);
    }
    return "";
}

// Every collector answer over a store against the plain scans: for each variable, without a
// selection, and with selections at each value's own point, near it (within and beyond the
// tolerance), at -1 and at random mixes of these, over every parameter set a caller may pass.
void ExpectCollectorsMatchTheScans(const RKorvaDataLoader& l)
{
    const std::vector<SDataValue> records = Records(l);
    // Fixed seed, so the random mixes are the same on every run.
    std::mt19937 random(7);
    for (int s = 0; s < l.GetScalarCount(); ++s) {
        SCOPED_TRACE("variable " + std::to_string(s));
        DynamicArray<RParam> got;
        for (int mode : {-1, 0, 1, 2, 3}) {
            l.CollectSelectionScalar(s, mode, nullptr, got);
            EXPECT_EQ(Differences(ReferenceSelection(l, records, s, mode, nullptr), got), "")
                << "no selection, mode " << mode;
        }
        // Each value's own point and its element's centre, and numbers near their coordinates.
        const int values = static_cast<int>(ReferenceSelection(l, records, s, 0, nullptr).size());
        std::vector<RParam> selections;
        std::vector<double> near[3];
        auto add = [&](const RParam& at) {
            selections.push_back(at);
            for (int p = 0; p < 3; ++p) {
                // Offsets of 0 and ±1e-13 fall inside the 1e-12 tolerance and 1e-11 falls outside
                // it, so each coordinate is tried both matching and missing.
                for (double d : {0.0, 1e-13, -1e-13, 1e-11})
                    near[p].push_back(at.value[p] + d);
            }
        };
        const RParam any;
        // any with mode 0 matches every value of s and reports all three of its coordinates.
        for (const RParam& q : ReferenceSelection(l, records, s, 0, &any)) {
            RParam at;
            std::copy(q.value, q.value + 3, at.value);
            add(at);
            const SGridIndex element = records[static_cast<size_t>(q.index)].element;
            // The element's centre replaces x and y, keeping the value's t, so the element
            // collector is also tried at real centres.
            if (element.grid >= 0 && ElementCentre(l, element, at.value[1], at.value[2]))
                add(at);
        }
        // -1 lets the mixes also pick a coordinate no value has.
        for (int p = 0; p < 3; ++p)
            near[p].push_back(-1.0);
        // One hundred mixes per variable, each coordinate drawn from any value's near list, so
        // many combine coordinates of different values.
        for (int k = 0; k < 100 && values > 0; ++k) {
            RParam mix;
            for (int p = 0; p < 3; ++p)
                mix.value[p] = near[p][random() % near[p].size()];
            selections.push_back(mix);
        }
        for (const RParam& selection : selections) {
            // Modes cover no bits, each subset of bits 0 to 2, and bit 4 added to 0, 1 and 7.
            for (int mode : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 23}) {
                l.CollectSelectionScalar(s, mode, &selection, got);
                const std::vector<RParam> expected = ReferenceSelection(l, records, s, mode, &selection);
                // ASSERT inside a void helper returns from the helper, so the first mismatch ends
                // the checks for this store.
                ASSERT_EQ(Differences(expected, got), "") << "mode " << mode << " at " << selection.value[0] << ", "
                                                          << selection.value[1] << ", " << selection.value[2];
                int bound = -1;
                // bound keeps the last value the visitor reported; if no block arrives it stays
                // -1, and it is checked only when matches exist: no fewer than the matches and no
                // more than the variable's value count.
                l.VisitSelectionScalar(s, mode, &selection, [&](const RParam*, int, int b) { bound = b; });
                if (!expected.empty()) {
                    EXPECT_GE(bound, static_cast<int>(expected.size()));
                    EXPECT_LE(bound, values);
                }
            }
            int result = -1;
            const std::vector<RParam> expected = ReferenceOnElement(l, records, s, selection, result);
            EXPECT_EQ(l.CollectSelectionScalarOnElement(s, &selection, got), result);
            ASSERT_EQ(Differences(expected, got), "")
                << "element at " << selection.value[1] << ", " << selection.value[2];
        }
    }
}

TEST(StoreQueries, NothingLoadedAnswersMinusTwo)
{
    // Neither AssembleCode nor LoadData has run, so every query must answer -2.
    RKorvaDataLoader loader({"$1D", "x"}, 0, 1, nullptr);
    SScalarTable d;
    int a = 0, b = 0, c = 0;
    SGridIndex at {};
    std::vector<RParam> points;
    std::vector<SPolygon> polygons;
    std::vector<int> tables;
    EXPECT_EQ(loader.GetScalarCount(), -2);
    EXPECT_EQ(loader.GetTotalDataCount(), -2);
    EXPECT_EQ(loader.GetScalarInfo(0, &d), -2);
    EXPECT_EQ(loader.GetGridInfo(0, a, b, c, &at), -2);
    EXPECT_EQ(loader.GetGridValues(0, points), -2);
    EXPECT_EQ(loader.GetElementInfo(0, a, b), -2);
    EXPECT_EQ(loader.GetElementValues(0, polygons), -2);
    EXPECT_EQ(loader.GetGridSelectionIndex(0, 1, a, b), -2);
    EXPECT_EQ(loader.GetElementIndex(0, nullptr, 1e-12, a, &at), -2);
    EXPECT_EQ(loader.GetCoupledXYIndex(0, nullptr, 1e-12, a, &at, b, tables), -2);
    EXPECT_EQ(loader.GetXYIndex(0, nullptr, 1e-12, a, b, &at), -2);
}

TEST(StoreQueries, DescriptionsAndGrids)
{
    auto loader = ImportBuiltin(6); // coupled grid with elements, values on the grid
    SScalarTable d;
    // A marker past gridCount shows that GetScalarInfo copies only gridCount entries.
    d.grids[1] = 77;
    // The store has one variable, so both -1 and 1 are out of range.
    EXPECT_EQ(loader->GetScalarInfo(-1, &d), -1);
    EXPECT_EQ(loader->GetScalarInfo(1, &d), -1);
    ASSERT_EQ(loader->GetScalarInfo(0, &d), 0);
    EXPECT_EQ(d.gridCount, 1);
    EXPECT_EQ(d.grids[1], 77); // entries beyond gridCount are not copied
    int mask = 0, count = 0, table = 0;
    SGridIndex parent {};
    // Grid 1 is the element grid: mask 16, no points, element table 0, and no parent.
    ASSERT_EQ(loader->GetGridInfo(1, mask, count, table, &parent), 0);
    EXPECT_EQ(mask, 16);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(table, 0);
    EXPECT_EQ(parent.grid, -1);
    // The vector holds one preset entry so the test shows what each call writes into it.
    std::vector<RParam> none(1);
    none[0].index = 5;
    EXPECT_EQ(loader->GetGridValues(1, none), 1);
    EXPECT_EQ(none[0].value[1], -1.0);
    // Grid 2 does not exist, and the vector must come back unchanged.
    EXPECT_EQ(loader->GetGridValues(2, none), -1);
    EXPECT_EQ(none.size(), 1u) << "a failed query leaves out as it was";
    int vertexGrid = 0, polygons = 0;
    ASSERT_EQ(loader->GetElementInfo(0, vertexGrid, polygons), 0);
    EXPECT_EQ(vertexGrid, 0);
    EXPECT_EQ(polygons, 2);
    std::vector<SPolygon> cells;
    ASSERT_EQ(loader->GetElementValues(0, cells), 0);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1].vertexCount, 3);
    // Vertices are reported 1-based, as stored.
    EXPECT_EQ(cells[1].vertices[1], 4);
    EXPECT_TRUE(loader->HasElement(0, table));
    EXPECT_EQ(table, 0);
    // HasElement sets table to -1 when the variable has no element table.
    EXPECT_FALSE(loader->HasElement(1, table));
    EXPECT_EQ(table, -1);

    auto x = ImportBuiltin(1);
    // The preset index 9 must survive: GetGridValues writes the coordinates and leaves index
    // alone, and an x-only grid gives -1.0 for t and y.
    std::vector<RParam> points(2);
    points[1].index = 9;
    ASSERT_EQ(x->GetGridValues(0, points), 0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].value[0], -1.0);
    EXPECT_EQ(points[1].value[1], 1.0);
    EXPECT_EQ(points[1].value[2], -1.0);
    EXPECT_EQ(points[1].index, 9);
}

TEST(StoreQueries, GridSelectionIndex)
{
    auto txy = ImportBuiltin(8);
    int g1 = 0, g2 = 0;
    // Format 8 answers 0 and names its t and y grids in g1 and g2.
    EXPECT_EQ(txy->GetGridSelectionIndex(0, 2, g1, g2), 0);
    EXPECT_EQ(g1, txy->ScalarTable()[0].tGrid);
    EXPECT_EQ(g2, txy->ScalarTable()[0].yGrid);
    auto x = ImportBuiltin(1);
    // The x-only format answers with its own codes, 1 and 2, for these two modes.
    EXPECT_EQ(x->GetGridSelectionIndex(0, 1, g1, g2), 1);
    EXPECT_EQ(x->GetGridSelectionIndex(0, 2, g1, g2), 2);
    auto tx = ImportBuiltin(3); // x grid read first, walked under every t point
    EXPECT_EQ(tx->GetGridSelectionIndex(0, 2, g1, g2), 0);
    EXPECT_EQ(g1, tx->ScalarTable()[0].tGrid);
    auto tElements = ImportBuiltin(11);
    EXPECT_EQ(tElements->GetGridSelectionIndex(0, 1, g1, g2), 0);
    EXPECT_EQ(g1, tElements->ScalarTable()[0].elementTable);
}

TEST(StoreQueries, IndexLookupsWithSelections)
{
    auto loader = ImportBuiltin(10); // t over a coupled grid that an element table uses
    RParam selection;
    selection.value[0] = 1.0;
    int xyGrid = -1, tableCount = -1;
    SGridIndex at {};
    std::vector<int> tables;
    // t = 1.0 is point 1 of the t grid; 0.5 matches no t point within 1e-12, so the call answers
    // 1.
    ASSERT_EQ(loader->GetCoupledXYIndex(0, &selection, 1e-12, xyGrid, &at, tableCount, tables), 0);
    EXPECT_EQ(xyGrid, 0);
    EXPECT_EQ(at, (SGridIndex {loader->ScalarTable()[0].tGrid, 1}));
    EXPECT_EQ(tableCount, 1);
    EXPECT_EQ(tables, std::vector<int> {0});
    selection.value[0] = 0.5;
    EXPECT_EQ(loader->GetCoupledXYIndex(0, &selection, 1e-12, xyGrid, &at, tableCount, tables), 1);

    auto elements = ImportBuiltin(11);
    int table = -1;
    selection.value[0] = 1.0;
    ASSERT_EQ(elements->GetElementIndex(0, &selection, 1e-12, table, &at), 0);
    EXPECT_EQ(table, 0);
    EXPECT_EQ(at, (SGridIndex {elements->ScalarTable()[0].tGrid, 1}));

    auto txy = ImportBuiltin(8);
    int xGrid = -1, yGrid = -1;
    ASSERT_EQ(txy->GetXYIndex(0, &selection, 1e-12, xGrid, yGrid, &at), 0);
    EXPECT_EQ(xGrid, txy->ScalarTable()[0].xGrid);
    EXPECT_EQ(yGrid, txy->ScalarTable()[0].yGrid);
    EXPECT_EQ(at, (SGridIndex {txy->ScalarTable()[0].tGrid, 1}));
}

TEST(StoreQueries, CollectorsKeepStorageOrderAndTolerance)
{
    auto loader = ImportBuiltin(2); // t = 0 and 0.5
    DynamicArray<RParam> out;
    ASSERT_EQ(loader->CollectSelectionScalar(0, 0, nullptr, out), 0);
    ASSERT_EQ(out.Length(), 2);
    EXPECT_EQ(out[0].value[0], 0.0);
    EXPECT_EQ(out[1].value[0], 0.5);
    EXPECT_EQ(out[1].value[1], -1.0);
    // index is the storage position, and GetScalar reads the stored value back from it.
    EXPECT_EQ(out[1].index, 2);
    EXPECT_EQ(out[1].childCount, 0);
    EXPECT_EQ(loader->GetScalar(out[1].index), 3.0);

    RParam selection;
    // 1e-13 off still matches, but 1e-11 off matches nothing, so the tolerance lies between them.
    selection.value[0] = 0.5 + 1e-13;
    ASSERT_EQ(loader->CollectSelectionScalar(1, 1, &selection, out), 0);
    ASSERT_EQ(out.Length(), 1);
    EXPECT_EQ(loader->GetScalar(out[0].index), 4.0);
    selection.value[0] = 0.5 + 1e-11;
    ASSERT_EQ(loader->CollectSelectionScalar(1, 1, &selection, out), 0);
    EXPECT_EQ(out.Length(), 0);

    auto elements = ImportBuiltin(11); // one triangle (0,0) (1,0) (0,1)
    selection.value[1] = 1.0 / 3.0;
    selection.value[2] = 1.0 / 3.0;
    // The selection sits at the triangle's centre (1/3, 1/3), and variable 1 has one value on the
    // triangle at each of the two t points.
    ASSERT_EQ(elements->CollectSelectionScalarOnElement(1, &selection, out), 0);
    ASSERT_EQ(out.Length(), 2);
    EXPECT_EQ(out[1].value[0], 1.0);
    EXPECT_EQ(elements->GetScalar(out[1].index), 8.0);
    auto onGrid = ImportBuiltin(6);
    // Format 6 stores its values on the grid rather than on elements, so the element collector
    // answers 1.
    EXPECT_EQ(onGrid->CollectSelectionScalarOnElement(0, &selection, out), 1);
}

class StoreLookups : public ImportFixture { };

// Values stored out of address order (y outer, x inner) exercise the sorted lookups.
TEST_F(StoreLookups, IndexedGettersMatchThePlainScans)
{
    // n1 = 3 x points and n2 = 2 y points, then six lines of two values; line i holds i*10 for
    // variable 0 and i*10 + 1 for variable 1.
    QByteArray data = "3 2\n0 1 2\n0 1\n";
    for (int i = 0; i < 6; ++i)
        data += QByteArray::number(i * 10) + " " + QByteArray::number(i * 10 + 1) + "\n";
    // y is the outer loop, so line i is y point i / 3 and x point i % 3.
    auto loader = ImportOk({"$2D", "n1,n2", "repeat(grid1(x)){x}:count(n1)", "repeat(grid2(y)){y}:count(n2)",
                               "repeat(grid2){", "repeat(grid1){", "repeat(variable){v}:end=feed", "}", "}"},
        data);
    // Six lines times two variables give 12 values.
    ASSERT_EQ(loader->GetTotalDataCount(), 12);
    for (int s = 0; s < 2; ++s) {
        for (int i = -1; i < 3; ++i) {
            for (int j = -1; j < 2; ++j) {
                // -1 makes a wildcard index; otherwise x is on grid 0 and y on grid 1.
                const SGridIndex x = {i < 0 ? -1 : 0, i}, y = {j < 0 ? -1 : 1, j};
                EXPECT_EQ(loader->GetScalarByParameterIndex(s, {-1, -1}, x, y),
                    ReferenceByParameterIndex(*loader, s, {-1, -1}, x, y));
            }
        }
        // x point 7 lies beyond the three points and must read 0.0.
        EXPECT_EQ(loader->GetScalarByParameterIndex(s, {-1, -1}, {0, 7}, {1, 0}), 0.0);
    }
    EXPECT_EQ(loader->GetScalarByParameterIndex(0, {-1, -1}, {-1, -1}, {-1, -1}), 0.0);
    EXPECT_EQ(loader->GetScalarByParameterIndex(1, {-1, -1}, {0, 2}, {1, 0}), 21.0);
}

// A long curve comes in several blocks, the last one partial, every value once and in order.
TEST_F(StoreLookups, VisitedBlocksHoldEveryValueInStorageOrder)
{
    QByteArray data;
    // Line i holds x = i, with 2i for variable 0 and 3i for variable 1.
    for (int i = 0; i < 600; ++i)
        data += QByteArray::number(i) + " " + QByteArray::number(2 * i) + " " + QByteArray::number(3 * i) + "\n";
    auto loader = ImportOk({"$1D", "repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof"}, data);
    std::vector<RParam> visited;
    int blocks = 0;
    // Mode 1 without a selection reports x, and every block must report the same bound: all 600
    // values.
    loader->VisitSelectionScalar(1, 1, nullptr, [&](const RParam* entries, int count, int bound) {
        EXPECT_EQ(bound, 600);
        ++blocks;
        visited.insert(visited.end(), entries, entries + count);
    });
    EXPECT_GT(blocks, 1);
    ASSERT_EQ(visited.size(), 600u);
    for (size_t i = 0; i < visited.size(); ++i) {
        EXPECT_EQ(visited[i].value[1], static_cast<double>(i));
        EXPECT_EQ(loader->GetScalar(visited[i].index), 3.0 * static_cast<double>(i));
    }
    RParam selection;
    // Mode 2 sets bit 1, so only x = 7 matches, where variable 1 holds 3 × 7 = 21.
    selection.value[1] = 7;
    visited.clear();
    loader->VisitSelectionScalar(1, 2, &selection, [&](const RParam* entries, int count, int) {
        visited.insert(visited.end(), entries, entries + count);
    });
    ASSERT_EQ(visited.size(), 1u);
    EXPECT_EQ(loader->GetScalar(visited[0].index), 21.0);
}

TEST_F(StoreLookups, ValuesOnACoupledGridPerTimePoint)
{
    auto loader = ImportBuiltin(9); // t over a coupled grid of three points
    const SScalarTable d = loader->ScalarTable()[0];
    for (int s = 0; s < 2; ++s) {
        // p = -1 asks for every t point at once.
        for (int p = -1; p < 2; ++p) {
            const SGridIndex t = {p < 0 ? -1 : d.tGrid, p};
            double out[8];
            // -7.0 marks entries the call has not written.
            std::fill(std::begin(out), std::end(out), -7.0);
            const std::vector<double> expected = ReferenceOnGrid(*loader, s, d.xGrid, t, false);
            EXPECT_EQ(loader->GetCoupledXYScalar(s, d.xGrid, t, out), static_cast<int>(expected.size()));
            for (size_t k = 0; k < expected.size(); ++k)
                EXPECT_EQ(out[k], expected[k]);
            // A short array is filled to its end and no further.
            std::fill(std::begin(out), std::end(out), -7.0);
            // A two-entry span must receive exactly two values; the result is not checked here.
            loader->GetCoupledXYScalar(s, d.xGrid, t, std::span(out, 2));
            EXPECT_EQ(out[1], expected[1]);
            EXPECT_EQ(out[2], -7.0);
        }
        double none[1] = {-7.0};
        // t point 2 yields no values: the call answers 0 and writes nothing.
        EXPECT_EQ(loader->GetCoupledXYScalar(s, d.xGrid, {d.tGrid, 2}, none), 0);
        EXPECT_EQ(none[0], -7.0);
    }
    auto elements = ImportBuiltin(19);
    const SScalarTable e = elements->ScalarTable()[1];
    for (int p = 0; p < 2; ++p) {
        // Each t point's element grid is its second child grid, and that grid's element table is
        // where the values are looked up.
        const int table = elements->Grids()[elements->Grids()[e.tGrid].points[p].childGrids[1]].elementTable;
        double out[2] = {0, 0};
        EXPECT_EQ(elements->GetElementScalar(1, table, {e.tGrid, p}, out), 2);
        EXPECT_EQ(std::vector<double>(out, out + 2), ReferenceOnGrid(*elements, 1, table, {e.tGrid, p}, true));
        // With a one-entry span the result is still 2, the number of values rather than the number
        // written.
        EXPECT_EQ(elements->GetElementScalar(1, table, {e.tGrid, p}, std::span(out, 1)), 2);
    }
}

class StoreSelections : public ImportFixture { };

// The collectors find a selection's values through groups of the values by grid point and by
// element; every answer must be the plain scan's, whatever the store's structure.
TEST_F(StoreSelections, IndexedCollectorsMatchThePlainScans)
{
    // Built-in formats 1 to 19, each imported from its own data file.
    for (int number = 1; number <= 19; ++number) {
        SCOPED_TRACE("built-in format " + std::to_string(number));
        ExpectCollectorsMatchTheScans(*ImportBuiltin(number));
    }
    const struct {
        const char* name;
        QStringList script;
        QByteArray data;
    } stores[] = {
        {"the values of one t point lie apart (x outer, t inner)",
            {"$1D", "n1", "repeat(grid1(t)){t}:count(n1)", "repeat(grid(x)){", "x", "repeat(grid1){v1}", "}:end=eof"},
            "3\n0 0.5 1\n0\n1 2 3\n0.25\n4 5 6\n2\n7 8 9\n"},
        {"t points within the tolerance of each other and just beyond it", kTVariables,
            "0.5 1 2\n0.5000000000001 3 4\n0.5000000001 5 6\n0.7 7 8\n"},
        {"elements of the same centre, over t",
            {"$2D", "n1", "repeat(grid1(x,y)){x,y}:count(n1)", "n2", "repeat(element){", "polygon(grid1):count(3)",
                "}:count(n2)", "repeat(grid(t)){", "t", "repeat(element){", "repeat(variable){v}:end=feed", "}",
                "}:end=eof"},
            "4\n0 0\n1 0\n0 1\n1 1\n3\n1 2 3\n2 4 3\n2 3 1\n0\n1 2\n3 4\n5 6\n1\n7 8\n9 10\n11 12\n"},
    };
    for (const auto& store : stores) {
        SCOPED_TRACE(store.name);
        ExpectCollectorsMatchTheScans(*ImportOk(store.script, store.data));
    }
}

// A curve at one time point costs its own values, in both layouts of values over t and x:
// visiting every value of the variable for each curve made a page of many curves cost the
// square of its data.
TEST_F(StoreSelections, ACurveCostsItsOwnValues)
{
    // 40 time points with 25 curve points each give 1000 values.
    constexpr int kTimes = 40, kPoints = 25, kValues = kTimes * kPoints;
    for (const testing::CurveLayout& layout : testing::CurveLayouts(kTimes, kPoints)) {
        SCOPED_TRACE(layout.name);
        auto loader = ImportOk(layout.script, layout.data);
        const int64_t before = loader->Store().SelectionValuesVisited();
        for (int k = 0; k < kTimes; ++k) {
            RParam selection;
            // Time point k is at k × 0.25.
            selection.value[0] = k * 0.25;
            std::vector<double> curve;
            loader->VisitSelectionScalar(0, 1, &selection, [&](const RParam* entries, int count, int) {
                for (int i = 0; i < count; ++i)
                    curve.push_back(loader->GetScalar(entries[i].index));
            });
            ASSERT_EQ(curve.size(), static_cast<size_t>(kPoints)) << "t " << selection.value[0];
            EXPECT_EQ(curve.back(), testing::CurveLayoutValue(k, kPoints - 1));
        }
        // The values grouped once, then each curve's own a few times over; a pass over all of
        // them for each curve would be kTimes times kValues.
        const int64_t visited = loader->Store().SelectionValuesVisited() - before;
        // Between 1000 and 4000 values visited in all; a scan of every value for each curve would
        // come to 40 × 1000 = 40000.
        EXPECT_GE(visited, kValues);
        EXPECT_LE(visited, 4 * kValues);
    }
}

// Page builders query one store from several threads at once; the first selections on a fresh
// store race to build its groups of values.
TEST(StoreQueriesConcurrent, ManyReadersSeeTheSameAnswers)
{
    // Gathers the answers of several queries into one vector, so any difference between runs shows
    // as inequality.
    auto answers = [](const RKorvaDataLoader& txy, const RKorvaDataLoader& elements) {
        const SScalarTable d = txy.ScalarTable()[1];
        std::vector<double> got;
        for (int p = 0; p < 2; ++p) {
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j)
                    got.push_back(txy.GetScalarByParameterIndex(1, {d.tGrid, p}, {d.xGrid, i}, {d.yGrid, j}));
            }
        }
        DynamicArray<RParam> out;
        RParam selection;
        selection.value[0] = 1.0;
        selection.value[1] = 1.0;
        selection.value[2] = 0.0;
        for (int mode : {1, 2, 4, 5}) {
            txy.CollectSelectionScalar(1, mode, &selection, out);
            for (const RParam& r : out)
                got.push_back(txy.GetScalar(r.index));
        }
        int g1 = 0, g2 = 0;
        // Packs the result code and both grid indices into one number.
        got.push_back(txy.GetGridSelectionIndex(1, 1, g1, g2) + g1 * 10 + g2 * 100);
        selection.value[1] = selection.value[2] = 1.0 / 3.0;
        got.push_back(elements.CollectSelectionScalarOnElement(1, &selection, out));
        for (const RParam& r : out)
            got.push_back(elements.GetScalar(r.index));
        return got;
    };
    // The expected answers come from separate stores queried by one thread.
    const std::vector<double> expected = answers(*ImportBuiltin(8), *ImportBuiltin(11));
    ASSERT_GT(expected.size(), 14u);
    // Fresh stores, so the threads' first selections race to build the groups of values.
    const auto txy = ImportBuiltin(8);
    const auto elements = ImportBuiltin(11);
    std::atomic<bool> go = false;
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([&, k] {
            // Every thread spins until go is set, so all start querying together.
            while (!go)
                std::this_thread::yield();
            for (int round = 0; round < 200; ++round)
                mismatches[static_cast<size_t>(k)] += answers(*txy, *elements) != expected;
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
} // namespace korva
