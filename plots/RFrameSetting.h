#pragma once
// Plot configuration records: what every page of the document shows.
//
// The records are plain data. Lists and selection arrays are reference-counted DynamicArrays:
// a plain copy of a record (copy assignment, list growth) shares them with the original, so a
// change made through one copy shows in the other. Real copies are made only by the deep
// copies in plots/FrameSettingCopy.h and by the document reader.
#include "loader/DataStoreRecords.h"
#include "platform/DynamicArray.h"
#include "plots/PlotKind.h"

#include <QString>

#include <optional>

namespace korva {

// Open bounds of a range.
inline constexpr double kOpenRangeMin = -1e35;
inline constexpr double kOpenRangeMax = 1e35;
// Style field of a selection's format that takes the variable's own value.
inline constexpr int kNotOverridden = -999;
// Curve name that the page builder makes from the selected parameter values.
inline const QString kUndefinedLabel = QStringLiteral("[undef]");

// An axis scale. Standing alone it has no meaningful defaults: every producer writes all five
// fields.
struct RScaleData {
    double min = 0.0;
    double interval = 0.0;
    double minorInterval = 0.0;
    int majorCount = 0;
    int exponent = 0;
};

struct SAxisSetting {
    QString label;
    int logScale = 0;
    int autoScale = 1;
    int flags = 3; // 1 grid lines, 2 minor ticks, 4 ticks outside the frame
    RScaleData scale {0.0, 0.2, 0.1, 5, 0};
};

struct SLineFormat {
    int color = kNotOverridden;
    int lineStyle = kNotOverridden;
    int marker = kNotOverridden;
    int markerInterval = kNotOverridden;
    int labelMode = 2; // 0 none, 1 above the line, 2 outside the frame
    double labelPosition = 0.5;
    QString label;
};

// One selected parameter point: a curve, the fixed point of a parametric curve's variable, or
// a page of a contour frame.
struct RSelection {
    SLineFormat format;
    RParam param;
};

// One vertical-axis variable of a normal plot. selections holds exactly selectionCount
// elements (none while the count is 0).
struct SVaxisScalar {
    int variable = -1;
    int axisOwner = -1;
    SLineFormat format;
    int selectionParameters = 0; // 1 t, 2 x, 4 y, 16 element
    int selectionCount = 0;
    DynamicArray<RSelection> selections;
    double factor = 1.0;
    double offset = 0.0;
    SAxisSetting axis;
};

struct SGraphSetting {
    int horizontalParameter = -1; // 0 t, 1 x, 2 y
    SAxisSetting horizontalAxis;
    double factor = 1.0;
    double offset = 0.0;
    int rangeEnabled = 0;
    double rangeMin = kOpenRangeMin;
    double rangeMax = kOpenRangeMax;
    DynamicArray<SVaxisScalar> verticals;
};

struct SParamCurve {
    int horizontalVariable = -1;
    double horizontalFactor = 1.0;
    double horizontalOffset = 0.0;
    RSelection horizontalSelection;
    int verticalVariable = -1;
    double verticalFactor = 1.0;
    double verticalOffset = 0.0;
    RSelection verticalSelection;
    SLineFormat format;
    QString label;
};

struct SParamPlotSetting {
    int parameter = -1; // 0 t, 1 x
    int rangeEnabled = 0;
    double rangeMin = kOpenRangeMin;
    double rangeMax = kOpenRangeMax;
    DynamicArray<SParamCurve> curves;
    SAxisSetting horizontalAxis;
    SAxisSetting verticalAxis;
};

// selections holds exactly selectionCount elements; a frame with none still gives one page.
struct SContourSetting {
    int drawContour = 1;
    int variable = -1;
    double factor = 1.0;
    double offset = 0.0;
    double aspectRatio = 1.0;
    int paint = 1;
    int paintMode = 0; // 0 colour, 1 grey scale
    int line = 1;
    int valueLabels = 0;
    int selectionCount = 0;
    DynamicArray<RSelection> selections;
    DynamicArray<double> levels;
    int autoLevels = 1;
    int legend = 1;
    int xyScale = 0;
    int areaVariable = -1;
    double areaMin = kOpenRangeMin;
    double areaMax = kOpenRangeMax;
    int areaScaleOnly = 0;
    int vector = 0;
    int vectorHorizontal = -1;
    int vectorVertical = -1;
    double vectorRatio = 1.0;
    double vectorMax = 0.0;
};

// One frame setting. Only the block named by plotType is used, copied or saved.
struct RFrameSetting {
    int plotType = 0; // the stored number of a PlotKind
    QString title;
    bool plot = true;
    SGraphSetting graph;
    SParamPlotSetting parametric;
    SContourSetting contour;

    // The frame's kind; none for a stored number no kind has, which draws and saves no block.
    std::optional<PlotKind> Kind() const { return PlotKindOf(plotType); }
    // The block the frame edits and copies: its kind's, and the contour block for a number no
    // kind has.
    PlotKind BlockKind() const { return Kind().value_or(PlotKind::ContourVector); }
    void SetKind(PlotKind kind) { plotType = PlotTypeOf(kind); }
};

// Calls fn with the frame's block of the kind (graph, parametric or contour).
template <typename Frame, typename Fn> void VisitBlock(Frame& frame, PlotKind kind, Fn&& fn)
{
    switch (kind) {
    case PlotKind::Normal:
        fn(frame.graph);
        return;
    case PlotKind::Parametric:
        fn(frame.parametric);
        return;
    case PlotKind::ContourVector:
        fn(frame.contour);
        return;
    }
}

} // namespace korva
