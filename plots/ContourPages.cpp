#include "plots/ContourPages.h"

#include "loader/DataStoreRecords.h"
#include "pages/ROrvane.h"
#include "platform/NumberText.h"
#include "plots/ExactPredicates.h"
#include "plots/PageWorkers.h"
#include "plots/RContour.h"
#include "plots/RDelaunay.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace korva {

namespace {

constexpr int kBitT = kParameterT;
constexpr int kBitX = kParameterX;
constexpr int kBitY = kParameterY;
constexpr int kBitElement = kParameterElement;

// Gathering stops at the first store answer that cannot be used; the page then shows
// "Invalid data".
struct InvalidData { };

using Gathered = SContourPageData;

class Builder {
public:
    Builder(const TContourStore& store, const SContourSetting& c, const RSelection* sel)
        : store_(store)
        , c_(c)
        , sel_(sel)
    {
    }

    void Need(bool ok) const
    {
        if (!ok)
            throw InvalidData();
    }

    SScalarTable Info(int variable) const
    {
        SScalarTable info;
        Need(store_.GetScalarInfo(variable, &info) == 0);
        return info;
    }

    // The selection handed to a lookup: the page's selection for a variable over t.
    const RParam* Selection(const SScalarTable& info) const
    {
        return (info.parameters & kBitT) && sel_ ? &sel_->param : nullptr;
    }
    double Tolerance(const SScalarTable& info) const { return Selection(info) ? 1e-12 : 0.0; }

    std::vector<RParam> Points(int grid) const
    {
        int mask = 0, count = 0, table = -1;
        SGridIndex parent {-1, -1};
        Need(store_.GetGridInfo(grid, mask, count, table, &parent) == 0 && count >= 0);
        std::vector<RParam> points(static_cast<size_t>(count));
        if (count > 0)
            Need(store_.GetGridValues(grid, points) == 0);
        return points;
    }

    // The polygons of an element table, each checked against the node count.
    std::vector<SPolygon> Polygons(int table, int nodes, bool allowEmpty = false) const
    {
        int grid = -1, count = 0;
        Need(store_.GetElementInfo(table, grid, count) == 0 && (count > 0 || (allowEmpty && count == 0)));
        std::vector<SPolygon> polygons(static_cast<size_t>(count));
        if (count > 0)
            Need(store_.GetElementValues(table, polygons) == 0);
        for (const SPolygon& p : polygons) {
            Need(p.vertexCount >= 3 && p.vertexCount <= 4);
            for (int k = 0; k < p.vertexCount; ++k)
                Need(p.vertices[k] >= 1 && p.vertices[k] <= nodes);
        }
        return polygons;
    }

    int VertexGrid(int table) const
    {
        int grid = -1, count = 0;
        Need(store_.GetElementInfo(table, grid, count) == 0 && count > 0);
        return grid;
    }

    std::vector<double> ElementScalar(int variable, int table, SGridIndex pi, int count) const
    {
        std::vector<double> values(static_cast<size_t>(count));
        Need(store_.GetElementScalar(variable, table, pi, values) == count);
        return values;
    }

    std::vector<double> CoupledScalar(int variable, int grid, SGridIndex pi, int count) const
    {
        std::vector<double> values(static_cast<size_t>(count));
        Need(store_.GetCoupledXYScalar(variable, grid, pi, values) == count);
        return values;
    }

