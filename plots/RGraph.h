#pragma once
// The graph plotter: one two-dimensional graph drawn into a page, with a horizontal axis,
// vertical axes stacked outward left of the frame, curves clipped to the frame, markers,
// curve labels and a legend right of the frame.
#include "platform/Canvas.h"
#include "plots/RFrameSetting.h"

#include <QString>

#include <functional>
#include <limits>
#include <vector>

namespace korva {

class ROrvanePage;

struct RVector {
    double x = 0;
    double y = 0;
};

struct RYAxis {
    QString title;
    int logScale = 0;
    int autoScale = 0;
    int flags = 0;
    RScaleData scale;
    int id = 0;
};

// Hands a curve's points to `take` in order, a block at a time, the same points on every call.
using RPointBlock = std::function<void(const RVector* points, size_t count)>;
using RPointSource = std::function<void(const RPointBlock& take)>;

// Smallest and largest finite coordinate of a curve's points, of all of them or of the
// positive ones alone (what a logarithmic axis shows); lo > hi when there is none.
struct RPointExtent {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
};

// One curve. mark: +marker with a line, -marker without, 0 line only; style: colour index +
// 100 x line style; labelPosition: below 0 none, 0..1 a label along the curve, above 1 a
// legend row.
struct RDataSet {
    QString name;
    int count = 0;
    // The points, unless the set has a source, which hands them over again whenever the graph
    // draws the set (points then stays empty).
    std::vector<RVector> points;
    RPointSource source;
    // With a source: the extents of x (index 0) and y (1), over all finite points [0] and over
    // the positive ones [1].
    RPointExtent extent[2][2];
    int yAxisId = 0;
    int mark = 0;
    int markerInterval = 1;
    int style = 0;
    double labelPosition = -1;
};

inline constexpr int kGraphOptionCount = 10;
inline constexpr int kGraphColorCount = 10;

class RGraph {
public:
    RGraph();

    void SetXAxis(const QString& title, int log, int autoScale, int flags, const RScaleData& scale);
    int AddYAxis(int id, const QString& title, int log, int autoScale, int flags, const RScaleData& scale);
    void SetYAxis(int index, const QString& title, int log, int autoScale, int flags, const RScaleData& scale);
    int GetYAxisIndex(int id) const;
    int AddDataSet(
        const QString& name, int yAxisId, int mark, int markerInterval, int style, double labelPosition, int count);
    void SetData(int set, int point, RVector v);
    // A curve whose points the source hands over: counted and measured now, and handed over
    // again when the graph draws it, so that the graph holds the points of one curve at a time
    // however many it has. The same answer as AddDataSet; the set's count is its points'.
    int AddDataSetFrom(const QString& name, int yAxisId, int mark, int markerInterval, int style,
        double labelPosition, RPointSource source);
    int SetGraphOption(int option, double value);
    double GetGraphOption(int option) const;
    TColor GetLineColor(int index) const;
    void DeleteDataSet(int set);
    void DeleteYAxis(int index);

    int DrawGraph(ROrvanePage* page, double x1, double y1, double x2, double y2, int drawX, int drawY, int drawFrame);
    void DrawSub(ROrvanePage* page, int set);
    void MarkSub(ROrvanePage* page, int set);
    int ClipLine(
        double xa, double ya, double xb, double yb, int& inside, double& ax, double& ay, double& bx, double& by) const;

    // Colour index (0..9) and line style (0 solid, 1..8 dashed) of a style code; codes outside
    // the tables give the nearest valid entry.
    static void StyleCodes(int style, int& color, int& lineStyle);

    double frameX1 = 0;
    double frameY1 = 0;
    double frameX2 = 0;
    double frameY2 = 0;
    std::vector<RDataSet> dataSets;
    QString xTitle;
    int xLog = 0;
    int xAuto = 0;
    int xFlags = 0;
    RScaleData xScale;
    std::vector<RYAxis> yAxes;
    int drawX = 0;
    int drawY = 0;
    int drawFrame = 0;
    double graphOptions[kGraphOptionCount];
    double frameSize = 0;
    double lineColors[kGraphColorCount][3];
    double legendY = 0;

private:
    // Axis index a data set is drawn against: its own axis, the first axis when its id names
    // none, -1 when the graph has no vertical axis.
    int AxisOfSet(const RDataSet& set) const;
    // Smallest and largest coordinate (x, or y of the sets on axis) of the points an axis
    // shows; false when there is none.
    bool DataRange(bool horizontal, int axis, int log, double& lo, double& hi) const;
    void DrawXAxis(ROrvanePage* page);
    double DrawYAxis(ROrvanePage* page, int j, double D);
    void DrawPowerOfTen(ROrvanePage* page, int exponent, double x, double y);
    // The set's points: its own, or those its source hands over, gathered into drawn_.
    const std::vector<RVector>& PointsOf(const RDataSet& set);
    void DrawSub(ROrvanePage* page, const RDataSet& set, const std::vector<RVector>& points);
    void MarkSub(ROrvanePage* page, const RDataSet& set, const std::vector<RVector>& points);

    // The points of the sourced set being drawn; kept for its room.
    std::vector<RVector> drawn_;
};

} // namespace korva
