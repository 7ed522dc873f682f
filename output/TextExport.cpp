/*
 * Writes one frame's plotted data as a text file: the curves of a normal graph, the paired curves
 * of a parametric plot, or the scalar and vector layers of a contour frame. TextExportFrame picks
 * the writer by plot kind from a table built once. Each writer opens a TextFileWriter, writes a
 * comment header and tag-delimited blocks of comma-separated numbers, then commits or discards the
 * file. A contour layer is first gathered whole from the TContourStore into a ContourLayer; any
 * missing piece throws LayerFailed and fails the frame. TextEditorCommands builds candidate
 * command lines from xdg-open, VISUAL and EDITOR, and OpenInTextEditor tries them in that order.
 */
#include "output/TextExport.h"

#include "platform/NumberText.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace korva {

namespace {

// Match tolerance passed to every store lookup that finds the stored values for a selection point.
constexpr double kSelectionTolerance = 1e-12;

// Number text of the normal and parametric blocks; contour rows go through NumberLine instead.
QString Num(double value) { return FloatToStr(value); }

// A data line of numbers, assembled in one buffer: contour frames write millions of them.
class NumberLine {
public:
    // Appends after a comma when the line already holds a value, and returns the line so that a
    // whole row is one chain of calls.
    NumberLine& Int(size_t value)
    {
        Separate();
        text_ += std::to_string(value);
        return *this;
    }
    NumberLine& Real(double value)
    {
        Separate();
        text_ += FloatToStdString(value);
        return *this;
    }
    // Indents by two spaces per level, with a negative level counted as zero (level 2 gives four
    // spaces). Clearing the buffer lets one NumberLine be reused for every row of a block.
    void WriteTo(TextFileWriter& writer, int level)
    {
        std::string line(static_cast<size_t>(2 * std::max(level, 0)), ' ');
        line += text_;
        writer.WriteLine(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
        text_.clear();
    }

private:
    // Puts a comma before every value but the first of a line.
    void Separate()
    {
        if (!text_.empty())
            text_ += ',';
    }
    std::string text_;
};

// The selection's tag needs the t value; a frame without selections has none to read.
const RParam* SelectionPoint(const SContourSetting& c, int selection)
{
    // Checks the stored count and the array's real length. TextContourFrame asks for selection 0
    // even when the frame has none, and this gives null for it.
    if (selection < 0 || selection >= c.selectionCount || selection >= c.selections.Length())
        return nullptr;
    // The pointer points into c.selections and lives only as long as c does.
    return &c.selections[selection].param;
}

// Thrown inside one contour layer when something it must have is missing.
struct LayerFailed { };

// Turns a failed store call or a broken count into LayerFailed, which only TextContourVector
// catches, failing the whole layer.
void Require(bool condition)
{
    if (!condition)
        throw LayerFailed();
}

// mask is the grid's kind as the store reports it; SeparateGridPoints compares it with 2 or 4.
struct GridPoints {
    int mask = 0;
    std::vector<RParam> points;
};

// The info call sizes the vector first. Values are read only for a non-empty grid, so a grid of
// zero points is accepted and gives no points.
GridPoints ReadGrid(const TContourStore& store, int grid)
{
    GridPoints g;
    int count = 0;
    int table = -1;
    SGridIndex parent {-1, -1};
    Require(store.GetGridInfo(grid, g.mask, count, table, &parent) == 0 && count >= 0);
    g.points.resize(static_cast<size_t>(count));
    if (count > 0)
        Require(store.GetGridValues(grid, g.points) == 0);
    return g;
}

// A table must hold at least one element. vertexGrid comes back as the grid whose points the
// polygons' vertex numbers index.
std::vector<SPolygon> ReadPolygons(const TContourStore& store, int table, int& vertexGrid)
{
    int count = 0;
    Require(store.GetElementInfo(table, vertexGrid, count) == 0 && count >= 1);
    std::vector<SPolygon> polygons(static_cast<size_t>(count));
    Require(store.GetElementValues(table, polygons) == 0);
    return polygons;
}

// Exactly count values per element or grid point; fewer fails the layer.
using ValueGetter = int (TContourStore::*)(int, int, SGridIndex, std::span<double>) const;
// The getter is a member pointer, so one helper serves element values and coupled-grid values. A
// negative return, or fewer values than count, fails the layer.
std::vector<double> ReadValues(
    const TContourStore& store, ValueGetter getter, int variable, int where, SGridIndex pi, size_t count)
{
    std::vector<double> values(count);
    const int found = (store.*getter)(variable, where, pi, values);
    Require(found >= 0 && static_cast<size_t>(found) >= count);
    return values;
}

// Vertex numbers start at 1: number 1 is points[0]. A number of 0 or past the end fails the layer.
const RParam& Vertex(const std::vector<RParam>& points, int number)
{
    Require(number >= 1 && static_cast<size_t>(number) <= points.size());
    return points[static_cast<size_t>(number - 1)];
}

// Points of separate x and y grids (or of grids nested under the other's points), with their
// addresses, in the order the text lists them.
struct SeparatePoint {
    // x comes from value[1] and y from value[2] of the grid point.
    double x;
    double y;
    SGridIndex xAt;
    SGridIndex yAt;
};

// With both grids present the result is their full cross product, x outermost: 3 x points and 2 y
// points give (x0,y0),(x0,y1),(x1,y0),(x1,y1),(x2,y0),(x2,y1). Both grids must then be non-empty.
std::vector<SeparatePoint> SeparateGridPoints(const TContourStore& store, int xGrid, int yGrid)
{
    std::vector<SeparatePoint> out;
    if (xGrid >= 0 && yGrid >= 0) {
        const GridPoints xs = ReadGrid(store, xGrid);
        const GridPoints ys = ReadGrid(store, yGrid);
        Require(!xs.points.empty() && !ys.points.empty());
        out.reserve(xs.points.size() * ys.points.size());
        for (size_t i = 0; i < xs.points.size(); ++i)
            for (size_t j = 0; j < ys.points.size(); ++j)
                out.push_back({xs.points[i].value[1], ys.points[j].value[2], {xGrid, static_cast<int>(i)},
                    {yGrid, static_cast<int>(j)}});
        return out;
    }
    // After the branch above this holds only when neither grid exists, which gives an empty list.
    if ((xGrid >= 0) == (yGrid >= 0))
        return out;
    // One grid's points carry the other coordinate's grid nested under them.
    const bool xOuter = xGrid >= 0;
    const int outer = xOuter ? xGrid : yGrid;
    // A nested grid must be of the other coordinate's kind: y (4) under x points and x (2) under y
    // points, the same bits HasXY tests.
    const int nestedKind = xOuter ? 4 : 2;
    const GridPoints outers = ReadGrid(store, outer);
    for (size_t i = 0; i < outers.points.size(); ++i) {
        const RParam& o = outers.points[i];
        // An outer point without a child grid adds nothing, and neither does one whose child grid
        // is of the wrong kind.
        if (o.childCount < 1 || o.childGrids[0] < 0)
            continue;
        const GridPoints nested = ReadGrid(store, o.childGrids[0]);
        if (nested.mask != nestedKind)
            continue;
        // The x address always comes first in the result, whichever grid is outer, because
        // GetScalarByParameterIndex takes the x address before the y address.
        const SGridIndex outerAt {outer, static_cast<int>(i)};
        for (size_t k = 0; k < nested.points.size(); ++k) {
            const SGridIndex nestedAt {o.childGrids[0], static_cast<int>(k)};
            if (xOuter)
                out.push_back({o.value[1], nested.points[k].value[2], outerAt, nestedAt});
            else
                out.push_back({nested.points[k].value[1], o.value[2], nestedAt, outerAt});
        }
    }
    return out;
}

// For an element block, x and y hold one entry per grid point and the polygons index into them,
// while polygonValue and inRange run parallel to polygons. For a grid block, x, y and value run
// parallel. The four vector arrays run parallel to each other.
struct ContourLayer {
    bool known = false; // the contour variable's description was read
    SScalarTable info {};
    // Grid block: points with values. Element block: the point grid, polygons and values.
    std::vector<double> x, y, value;
    std::vector<SPolygon> polygons;
    std::vector<double> polygonValue;
    std::vector<int> inRange;
    // Vector block.
    std::vector<double> vx0, vy0, vx, vy;
};

// True only when the variable has both the x (2) and the y (4) parameter bit.
bool HasXY(int parameters) { return (parameters & 2) != 0 && (parameters & 4) != 0; }

// The area variable must lie on elements (bit 16). The selection is passed only when the variable
// depends on t (bit 1), and one value is read per element of its table.
void GatherArea(const TContourStore& store, const SContourSetting& c, const RParam* sel, std::vector<double>& area)
{
    SScalarTable info {};
    Require(store.GetScalarInfo(c.areaVariable, &info) == 0 && (info.parameters & 16) != 0);
    int table = -1;
    SGridIndex pi {-1, -1};
    Require(
        store.GetElementIndex(c.areaVariable, (info.parameters & 1) ? sel : nullptr, kSelectionTolerance, table, &pi)
        == 0);
    int vertexGrid = -1;
    int count = 0;
    Require(store.GetElementInfo(table, vertexGrid, count) == 0 && count >= 1);
    area = ReadValues(store, &TContourStore::GetElementScalar, c.areaVariable, table, pi, static_cast<size_t>(count));
}

// The elements a variable's values lie on for the selection: the table, the selection's grid
// point, the polygons and the points their vertices name.
struct ElementPlace {
    int table = -1;
    SGridIndex pi {-1, -1};
    std::vector<SPolygon> polygons;
    GridPoints grid;
};

// Finds the element table, reads its polygons, then reads the grid that the polygons' vertex
// numbers index.
ElementPlace LocateElements(const TContourStore& store, int variable, const RParam* sel)
{
    ElementPlace place;
    Require(store.GetElementIndex(variable, sel, kSelectionTolerance, place.table, &place.pi) == 0);
    int vertexGrid = -1;
    place.polygons = ReadPolygons(store, place.table, vertexGrid);
    place.grid = ReadGrid(store, vertexGrid);
    return place;
}

// The coupled x-y grid a variable's values lie on for the selection, with the element tables
// that use it.
struct CoupledPlace {
    int grid = -1;
    SGridIndex pi {-1, -1};
    int tableCount = 0;
    std::vector<int> tables;
    GridPoints points;
};

// Finds the coupled grid and the element tables that use it, then reads the grid's points.
CoupledPlace LocateCoupled(const TContourStore& store, int variable, const RParam* sel)
{
    CoupledPlace place;
    Require(store.GetCoupledXYIndex(
                variable, sel, kSelectionTolerance, place.grid, &place.pi, place.tableCount, place.tables)
        == 0);
    place.points = ReadGrid(store, place.grid);
    return place;
}

// Three cases follow: values on elements (bit 16), a coupled x-y grid when some parameters are not
// independent (P differs from I), and separate x and y grids otherwise. A variable without both x
// and y leaves the layer empty.
void GatherContour(const TContourStore& store, const SContourSetting& c, const RParam* sel, ContourLayer& layer,
    const std::vector<double>* area)
{
    const SScalarTable& info = layer.info;
    const int P = info.parameters;
    const int I = info.independentParameters;
    const RParam* mySel = (P & 1) ? sel : nullptr;
    const int v = c.variable;
    if (P & 16) {
        ElementPlace place = LocateElements(store, v, mySel);
        layer.polygons = std::move(place.polygons);
        const GridPoints& grid = place.grid;
        for (const RParam& p : grid.points) {
            // On elements only x is scaled by the frame's aspect ratio; y is written as stored.
            layer.x.push_back(c.aspectRatio * p.value[1]);
            layer.y.push_back(p.value[2]);
        }
        layer.polygonValue
            = ReadValues(store, &TContourStore::GetElementScalar, v, place.table, place.pi, layer.polygons.size());
        // Only the first three vertices are checked, since only those three are written. The check
        // keeps the unchecked vertex lookup of the element rows in range.
        for (const SPolygon& polygon : layer.polygons) {
            Require(polygon.vertexCount >= 3 && polygon.vertexCount <= 4);
            for (int k = 0; k < 3; ++k)
                Vertex(grid.points, polygon.vertices[k]);
        }
        // Element e of the contour table pairs with element e of the area table.
        for (size_t e = 0; e < layer.polygons.size(); ++e) {
            if (!area) {
                layer.inRange.push_back(1);
                continue;
            }
            Require(e < area->size());
            const double a = (*area)[e];
            layer.inRange.push_back(c.areaMin <= a && a <= c.areaMax ? 1 : 0);
        }
        return;
    }
    if (!HasXY(P))
        return;
    if (P != I) {
        const CoupledPlace place = LocateCoupled(store, v, mySel);
        const std::vector<int>& tables = place.tables;
        const GridPoints& points = place.points;
        // Uses no more tables than both the list length and tableCount allow, a negative count
        // counting as zero: a tableCount of 3 with 2 tables listed uses 2.
        const size_t usedBy = std::min(tables.size(), static_cast<size_t>(std::max(place.tableCount, 0)));
        // Grids that carry elements are drawn at the frame's aspect ratio, so their points are
        // written that way too; the polygons must still be readable.
        const double ratio = usedBy > 0 ? c.aspectRatio : 1.0;
        // The polygons are read only to require at least one among the using tables; what they
        // hold is not kept.
        if (usedBy > 0) {
            size_t total = 0;
            for (size_t t = 0; t < usedBy; ++t) {
                int vertexGrid = -1;
                total += ReadPolygons(store, tables[t], vertexGrid).size();
            }
            Require(total >= 1);
        }
        layer.value
            = ReadValues(store, &TContourStore::GetCoupledXYScalar, v, place.grid, place.pi, points.points.size());
        for (const RParam& p : points.points) {
            layer.x.push_back(ratio * p.value[1]);
            layer.y.push_back(p.value[2]);
        }
        return;
    }
    // For separate grids each value is read point by point through the points' x and y addresses.
    int xGrid = -1;
    int yGrid = -1;
    SGridIndex pi {-1, -1};
    Require(store.GetXYIndex(v, mySel, kSelectionTolerance, xGrid, yGrid, &pi) == 0);
    for (const SeparatePoint& p : SeparateGridPoints(store, xGrid, yGrid)) {
        layer.x.push_back(p.x);
        layer.y.push_back(p.y);
        layer.value.push_back(store.GetScalarByParameterIndex(v, pi, p.xAt, p.yAt));
    }
}

// The horizontal and vertical components must share one parameter layout. Positions, tables and
// grids are found through the horizontal variable, and the vertical values are read at the same
// places.
void GatherVectors(const TContourStore& store, const SContourSetting& c, const RParam* sel, ContourLayer& layer)
{
    const int h = c.vectorHorizontal;
    const int w = c.vectorVertical;
    SScalarTable hi {};
    SScalarTable wi {};
    Require(store.GetScalarInfo(h, &hi) == 0 && store.GetScalarInfo(w, &wi) == 0);
    Require(hi.parameters == wi.parameters);
    const int P = hi.parameters;
    const int I = hi.independentParameters;
    const RParam* mySel = (P & 1) ? sel : nullptr;
    const double ratio = c.aspectRatio;
    if (P & 16) {
        const ElementPlace place = LocateElements(store, h, mySel);
        const std::vector<SPolygon>& polygons = place.polygons;
        const GridPoints& grid = place.grid;
        const std::vector<double> hv
            = ReadValues(store, &TContourStore::GetElementScalar, h, place.table, place.pi, polygons.size());
        const std::vector<double> wv
            = ReadValues(store, &TContourStore::GetElementScalar, w, place.table, place.pi, polygons.size());
        for (size_t e = 0; e < polygons.size(); ++e) {
            const SPolygon& polygon = polygons[e];
            // One to four vertices are allowed here, unlike the contour block's three or four,
            // because every vertex is averaged into the arrow's start.
            Require(polygon.vertexCount >= 1 && polygon.vertexCount <= 4);
            // An arrow starts at the element's vertex mean: vertices with x 0, 3 and 6 give 9 / 3
            // = 3, then scaled by the aspect ratio.
            double sx = 0;
            double sy = 0;
            for (int k = 0; k < polygon.vertexCount; ++k) {
                const RParam& p = Vertex(grid.points, polygon.vertices[k]);
                sx += p.value[1];
                sy += p.value[2];
            }
            layer.vx0.push_back(ratio * sx / polygon.vertexCount);
            layer.vy0.push_back(sy / polygon.vertexCount);
            layer.vx.push_back(hv[e]);
            layer.vy.push_back(wv[e]);
        }
        return;
    }
    if (!HasXY(P))
        return;
    if (P != I) {
        const CoupledPlace place = LocateCoupled(store, h, mySel);
        const GridPoints& points = place.points;
        const size_t n = points.points.size();
        const std::vector<double> hv
            = ReadValues(store, &TContourStore::GetCoupledXYScalar, h, place.grid, place.pi, n);
        const std::vector<double> wv
            = ReadValues(store, &TContourStore::GetCoupledXYScalar, w, place.grid, place.pi, n);
        for (size_t k = 0; k < n; ++k) {
            layer.vx0.push_back(ratio * points.points[k].value[1]);
            layer.vy0.push_back(points.points[k].value[2]);
            layer.vx.push_back(hv[k]);
            layer.vy.push_back(wv[k]);
        }
        return;
    }
    int xGrid = -1;
    int yGrid = -1;
    SGridIndex pi {-1, -1};
    Require(store.GetXYIndex(h, mySel, kSelectionTolerance, xGrid, yGrid, &pi) == 0);
    // Unlike the contour block's separate-grid case, arrow starts here are scaled by the aspect
    // ratio.
    for (const SeparatePoint& p : SeparateGridPoints(store, xGrid, yGrid)) {
        layer.vx0.push_back(ratio * p.x);
        layer.vy0.push_back(p.y);
        layer.vx.push_back(store.GetScalarByParameterIndex(h, pi, p.xAt, p.yAt));
        layer.vy.push_back(store.GetScalarByParameterIndex(w, pi, p.xAt, p.yAt));
    }
}

// Without a naming callback, the 0-based variable number becomes a 1-based name: variable 0 is
// "V1".
QString NameOf(const TTextExportSource& source, int variable)
{
    return source.scalarName ? source.scalarName(variable) : QStringLiteral("V%1").arg(variable + 1);
}

} // namespace

// "C:\\a\\b.dat" with frame index 2 gives "C:\\a\\b_Frame-3.TXT". In "/d/run.v2/case" the last dot
// lies before the last separator, so nothing is cut and the result is "/d/run.v2/case_Frame-1.TXT"
// for index 0.
QString TextExportFileName(const QString& documentFile, int frameIndex)
{
    // The extension is whatever follows the last dot of the last path level.
    QString stem = documentFile;
    // lastIndexOf gives -1 when a character is absent, so in a name without separators any dot
    // counts.
    const qsizetype separator = std::max(stem.lastIndexOf(u'/'), stem.lastIndexOf(u'\\'));
    const qsizetype dot = stem.lastIndexOf(u'.');
    if (dot > separator)
        stem.truncate(dot);
    return stem + QStringLiteral("_Frame-") + QString::number(frameIndex + 1) + QStringLiteral(".TXT");
}

void IndentWrite(TextFileWriter& writer, const QString& text, int level)
{
    // The file is UTF-8, so the text goes in as it is: any character of a name survives.
    writer.WriteLine(QString(2 * std::max(level, 0), u' ') + text);
}

// An element selection (bit 16) is labelled by its x and y. Otherwise bits 1, 2 and 4 fix t, x and
// y. One fixed parameter gives "t=" and its value, two or more give a pair of the first two, and
// none gives an empty label.
QString SelectionLabel(int selectionParameters, const RParam& point)
{
    if (selectionParameters & 16)
        return QFormatC("(%10.3E,%10.3E)", point.value[1], point.value[2]);
    static const char kLetters[3] = {'t', 'x', 'y'};
    int fixed[3];
    int count = 0;
    for (int p = 0; p < 3; ++p)
        if (selectionParameters & (1 << p))
            fixed[count++] = p;
    if (count == 1)
        return QString(QChar(kLetters[fixed[0]])) + QStringLiteral("=") + QFormatC("%12.5E", point.value[fixed[0]]);
    if (count >= 2)
        return QFormatC("(%10.3E,%10.3E)", point.value[fixed[0]], point.value[fixed[1]]);
    return QString();
}

namespace {

// kTextCannotWrite, with the writer's reason.
int CannotWrite(const TextFileWriter& writer, QString* why)
{
    if (why)
        *why = writer.Failure();
    return kTextCannotWrite;
}

// A failed commit reports the writer's reason through why.
int Finish(TextFileWriter& writer, QString* why)
{
    return writer.Commit() ? kTextWritten : CannotWrite(writer, why);
}

} // namespace

// Writes one <scalar> block per vertical-axis variable. Without selections, the points run along
// the variable's first parameter among t, x and y. With selections, there is one <selection> block
// each, running along the parameter the selection leaves free.
int TextNormalGraph(const TOutputName& name, const SGraphSetting& graph, const TTextExportSource& source, QString* why)
{
    TextFileWriter writer(name);
    if (!writer.Open())
        return CannotWrite(writer, why);
    writer.WriteLine(QStringLiteral("<!-- Normal -->"));
    const TPageStore* store = source.graphStore;
    // The range filter tests the raw horizontal parameter before scaling; a disabled range lets
    // every point through.
    auto inRange = [&](double raw) { return !graph.rangeEnabled || (graph.rangeMin <= raw && raw <= graph.rangeMax); };
    auto writePoints = [&](const SVaxisScalar& v, const DynamicArray<RParam>& points, int h, int level) {
        for (int k = 0; k < points.Length(); ++k) {
            const RParam& p = points[k];
            if (!inRange(p.value[h]))
                continue;
            // The horizontal value is scaled by the graph's factor and offset, the vertical value
            // by the axis's own.
            const double x = p.value[h] * graph.factor + graph.offset;
            const double y = store->GetScalar(p.index) * v.factor + v.offset;
            IndentWrite(writer, Num(x) + u',' + Num(y), level);
        }
    };
    for (int i = 0; i < graph.verticals.Length(); ++i) {
        const SVaxisScalar& v = graph.verticals[i];
        SScalarTable info {};
        // A variable the store does not hold gives an empty block, as one without points does.
        const bool known = store && store->GetScalarInfo(v.variable, &info) == 0;
        IndentWrite(writer, QStringLiteral("<scalar ") + NameOf(source, v.variable) + u'>', 0);
        if (v.selectionCount <= 0) {
            // h is the index into the point's values: 0 for t, else 1 for x, else 2 for y.
            const int h = (info.parameters & 1) ? 0 : (info.parameters & 2) ? 1 : 2;
            DynamicArray<RParam> points;
            if (known)
                store->CollectSelectionScalar(v.variable, h, nullptr, points);
            writePoints(v, points, h, 1);
        } else {
            // The parameters left free by the selection pick the axis: a variable on t and x (3)
            // with t fixed (1) gives d = 2, so h = 1 and x runs. Any d other than 1 or 2 gives y.
            const int d = info.parameters - v.selectionParameters;
            const int h = d == 1 ? 0 : d == 2 ? 1 : 2;
            // Never reads past the stored selections, whatever the count says.
            const int count = std::min(v.selectionCount, v.selections.Length());
            for (int s = 0; s < count; ++s) {
                const RParam& point = v.selections[s].param;
                IndentWrite(
                    writer, QStringLiteral("<selection ") + SelectionLabel(v.selectionParameters, point) + u'>', 1);
                DynamicArray<RParam> points;
                if (known) {
                    // Only a pure element selection (exactly 16) is collected on elements.
                    if (v.selectionParameters == 16)
                        store->CollectSelectionScalarOnElement(v.variable, &point, points);
                    else
                        store->CollectSelectionScalar(v.variable, v.selectionParameters, &point, points);
                }
                writePoints(v, points, h, 2);
                IndentWrite(writer, QStringLiteral("</selection>"), 1);
            }
        }
        IndentWrite(writer, QStringLiteral("</scalar>"), 0);
    }
    return Finish(writer, why);
}

// p is the parameter a curve runs along, 0 for t or 1 for x. q is the bit of the other parameter,
// fixed by each side's selection when the variable depends on it.
int TextParametricPlot(const TOutputName& name, const SParamPlotSetting& plot, const TTextExportSource& source, QString* why)
{
    TextFileWriter writer(name);
    if (!writer.Open())
        return CannotWrite(writer, why);
    const TPageStore* store = source.graphStore;
    const int p = plot.parameter;
    // Nothing of this run reaches path before Commit, so dropping the temporary file is all;
    // a file already there is the user's earlier export and stays.
    auto fail = [&] {
        writer.Discard();
        return kTextFrameFailed;
    };
    if (p != 0 && p != 1)
        return fail();
    const int q = p == 0 ? 2 : 1;
    writer.WriteLine(QStringLiteral("<!-- Parametric -->"));
    struct Side {
        int grid = -1;
        DynamicArray<RParam> points;
    };
    // A variable the store does not hold gives grid -1 and no points. Otherwise grid names the t
    // or x grid that the curve runs along.
    auto collect = [&](int variable, const RSelection& selection) {
        Side side;
        SScalarTable info {};
        if (!store || store->GetScalarInfo(variable, &info) != 0)
            return side;
        side.grid = p == 0 ? info.tGrid : info.xGrid;
        if (info.parameters & q)
            store->CollectSelectionScalar(variable, q, &selection.param, side.points);
        else
            store->CollectSelectionScalar(variable, p, nullptr, side.points);
        return side;
    };
    for (int k = 0; k < plot.curves.Length(); ++k) {
        const SParamCurve& c = plot.curves[k];
        // A blank label is replaced by the curve's 1-based number.
        const QString name = c.label.trimmed().isEmpty() ? QString::number(k + 1) : c.label;
        IndentWrite(writer, QStringLiteral("<curve ") + name + u'>', 0);
        const Side hs = collect(c.horizontalVariable, c.horizontalSelection);
        const Side vs = collect(c.verticalVariable, c.verticalSelection);
        // Both sides must run along the same grid, or their points would not pair.
        if (hs.grid != vs.grid)
            return fail();
        // Points pair by position; the shorter list ends the curve.
        const int n = std::min(hs.points.Length(), vs.points.Length());
        for (int i = 0; i < n; ++i) {
            // The range is tested on the horizontal side's raw parameter only.
            const double raw = hs.points[i].value[p];
            if (plot.rangeEnabled && !(plot.rangeMin <= raw && raw <= plot.rangeMax))
                continue;
            const double x = store->GetScalar(hs.points[i].index) * c.horizontalFactor + c.horizontalOffset;
            const double y = store->GetScalar(vs.points[i].index) * c.verticalFactor + c.verticalOffset;
            IndentWrite(writer, Num(x) + u',' + Num(y), 1);
        }
        IndentWrite(writer, QStringLiteral("</curve>"), 0);
    }
    return Finish(writer, why);
}

// Writes one selection's layer at level. level goes up inside a <selection> wrapper and is
// restored before returning. Everything is gathered before anything is written, so a failing layer
// adds nothing to the file.
int TextContourVector(
    TextFileWriter& writer, const SContourSetting& c, int selection, int& level, const TTextExportSource& source)
{
    if (!source.contourStore)
        return kTextFrameFailed;
    const TContourStore& store = *source.contourStore;
    const RParam* sel = SelectionPoint(c, selection);
    ContourLayer layer;
    try {
        std::vector<double> area;
        // The area filter applies only when contours are drawn and an area variable is set.
        const bool filtered = c.drawContour != 0 && c.areaVariable >= 0;
        if (filtered)
            GatherArea(store, c, sel, area);
        if (c.drawContour != 0) {
            Require(store.GetScalarInfo(c.variable, &layer.info) == 0);
            layer.known = true;
            GatherContour(store, c, sel, layer, filtered ? &area : nullptr);
        } else {
            // Only vectors are gathered; the description still decides the selection tag and
            // the kind of the (empty) contour block, when the store has it.
            layer.known = store.GetScalarInfo(c.variable, &layer.info) == 0;
        }
        if (c.vector != 0)
            GatherVectors(store, c, sel, layer);
    } catch (const LayerFailed&) {
        return kTextFrameFailed;
    }

    const int entry = level;
    const bool onElements = (layer.info.parameters & 16) != 0;
    // The selection tag appears only for a variable that depends on t and a selection that exists;
    // it shows t with %.6g.
    if (layer.known && (layer.info.parameters & 1) && sel) {
        IndentWrite(writer, QStringLiteral("<selection ") + QFormatC("t=%.6g", sel->value[0]) + u'>', level);
        ++level;
    }
    const bool anyVector = !layer.vx0.empty();
    // With vectors only, this writes an empty contour block of the variable's kind.
    if (layer.known && (!layer.x.empty() || anyVector)) {
        const double f = c.factor;
        const double o = c.offset;
        if (onElements) {
            IndentWrite(writer, QStringLiteral("<scalar_on_element ") + NameOf(source, c.variable) + u'>', level);
            NumberLine line;
            for (size_t e = 0; e < layer.polygons.size(); ++e) {
                const SPolygon& polygon = layer.polygons[e];
                // Element row: index, in-range flag, scaled value, then x and y of the first three
                // vertices, as in 0,1,2.5,0,0,1,0,0,1.
                line.Int(e).Int(static_cast<size_t>(layer.inRange[e])).Real(layer.polygonValue[e] * f + o);
                for (int k = 0; k < 3; ++k) {
                    // Vertex numbers start at 1; GatherContour has checked these three against the
                    // grid.
                    const size_t at = static_cast<size_t>(polygon.vertices[k] - 1);
                    line.Real(layer.x[at]).Real(layer.y[at]);
                }
                line.WriteTo(writer, level + 1);
            }
            IndentWrite(writer, QStringLiteral("</scalar_on_element>"), level);
        } else {
            IndentWrite(writer, QStringLiteral("<scalar_on_grid ") + NameOf(source, c.variable) + u'>', level);
            NumberLine line;
            // Grid row: index, x, y and the scaled value, as in 0,1.5,2,3.25.
            for (size_t k = 0; k < layer.value.size(); ++k)
                line.Int(k).Real(layer.x[k]).Real(layer.y[k]).Real(layer.value[k] * f + o).WriteTo(writer, level + 1);
            IndentWrite(writer, QStringLiteral("</scalar_on_grid>"), level);
        }
    }
    if (anyVector) {
        IndentWrite(writer,
            QStringLiteral("<vector ") + NameOf(source, c.vectorHorizontal) + u',' + NameOf(source, c.vectorVertical)
                + u'>',
            level);
        NumberLine line;
        for (size_t k = 0; k < layer.vx0.size(); ++k)
            line.Int(k)
                .Real(layer.vx0[k])
                .Real(layer.vy0[k])
                .Real(layer.vx[k])
                .Real(layer.vy[k])
                .WriteTo(writer, level + 1);
        IndentWrite(writer, QStringLiteral("</vector>"), level);
    }
    // Closes the selection only if this call opened one, putting level back first so the closing
    // tag lines up with the opening one.
    if (level > entry) {
        level = entry;
        IndentWrite(writer, QStringLiteral("</selection>"), level);
    }
    return kTextWritten;
}

int TextContourFrame(const TOutputName& name, const SContourSetting& contour, const TTextExportSource& source, QString* why)
{
    TextFileWriter writer(name);
    if (!writer.Open())
        return CannotWrite(writer, why);
    writer.WriteLine(QStringLiteral("<!-- Contour -->"));
    int level = 0;
    // A frame without selections still gets one layer, written with no selection point.
    const int layers = std::max(contour.selectionCount, 1);
    for (int s = 0; s < layers; ++s) {
        // A file without one of the frame's layers would pass for the whole frame: any failing
        // layer fails the frame, and nothing of this run reaches path (an earlier export stays).
        if (TextContourVector(writer, contour, s, level, source) != kTextWritten) {
            writer.Discard();
            return kTextFrameFailed;
        }
    }
    return Finish(writer, why);
}

namespace {

using TTextFrameWriter
    = int (*)(const TOutputName& name, const RFrameSetting& frame, const TTextExportSource& source, QString* why);

// The text export of each plot kind.
PlotKindTable<TTextFrameWriter> MakeTextFrameWriters()
{
    // The lambdas capture nothing, so each converts to the plain function pointer the table holds.
    PlotKindTable<TTextFrameWriter> writers;
    writers[PlotKind::Normal]
        = [](const TOutputName& name, const RFrameSetting& frame, const TTextExportSource& source, QString* why) {
              return TextNormalGraph(name, frame.graph, source, why);
          };
    writers[PlotKind::Parametric]
        = [](const TOutputName& name, const RFrameSetting& frame, const TTextExportSource& source, QString* why) {
              return TextParametricPlot(name, frame.parametric, source, why);
          };
    writers[PlotKind::ContourVector]
        = [](const TOutputName& name, const RFrameSetting& frame, const TTextExportSource& source, QString* why) {
              return TextContourFrame(name, frame.contour, source, why);
          };
    return writers;
}

} // namespace

int TextExportFrame(const TOutputName& name, const RFrameSetting& frame, const TTextExportSource& source, QString* why)
{
    // Built once, on the first call.
    static const PlotKindTable<TTextFrameWriter> writers = MakeTextFrameWriters();
    const std::optional<PlotKind> kind = frame.Kind();
    // A frame whose kind cannot be told writes nothing and fails.
    return kind ? writers[*kind](name, frame, source, why) : kTextFrameFailed;
}

// Candidates come in order: xdg-open, then VISUAL, then EDITOR. A setting that gives no words or
// an empty program is skipped, and a command already listed is not added again, so VISUAL and
// EDITOR naming the same program give one entry.
QList<QStringList> TextEditorCommands(
    const QString& path, const QString& xdgOpen, const QString& visual, const QString& editor)
{
    QList<QStringList> commands;
    if (!xdgOpen.isEmpty())
        commands.append(QStringList {xdgOpen, path});
    for (const QString& setting : {visual, editor}) {
        // The variable names a program and maybe options; it is split into words, never run
        // through a shell, and the path is appended as one argument.
        QStringList words = QProcess::splitCommand(setting);
        if (words.isEmpty() || words.first().isEmpty())
            continue;
        words.append(path);
        if (!commands.contains(words))
            commands.append(words);
    }
    return commands;
}

// findExecutable gives an empty string when xdg-open is not on the search path, and
// TextEditorCommands then leaves it out.
TTextEditorSettings TextEditorSettings()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    return {QStandardPaths::findExecutable(QStringLiteral("xdg-open")), env.value(QStringLiteral("VISUAL")),
        env.value(QStringLiteral("EDITOR"))};
}

// The first command that starts wins. startDetached does not wait, so what the program does later
// is not seen; false means that none could start.
bool OpenInTextEditor(const QString& path)
{
    const TTextEditorSettings editors = TextEditorSettings();
    const QList<QStringList> commands = TextEditorCommands(path, editors.xdgOpen, editors.visual, editors.editor);
    for (const QStringList& command : commands) {
        if (QProcess::startDetached(command.first(), command.mid(1)))
            return true;
    }
    return false;
}

} // namespace korva