    // Nodes of separate x and y grids: both grids (x index outer), or x grids nested under the
    // points of a y grid, or y grids under an x grid. visit(x, y, xIndex, yIndex).
    template <typename Visit> void SeparateGridNodes(int xGrid, int yGrid, Visit visit) const
    {
        if (xGrid >= 0 && yGrid >= 0) {
            const std::vector<RParam> xs = Points(xGrid);
            const std::vector<RParam> ys = Points(yGrid);
            Need(!xs.empty() && !ys.empty());
            for (size_t i = 0; i < xs.size(); ++i)
                for (size_t j = 0; j < ys.size(); ++j)
                    visit(xs[i].value[1], ys[j].value[2], SGridIndex {xGrid, static_cast<int>(i)},
                        SGridIndex {yGrid, static_cast<int>(j)});
            return;
        }
        const bool xNested = xGrid < 0;
        const int outer = xNested ? yGrid : xGrid;
        if (outer < 0)
            return;
        const std::vector<RParam> outerPoints = Points(outer);
        for (size_t j = 0; j < outerPoints.size(); ++j) {
            const RParam& o = outerPoints[j];
            if (o.childCount <= 0)
                continue;
            const int g = o.childGrids[0];
            int mask = 0, count = 0, table = -1;
            SGridIndex parent {-1, -1};
            if (store_.GetGridInfo(g, mask, count, table, &parent) != 0 || mask != (xNested ? kBitX : kBitY))
                continue;
            const std::vector<RParam> inner = Points(g);
            const SGridIndex outerIndex {outer, static_cast<int>(j)};
            for (size_t k = 0; k < inner.size(); ++k) {
                const SGridIndex innerIndex {g, static_cast<int>(k)};
                if (xNested)
                    visit(inner[k].value[1], o.value[2], innerIndex, outerIndex);
                else
                    visit(o.value[1], inner[k].value[2], outerIndex, innerIndex);
            }
        }
    }

    void Contour(Gathered& d) const
    {
        const double ratio = c_.aspectRatio;
        const SScalarTable info = Info(c_.variable);
        const RParam* sel = Selection(info);
        const double tol = Tolerance(info);
        const int bits = info.parameters;
        if (bits & kBitElement) {
            int table = -1;
            SGridIndex pi {-1, -1};
            Need(store_.GetElementIndex(c_.variable, sel, tol, table, &pi) == 0);
            const std::vector<RParam> nodes = Points(VertexGrid(table));
            for (const RParam& p : nodes) {
                d.x.push_back(p.value[1] * ratio);
                d.y.push_back(p.value[2]);
            }
            d.cells = Polygons(table, static_cast<int>(nodes.size()));
            d.cellValue = ElementScalar(c_.variable, table, pi, static_cast<int>(d.cells.size()));
            d.elementMode = true;
            d.cellTable = table;
        } else if ((bits & kBitX) && (bits & kBitY) && bits == info.independentParameters) {
            int xGrid = -1, yGrid = -1;
            SGridIndex pi {-1, -1};
            Need(store_.GetXYIndex(c_.variable, sel, tol, xGrid, yGrid, &pi) == 0);
            SeparateGridNodes(xGrid, yGrid, [&](double x, double y, SGridIndex xi, SGridIndex yi) {
                d.x.push_back(x * ratio);
                d.y.push_back(y);
                d.v.push_back(store_.GetScalarByParameterIndex(c_.variable, pi, xi, yi));
            });
        } else if ((bits & kBitX) && (bits & kBitY)) {
            int grid = -1, tableCount = 0;
            SGridIndex pi {-1, -1};
            std::vector<int> tables;
            Need(store_.GetCoupledXYIndex(c_.variable, sel, tol, grid, &pi, tableCount, tables) == 0);
            Need(tableCount >= 0 && tableCount <= static_cast<int>(tables.size()));
            const std::vector<RParam> nodes = Points(grid);
            for (const RParam& p : nodes) {
                d.x.push_back(p.value[1] * ratio);
                d.y.push_back(p.value[2]);
            }
            d.v = CoupledScalar(c_.variable, grid, pi, static_cast<int>(nodes.size()));
            for (int t = 0; t < tableCount; ++t) {
                const std::vector<SPolygon> p
                    = Polygons(tables[static_cast<size_t>(t)], static_cast<int>(nodes.size()), true);
                d.cells.insert(d.cells.end(), p.begin(), p.end());
            }
            Need(tableCount == 0 || !d.cells.empty());
            if (tableCount == 1)
                d.cellTable = tables[0];
        }
        if (!d.elementMode && d.cells.empty() && !d.x.empty())
            Triangulate(d, c_.vector != 0);
    }

