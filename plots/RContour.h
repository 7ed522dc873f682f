#pragma once
// Contour and vector plotter: filled bands between contour levels, contour lines with value
// labels, the outline of the drawn cells, the mesh, a colour legend, x and y rulers and vector
// arrows, drawn onto a page through the recording calls. One object per page.
#include "pages/ROrvanePage.h"

#include <QString>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace korva {

// The box of the positions a page places; a position that is not finite cannot be placed, and
// would take the whole mapping with it, so it is left out.
struct RPlacedBox {
    double xMin = DBL_MAX, xMax = -DBL_MAX, yMin = DBL_MAX, yMax = -DBL_MAX;
    void Take(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
    bool Empty() const { return xMin > xMax; }
};

struct RContourNode {
    double x = 0.0;
    double y = 0.0;
    double areaSum = 0.0; // total area of the shown cells that use the node
    std::vector<int> cells; // those cells
};

// Edge i runs from node[(i+1)%3] to node[(i+2)%3].
struct RContourCell {
    int node[3] = {0, 0, 0};
    int neighbor[3] = {-1, -1, -1};
    int stroke[3] = {-1, -1, -1}; // outline loop along the edge
    int crossing[3] = {-1, -1, -1}; // region that crossed the edge at the current level
    int attribute = 0;
    double value = 0.0;
    double area = 0.0;
    bool sizesArrows = true; // its edges count for maxEdge
};

struct RContourVector {
    double vx = 0.0;
    double vy = 0.0;
    double x = 0.0;
    double y = 0.0;
};

struct ROutPoint {
    int node = 0;
    int cell = 0; // the cell whose outline edge ends at node
};

struct ROutStroke {
    std::vector<ROutPoint> points;
    int used = 0;
};

struct RContourRegionPoint {
    double x = 0.0;
    double y = 0.0;
    int penUp = 0;
    int noLabel = 0;
};

struct RContourRegion {
    std::vector<RContourRegionPoint> points;
};

class RContour {
public:
    RContour(int nodeCount, int cellCount, int vectorCount);
    ~RContour();
    RContour(const RContour&) = delete;
    RContour& operator=(const RContour&) = delete;

    // Node numbers must lie in 0 .. nodeCount - 1; the page builder checks them.
    void SetTriangleData(int i, int node1, int node2, int node3, int attribute);
    void SetTriangleDataEx(int i, int node1, int node2, int node3, int attribute, double value);
    void SetPointLocation(int i, double x, double y);
    void SetScalarData(int i, double v);
    // Cell i's edges do not count for maxEdge, the arrows' scale; with no cell left that does,
    // the arrows are sized as on a page without cells.
    void LeaveOutOfArrowScale(int i);
    // The least width of the nodes' hull, in node coordinates, for triangulated nodes: where the
    // page shows them as a line, their cells show no size, and the arrows take that of a page
    // without cells (DrawVector).
    void SetHullWidth(double width);
    void ElementValueToGridValue();
    void SetPointLoactionVF(int i, double x, double y);
    void SetVectorData(int i, double vx, double vy);
    void ClearContourLevel();
    void AddContourLevel(double v);

    void DrawContour(ROrvanePage* page, double x0, double y0, double x1, double y1, int group, int paint,
        int autoLevels, bool vectors, double vectorRatio, double vectorMax, bool noOutline, int legend, double xyUnit,
        int scaleMode, int labels);

    void SetCellAttribute();
    void CalcScaleData(int mode);
    void GetOutline(int group);
    void GetOutlineSub(int group, int cell, int edge, int endNode);
    void TraceContour(int group, double level, bool noOutline);
    void TraceContourSub(int cell, int edge, double level, bool noOutline);
    void PaintRegion(ROrvanePage* page, double fraction, int mode);
    void DrawRegion(ROrvanePage* page, bool, const QString& label);
    void DrawOutline(ROrvanePage* page);
    void DrawTriangle(ROrvanePage* page);
    void DrawLegend(ROrvanePage* page, int mode);
    void DrawXYscale(ROrvanePage* page, double unit);
    void DrawVector(ROrvanePage* page, double ratio, double vmax);

    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    double scale = 1.0, xOffset = 0.0, yOffset = 0.0;
    int nodeCount = 0;
    std::vector<double> value;
    std::vector<RContourNode> node;
    int cellCount = 0;
    std::vector<RContourCell> cell;
    std::vector<ROutStroke> stroke;
    std::vector<RContourRegion> region;
    std::vector<double> level;
    int vectorCount = 0;
    std::vector<RContourVector> vector;
    double maxEdge = 0.0;
    int fitWidth = 0;
    double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;

    // Edges compared by the last neighbour search (sorting a shared node's edges, bisecting and
    // reading them): its work, for the tests that keep it near n log n.
    long long linkComparisons = 0;

    // The neighbour search of a plain scan over later cells (the reference in tests; the
    // drawing finds the same links through an edge table).
    void LinkNeighboursByScan();

private:
    double PageX(double x) const { return x * scale + xOffset; }
    double PageY(double y) const { return y * scale + yOffset; }
    // The frame side the data fills, which sizes the legend and the rulers.
    double FrameSide() const { return fitWidth == 0 ? y1 - y0 : x1 - x0; }
    double LegendBarWidth() const { return 0.05 * FrameSide(); }
    // The legend bar stands one bar's width right of the data.
    double LegendBarLeft() const { return PageX(xMax) + LegendBarWidth(); }
    // The rulers' lines stand this far left of and below the data.
    double RulerGap() const { return 0.03 * FrameSide(); }
    void LinkNeighbours();
    // The arrows' length for a vector of length vmax at ratio 1, in page units.
    double ArrowUnit() const;
    // Where arrows may be drawn: up to the rulers' lines and the legend bar as DrawContour drew
    // them, else to the frame's edges; above, up to the top of the cells' box, where their
    // outline and the y ruler end, else to the frame's top, where the title stands above.
    // Cells less tall on the page than `reach`, the length of the longest arrows, leave the
    // arrows that much room above their bottom: a row of nodes has no top to stop at.
    void ArrowArea(double reach, double& left, double& bottom, double& right, double& top) const;
    // Per cell edge (3 * cell + edge): position of the loop point that ends the edge.
    std::vector<int> strokePoint_;
    double hullWidth_ = -1.0;
    bool outlineDrawn_ = false;
    bool legendDrawn_ = false;
    bool rulersDrawn_ = false;
};

} // namespace korva
