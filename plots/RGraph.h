#pragma once
// The graph plotter: one two-dimensional graph drawn into a page, with a horizontal axis,
// vertical axes stacked outward left of the frame, curves clipped to the frame, markers,
// curve labels and a legend right of the frame.
#include "platform/Canvas.h"
#include "plots/RFrameSetting.h"

#include <QString>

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

// One curve. mark: +marker with a line, -marker without, 0 line only; style: colour index +
// 100 x line style; labelPosition: below 0 none, 0..1 a label along the curve, above 1 a
// legend row.
struct RDataSet {
    QString name;
    int count = 0;
    std::vector<RVector> points;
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
};

} // namespace korva