    // With arrows, also what sizes them (ArrowScale).
    static void Triangulate(Gathered& d, bool arrows)
    {
        const int n = static_cast<int>(d.x.size());
        // The ranges start from the first node the triangulation can take, and leave out those it
        // cannot, as its own box does: start values would stretch them for nodes beyond them.
        double xmin = 1e35, xmax = -1e35, ymin = 1e35, ymax = -1e35;
        bool first = true;
        for (int i = 0; i < n; ++i) {
            const double x = d.x[static_cast<size_t>(i)], y = d.y[static_cast<size_t>(i)];
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            if (first) {
                xmin = xmax = x;
                ymin = ymax = y;
                first = false;
            }
            xmin = std::min(xmin, x);
            xmax = std::max(xmax, x);
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
        }
        RTriangleMesh mesh;
        mesh.tolerance = 1e-8 * std::max(xmax - xmin, ymax - ymin);
        double hullWidth = -1.0;
        {
            RDelaunay delaunay(&mesh);
            delaunay.CreateMeshByPoint(n, d.x.data(), d.y.data());
            hullWidth = delaunay.HullWidth();
        }
        // Mesh node k >= 3 is the next accepted input point: a refused point lies within the
        // tolerance of an earlier node or is not finite, so it never carries the exact
        // coordinates of the next accepted one.
        std::vector<int> input(mesh.gridPoint.size(), -1);
        int i = 0;
        for (size_t k = 3; k < mesh.gridPoint.size(); ++k) {
            while (i < n
                && !(d.x[static_cast<size_t>(i)] == mesh.gridPoint[k].x
                    && d.y[static_cast<size_t>(i)] == mesh.gridPoint[k].y))
                ++i;
            if (i == n)
                break;
            input[k] = i++;
        }
        d.cells.reserve(mesh.cell.size());
        for (const RCellTriangle& t : mesh.cell) {
            SPolygon p;
            p.vertexCount = 3;
            bool ok = true;
            for (int k = 0; k < 3; ++k) {
                const int m = input[static_cast<size_t>(t.node[k])];
                ok = ok && m >= 0;
                p.vertices[k] = m + 1;
            }
            if (ok)
                d.cells.push_back(p);
        }
        if (arrows) {
            d.hullWidth = d.cells.empty() ? -1.0 : hullWidth;
            ArrowScale(d, mesh.tolerance, xmin, xmax, ymin, ymax);
        }
    }

    // The hull is whole, so a nearly straight side of the nodes gets thin cells whose long edge
    // spans the side; a turned or rounded grid has them along every side, and the longest of
    // them would set the arrows many times too long. The cells that the triangle enclosing the
    // nodes' box, as the triangulation first builds it, leaves standing are those whose circle
    // reaches none of its corners; the others, and cells thinner than the tolerance, do not size
    // the arrows. Only the longest edge that counts matters, so the cells are looked at longest
    // first, and only until the first that counts.
    static void ArrowScale(Gathered& d, double tolerance, double xmin, double xmax, double ymin, double ymax)
    {
        double corner[3][2];
        EnclosingTriangle(xmin, xmax, ymin, xmax - xmin, ymax - ymin, corner);
        for (const auto& c : corner)
            if (!std::isfinite(c[0]) || !std::isfinite(c[1]))
                return;
        d.outOfArrowScale.assign(d.cells.size(), 0);
        auto corners = [&](size_t i, double x[3], double y[3]) {
            const int* v = d.cells[i].vertices;
            for (int k = 0; k < 3; ++k) {
                x[k] = d.x[static_cast<size_t>(v[k] - 1)];
                y[k] = d.y[static_cast<size_t>(v[k] - 1)];
            }
        };
        // The squared longest edge of each cell, as a heap.
        std::vector<std::pair<double, int>> longest;
        longest.reserve(d.cells.size());
        for (size_t i = 0; i < d.cells.size(); ++i) {
            ++d.arrowScaleLooks;
            double x[3], y[3];
            corners(i, x, y);
            double most = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double dx = x[(k + 2) % 3] - x[(k + 1) % 3], dy = y[(k + 2) % 3] - y[(k + 1) % 3];
                most = std::max(most, dx * dx + dy * dy);
            }
            longest.emplace_back(most, static_cast<int>(i));
        }
        std::make_heap(longest.begin(), longest.end());
        while (!longest.empty()) {
            std::pop_heap(longest.begin(), longest.end());
            const size_t i = static_cast<size_t>(longest.back().second);
            longest.pop_back();
            ++d.arrowScaleLooks;
            double x[3], y[3];
            corners(i, x, y);
            double edge = 0.0;
            for (int k = 0; k < 3; ++k)
                edge = std::max(edge, std::hypot(x[(k + 1) % 3] - x[k], y[(k + 1) % 3] - y[k]));
            // Twice the area over the longest edge: the cell's smallest height.
            const double cross = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
            bool out = std::fabs(cross) < tolerance * edge;
            for (const auto& c : corner)
                out = out || InCircleWithin(x[0], y[0], x[1], y[1], x[2], y[2], c[0], c[1], 1.0) > 0;
            if (!out)
                break;
            d.outOfArrowScale[i] = 1;
        }
    }

