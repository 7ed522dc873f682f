/*
 * Pure helpers for the frame settings dialog that need no window: the text of a frame list line,
 * the plot kind a new frame gets, and per-kind block defaults. DefaultFrameBlock hands only the
 * frame's current block to the DefaultBlock overload for that block's type, and each overload
 * builds its axes through DefaultAxis.
 */
#include "dialogs/FrameSettingRules.h"

#include "plots/RGraph.h"

#include <memory>

namespace korva {

namespace {

// Every default axis is linear, scales automatically and gets the same scale record; only the
// label differs.
SAxisSetting DefaultAxis(const QString& label)
{
    SAxisSetting axis;
    axis.label = label;
    axis.logScale = 0;
    axis.autoScale = 1;
    axis.flags = 3;
    axis.scale = RScaleData {0.0, 0.2, 0.1, 5, 0};
    return axis;
}

} // namespace

QString FrameListLine(int index, const QString& title)
{
    // The shown number is one-based: index 0 with title "Heat" gives "Frame1 : Heat".
    return QStringLiteral("Frame%1 : %2").arg(index + 1).arg(title);
}

PlotKind NewFramePlotKind(int parameterBits)
{
    return (parameterBits & (kParameterY | kParameterElement)) != 0 ? PlotKind::ContourVector : PlotKind::Normal;
}

namespace {

void DefaultBlock(SGraphSetting& graph, int independentBits)
{
    // The first independent parameter in t, x, y order becomes horizontal, and bits holding x but
    // not t give 1 and the label "x". With neither t nor x set, y (2) is taken whether or not its
    // bit is set.
    graph.horizontalParameter = (independentBits & kParameterT) ? 0 : (independentBits & kParameterX) ? 1 : 2;
    static const char* const labels[] = {"t", "x", "y"};
    graph.horizontalAxis = DefaultAxis(QString::fromLatin1(labels[graph.horizontalParameter]));
    graph.factor = 1.0;
    graph.offset = 0.0;
    graph.rangeEnabled = 0;
    graph.rangeMin = kOpenRangeMin;
    graph.rangeMax = kOpenRangeMax;
    graph.verticals = DynamicArray<SVaxisScalar>();
}

void DefaultBlock(SParamPlotSetting& parametric, int independentBits)
{
    // Only t or x can be the curve parameter; without t, x (1) is used.
    parametric.parameter = (independentBits & kParameterT) ? 0 : 1;
    parametric.rangeEnabled = 0;
    parametric.rangeMin = kOpenRangeMin;
    parametric.rangeMax = kOpenRangeMax;
    parametric.curves = DynamicArray<SParamCurve>();
    parametric.horizontalAxis = DefaultAxis(QString());
    parametric.verticalAxis = DefaultAxis(QString());
}

// aspectRatio and xyScale keep their values.
void DefaultBlock(SContourSetting& contour, int)
{
    contour.drawContour = 1;
    contour.variable = -1;
    contour.factor = 1.0;
    contour.offset = 0.0;
    contour.paint = 1;
    contour.paintMode = 0;
    contour.line = 1;
    contour.valueLabels = 0;
    contour.autoLevels = 1;
    contour.levels = DynamicArray<double>();
    contour.legend = 1;
    contour.areaVariable = -1;
    contour.areaMin = kOpenRangeMin;
    contour.areaMax = kOpenRangeMax;
    contour.areaScaleOnly = 0;
    contour.selectionCount = 0;
    contour.selections = DynamicArray<RSelection>();
    contour.vector = 0;
    contour.vectorHorizontal = -1;
    contour.vectorVertical = -1;
    contour.vectorRatio = 1.0;
    contour.vectorMax = 0.0;
}

} // namespace

void DefaultFrameBlock(RFrameSetting& frame, int independentBits)
{
    // The generic lambda picks the DefaultBlock overload from the block's static type, so a block
    // type without an overload fails to compile.
    VisitBlock(frame, frame.BlockKind(), [independentBits](auto& block) { DefaultBlock(block, independentBits); });
}

std::vector<int> GraphLineColors()
{
    // A temporary plotter is built only to read its first ten line colours in order.
    const auto graph = std::make_unique<RGraph>();
    std::vector<int> colors;
    for (int i = 0; i < 10; ++i)
        colors.push_back(graph->GetLineColor(i));
    return colors;
}

} // namespace korva