    void Vectors(Gathered& d) const
    {
        const double ratio = c_.aspectRatio;
        const SScalarTable h = Info(c_.vectorHorizontal);
        const SScalarTable v = Info(c_.vectorVertical);
        Need(h.parameters == v.parameters);
        const RParam* sel = Selection(h);
        const double tol = Tolerance(h);
        const int bits = h.parameters;
        if (bits & kBitElement) {
            int table = -1;
            SGridIndex pi {-1, -1};
            Need(store_.GetElementIndex(c_.vectorHorizontal, sel, tol, table, &pi) == 0);
            const std::vector<RParam> nodes = Points(VertexGrid(table));
            const std::vector<SPolygon> polygons = Polygons(table, static_cast<int>(nodes.size()));
            const int count = static_cast<int>(polygons.size());
            d.vu = ElementScalar(c_.vectorHorizontal, table, pi, count);
            d.vv = ElementScalar(c_.vectorVertical, table, pi, count);
            for (const SPolygon& p : polygons) {
                double sx = 0, sy = 0;
                for (int k = 0; k < p.vertexCount; ++k) {
                    sx += nodes[static_cast<size_t>(p.vertices[k] - 1)].value[1];
                    sy += nodes[static_cast<size_t>(p.vertices[k] - 1)].value[2];
                }
                d.vx.push_back(sx / p.vertexCount * ratio);
                d.vy.push_back(sy / p.vertexCount);
            }
        } else if (!((bits & kBitX) && (bits & kBitY))) {
            return;
        } else if (bits == h.independentParameters) {
            int xGrid = -1, yGrid = -1;
            SGridIndex pi {-1, -1};
            Need(store_.GetXYIndex(c_.vectorHorizontal, sel, tol, xGrid, yGrid, &pi) == 0);
            SeparateGridNodes(xGrid, yGrid, [&](double x, double y, SGridIndex xi, SGridIndex yi) {
                d.vx.push_back(x * ratio);
                d.vy.push_back(y);
                d.vu.push_back(store_.GetScalarByParameterIndex(c_.vectorHorizontal, pi, xi, yi));
                d.vv.push_back(store_.GetScalarByParameterIndex(c_.vectorVertical, pi, xi, yi));
            });
        } else {
            int grid = -1, tableCount = 0;
            SGridIndex pi {-1, -1};
            std::vector<int> tables;
            Need(store_.GetCoupledXYIndex(c_.vectorHorizontal, sel, tol, grid, &pi, tableCount, tables) == 0);
            const std::vector<RParam> nodes = Points(grid);
            const int count = static_cast<int>(nodes.size());
            d.vu = CoupledScalar(c_.vectorHorizontal, grid, pi, count);
            d.vv = CoupledScalar(c_.vectorVertical, grid, pi, count);
            for (const RParam& p : nodes) {
                d.vx.push_back(p.value[1] * ratio);
                d.vy.push_back(p.value[2]);
            }
        }
    }

    // Per-cell visibility from the area filter, applied only when the cells are the elements
    // of the filter's own table.
    std::vector<int> Visibility(const Gathered& d) const
    {
        std::vector<int> visible(d.cells.size(), 1);
        if (c_.areaVariable < 0)
            return visible;
        const SScalarTable info = Info(c_.areaVariable);
        Need((info.parameters & kBitElement) != 0);
        int table = -1;
        SGridIndex pi {-1, -1};
        Need(store_.GetElementIndex(c_.areaVariable, Selection(info), Tolerance(info), table, &pi) == 0);
        int grid = -1, count = 0;
        Need(store_.GetElementInfo(table, grid, count) == 0 && count > 0);
        const std::vector<double> filter = ElementScalar(c_.areaVariable, table, pi, count);
        if (table != d.cellTable || filter.size() != d.cells.size())
            return visible;
        for (size_t i = 0; i < visible.size(); ++i)
            visible[i] = c_.areaMin <= filter[i] && filter[i] <= c_.areaMax ? 1 : 0;
        return visible;
    }

private:
    const TContourStore& store_;
    const SContourSetting& c_;
    const RSelection* sel_;
};

// Whether the plotter can map the page's data box onto the frame: taken as the plotter takes it
// (the nodes of the shown cells or all nodes, else the vectors' positions; finite positions
// only), its width and height must be finite. Nodes a whole double range apart are not.
bool Placeable(const Gathered& d, int scaleMode)
{
    RPlacedBox box;
    if (scaleMode != 0) {
        for (size_t i = 0; i < d.cells.size(); ++i)
            if (i < d.visible.size() && d.visible[i] != 0)
                for (int k = 0; k < 3; ++k)
                    box.Take(d.x[static_cast<size_t>(d.cells[i].vertices[k] - 1)],
                        d.y[static_cast<size_t>(d.cells[i].vertices[k] - 1)]);
    } else {
        for (size_t i = 0; i < d.x.size(); ++i)
            box.Take(d.x[i], d.y[i]);
    }
    if (box.Empty())
        for (size_t i = 0; i < d.vx.size(); ++i)
            box.Take(d.vx[i], d.vy[i]);
    return box.Empty() || (std::isfinite(box.xMax - box.xMin) && std::isfinite(box.yMax - box.yMin));
}

void Title(ROrvanePage* page, const QString& text)
{
    plfontEx(page, 1);
    mdsymbEx(page, 150, 195, 8, text, 0, static_cast<int>(text.size()));
}

} // namespace

bool GatherContourPage(const TContourStore& store, const RFrameSetting& frame, int subIndex, SContourPageData& d)
{
    const SContourSetting& c = frame.contour;
    // A frame without selections still has its one page; it reads no selection.
    const RSelection* sel = nullptr;
    if (subIndex >= 0 && subIndex < c.selections.Length() && subIndex < c.selectionCount)
        sel = &c.selections[subIndex];
    Builder builder(store, c, sel);
    d = SContourPageData();
    d.title = frame.title;
    try {
        if (c.drawContour != 0) {
            builder.Contour(d);
            d.visible = builder.Visibility(d);
            const SScalarTable info = builder.Info(c.variable);
            if ((info.parameters & kBitT) && sel)
                d.title += QFormatC("(t=%.6g)", sel->param.value[0]);
        }
        if (c.vector != 0)
            builder.Vectors(d);
        // Contour nodes that give no cell (too few, in one line, too flat or beyond what the
        // triangulation can resolve) still carry the legend, the rulers and any vectors; with no
        // vector either, the frame has nothing to draw.
        builder.Need(d.x.empty() || !d.cells.empty() || !d.vx.empty());
        builder.Need(Placeable(d, c.areaScaleOnly));
    } catch (const InvalidData&) {
        d = SContourPageData();
        d.title = frame.title;
        return false;
    }
    return true;
}

int CreateContourVector(const TContourStore& store, const RFrameSetting& frame, int subIndex, ROrvanePage* page)
{
    const SContourSetting& c = frame.contour;
    SContourPageData d;
    if (!GatherContourPage(store, frame, subIndex, d)) {
        Title(page, d.title);
        const QString message = QString::fromLatin1(kInvalidDataMessage);
        symbolEx(page, 20, 190, 5, message, 0, static_cast<int>(message.size()));
        plexitEx(page);
        return 1;
    }
    const std::vector<int>& visible = d.visible;
    Title(page, d.title);
    const int nodes = static_cast<int>(d.x.size());
    const int cells = static_cast<int>(d.cells.size());
    const int vectors = static_cast<int>(d.vx.size());
    if (nodes > 0 || vectors > 0) {
        RContour plot(nodes, cells, vectors);
        if (!d.elementMode) {
            for (int i = 0; i < cells; ++i) {
                const SPolygon& p = d.cells[static_cast<size_t>(i)];
                plot.SetTriangleData(
                    i, p.vertices[0] - 1, p.vertices[1] - 1, p.vertices[2] - 1, visible[static_cast<size_t>(i)]);
                if (static_cast<size_t>(i) < d.outOfArrowScale.size() && d.outOfArrowScale[static_cast<size_t>(i)] != 0)
                    plot.LeaveOutOfArrowScale(i);
            }
            if (d.hullWidth >= 0.0)
                plot.SetHullWidth(d.hullWidth);
            for (int i = 0; i < nodes; ++i) {
                plot.SetPointLocation(i, d.x[static_cast<size_t>(i)], d.y[static_cast<size_t>(i)]);
                plot.SetScalarData(i, d.v[static_cast<size_t>(i)] * c.factor + c.offset);
            }
        } else {
            for (int i = 0; i < nodes; ++i)
                plot.SetPointLocation(i, d.x[static_cast<size_t>(i)], d.y[static_cast<size_t>(i)]);
            for (int i = 0; i < cells; ++i) {
                const SPolygon& p = d.cells[static_cast<size_t>(i)];
                plot.SetTriangleDataEx(i, p.vertices[0] - 1, p.vertices[1] - 1, p.vertices[2] - 1,
                    visible[static_cast<size_t>(i)], d.cellValue[static_cast<size_t>(i)] * c.factor + c.offset);
            }
            plot.ElementValueToGridValue();
        }
        for (int i = 0; i < vectors; ++i) {
            plot.SetPointLoactionVF(i, d.vx[static_cast<size_t>(i)], d.vy[static_cast<size_t>(i)]);
            plot.SetVectorData(i, d.vu[static_cast<size_t>(i)], d.vv[static_cast<size_t>(i)]);
        }
        int autoSwitch = 1;
        if (c.autoLevels != 1) {
            plot.ClearContourLevel();
            for (int i = 0; i < c.levels.Length(); ++i)
                plot.AddContourLevel(c.levels[i]);
            autoSwitch = c.autoLevels;
        }
        int paint = c.paint == 0 ? 0 : (c.paintMode == 0 ? 2 : 1);
        if (c.line == 0)
            paint = -paint;
        const double aspect = c.xyScale != 0 ? c.aspectRatio : -c.aspectRatio;
        plot.DrawContour(page, 40, 30, 250, 190, 1, paint, autoSwitch, c.vector != 0, c.vectorRatio, c.vectorMax, false,
            c.legend, aspect, c.areaScaleOnly, c.line * c.valueLabels);
    }
    plexitEx(page);
    return 0;
}

int CreateContourVector(
    const TContourStore& store, const DynamicArray<RFrameSetting>& frames, TOrvanePageCreate& worker)
{
    if (worker.FrameIndex >= 0 && worker.FrameIndex < frames.Length())
        return CreateContourVector(store, frames[worker.FrameIndex], worker.SubIndex, worker.Page);
    // A frame setting without a variable: its page shows "Invalid data".
    return CreateContourVector(store, RFrameSetting(), 0, worker.Page);
}

} // namespace korva
