#pragma once
// The one list of a frame setting's fields. Each record's fields are listed once, in the order a
// document stores them, by a function template that three walkers follow: the document writer
// (with the record const), the document reader, and the deep copy (FrameSettingCopy.h), which
// takes every field of the source and gives it to the destination. A field added to a record
// and listed here is therefore saved, read and copied alike.
//
// A field has a name (for the writer's messages), a type (Int, Bool, Double, Text; Ranged and
// Mask for the integers the reader checks) and, when later versions added it, the version that
// first stores it and the value an older document implies. CopyOnly lists a field that a
// document does not hold but a copy must carry. Begin and End bracket one comma-text line; the
// elements of a counted list follow as lines of their own after the line that holds the count.
//
// A walker provides, besides the field calls:
//   Count(name, list) -> the number of elements Elements(list, count, fields) then walks;
//   SelectionCount(ownerCount, selections) and Selections(ownerCount, selections, count, fields)
//     for a selection array with the count field that goes with it;
//   ChildGrids(name, grids, childCount) for the two child grids of a point, after its count;
//   Doubles(name, values) for a list of numbers held in one line.
#include "loader/DataStoreRecords.h"
#include "plots/RFrameSetting.h"

#include <concepts>
#include <optional>
#include <type_traits>

namespace korva {

// The first document version that stores a field.
struct Since {
    int version;
};

// Versions from which later fields are stored.
inline constexpr int kRangeVersion = 1000102; // ranges: above this
inline constexpr int kAreaVersion = 1000299; // contour area filter: above this
inline constexpr int kValueLabelVersion = 1000304; // contour value labels: above this
inline constexpr int kCurveLabelVersion = 1000301; // normal-plot selection labels: from this on

inline constexpr Since kRanges {kRangeVersion + 1};
inline constexpr Since kAreaFilter {kAreaVersion + 1};
inline constexpr Since kValueLabels {kValueLabelVersion + 1};
inline constexpr Since kCurveLabels {kCurveLabelVersion};

// The parameters a normal-plot variable's selections may fix.
inline constexpr int kSelectionParameterBits = kParameterT | kParameterX | kParameterY | kParameterElement;

template <typename Io, typename Axis> void AxisFields(Io& io, Axis& axis)
{
    io.Text("axis label", axis.label);
    io.Int("logarithmic", axis.logScale);
    io.Int("automatic scale", axis.autoScale);
    io.Int("axis flags", axis.flags);
    io.Double("scale minimum", axis.scale.min);
    io.Double("scale interval", axis.scale.interval);
    io.Double("minor interval", axis.scale.minorInterval);
    io.Int("major count", axis.scale.majorCount);
    io.Int("exponent", axis.scale.exponent);
}

template <typename Io, typename Param> void PointFields(Io& io, Param& param)
{
    io.Ranged("child grid count", param.childCount, 0, 2);
    io.ChildGrids("child grids", param.childGrids, param.childCount);
    io.Int("point index", param.index);
    for (auto& v : param.value)
        io.Double("parameter value", v);
}

// Colour, line style, marker and label placement; the marker interval only where the record
// stores it. The label text is listed by the caller, since where a document holds it differs.
template <typename Io, typename Format> void FormatFields(Io& io, Format& format, bool storedMarkerInterval)
{
    io.Int("colour", format.color);
    io.Int("line style", format.lineStyle);
    io.Int("marker", format.marker);
    if (storedMarkerInterval)
        io.Int("marker interval", format.markerInterval);
    else
        io.CopyOnly("marker interval", format.markerInterval);
    io.Int("label mode", format.labelMode);
    io.Double("label position", format.labelPosition);
}

// One selection. A normal plot's selection is a curve and stores its whole format with the
// label last; the selections of a parametric curve's axis and of a contour frame store neither
// the marker interval nor the label.
template <typename Io, typename Selection> void SelectionFields(Io& io, Selection& s, bool curve)
{
    FormatFields(io, s.format, curve);
    PointFields(io, s.param);
    if (curve)
        io.Text("label", s.format.label, kCurveLabels, kUndefinedLabel);
    else
        io.CopyOnly("label", s.format.label);
}

template <typename Io, typename Vertical> void VerticalFields(Io& io, Vertical& v)
{
    io.Begin();
    io.Int("variable", v.variable);
    io.Int("axis owner", v.axisOwner);
    FormatFields(io, v.format, true);
    io.CopyOnly("label", v.format.label);
    io.Mask("selection parameters", v.selectionParameters, kSelectionParameterBits);
    AxisFields(io, v.axis);
    io.Double("factor", v.factor);
    io.Double("offset", v.offset);
    const int selections = io.SelectionCount(v.selectionCount, v.selections);
    io.End();
    io.Selections(v.selectionCount, v.selections, selections, [&io](auto& s) {
        io.Begin();
        SelectionFields(io, s, true);
        io.End();
    });
}

template <typename Io, typename Graph> void GraphFields(Io& io, Graph& g)
{
    io.Begin();
    io.Int("horizontal parameter", g.horizontalParameter);
    AxisFields(io, g.horizontalAxis);
    io.Double("factor", g.factor);
    io.Double("offset", g.offset);
    io.Int("range enabled", g.rangeEnabled, kRanges, 0);
    io.Double("range minimum", g.rangeMin, kRanges, kOpenRangeMin);
    io.Double("range maximum", g.rangeMax, kRanges, kOpenRangeMax);
    const int verticals = io.Count("vertical axis count", g.verticals);
    io.End();
    io.Elements(g.verticals, verticals, [&io](auto& v) { VerticalFields(io, v); });
}

// One axis of a parametric curve: its variable, scaling and selection.
template <typename Io, typename Selection>
void CurveVariableFields(Io& io, auto& variable, auto& factor, auto& offset, Selection& s)
{
    io.Begin();
    io.Int("variable", variable);
    io.Double("factor", factor);
    io.Double("offset", offset);
    SelectionFields(io, s, false);
    io.End();
}

template <typename Io, typename Curve> void CurveFields(Io& io, Curve& c)
{
    CurveVariableFields(io, c.horizontalVariable, c.horizontalFactor, c.horizontalOffset, c.horizontalSelection);
    CurveVariableFields(io, c.verticalVariable, c.verticalFactor, c.verticalOffset, c.verticalSelection);
    io.Begin();
    FormatFields(io, c.format, true);
    io.CopyOnly("format label", c.format.label);
    io.Text("label", c.label);
    io.End();
}

template <typename Io, typename Parametric> void ParametricFields(Io& io, Parametric& p)
{
    io.Begin();
    io.Int("parameter", p.parameter);
    io.Int("range enabled", p.rangeEnabled, kRanges, 0);
    io.Double("range minimum", p.rangeMin, kRanges, kOpenRangeMin);
    io.Double("range maximum", p.rangeMax, kRanges, kOpenRangeMax);
    AxisFields(io, p.horizontalAxis);
    AxisFields(io, p.verticalAxis);
    const int curves = io.Count("curve count", p.curves);
    io.End();
    io.Elements(p.curves, curves, [&io](auto& c) { CurveFields(io, c); });
}

template <typename Io, typename Contour> void ContourFields(Io& io, Contour& c)
{
    io.Begin();
    io.Int("draw contour", c.drawContour);
    io.Int("variable", c.variable);
    io.Double("factor", c.factor);
    io.Double("offset", c.offset);
    io.Double("aspect ratio", c.aspectRatio);
    io.Int("paint", c.paint);
    io.Int("paint mode", c.paintMode);
    io.Int("line", c.line);
    io.Int("area variable", c.areaVariable, kAreaFilter, -1);
    io.Double("area minimum", c.areaMin, kAreaFilter, kOpenRangeMin);
    io.Double("area maximum", c.areaMax, kAreaFilter, kOpenRangeMax);
    io.Int("area scale only", c.areaScaleOnly, kAreaFilter, 0);
    const int selections = io.SelectionCount(c.selectionCount, c.selections);
    io.Int("value labels", c.valueLabels, kValueLabels, 0);
    io.End();
    io.Selections(c.selectionCount, c.selections, selections, [&io](auto& s) {
        io.Begin();
        SelectionFields(io, s, false);
        io.End();
    });
    io.Begin();
    io.Int("legend", c.legend);
    io.Int("xy scale", c.xyScale);
    io.Int("automatic levels", c.autoLevels);
    io.Doubles("levels", c.levels);
    io.End();
    io.Begin();
    io.Int("vector", c.vector);
    io.Int("vector horizontal", c.vectorHorizontal);
    io.Int("vector vertical", c.vectorVertical);
    io.Double("vector ratio", c.vectorRatio);
    io.Double("vector maximum", c.vectorMax);
    io.End();
}

// The frame's own line, before the block of its kind.
template <typename Io, typename Frame> void FrameLineFields(Io& io, Frame& frame)
{
    io.Begin();
    io.Int("kind", frame.plotType);
    io.Text("title", frame.title);
    io.Bool("drawn", frame.plot);
    io.End();
}

// The fields of a frame's block, chosen by the block's type (const for the writer).
template <typename Block, typename Record>
concept BlockOf = std::same_as<std::remove_const_t<Block>, Record>;

template <typename Io, BlockOf<SGraphSetting> Block> void BlockFields(Io& io, Block& block) { GraphFields(io, block); }
template <typename Io, BlockOf<SParamPlotSetting> Block> void BlockFields(Io& io, Block& block)
{
    ParametricFields(io, block);
}
template <typename Io, BlockOf<SContourSetting> Block> void BlockFields(Io& io, Block& block)
{
    ContourFields(io, block);
}

// The frame line, then the block of the frame's kind. A kind from a newer program has its frame
// line alone.
template <typename Io, typename Frame> void FrameFields(Io& io, Frame& frame)
{
    FrameLineFields(io, frame);
    if (const std::optional<PlotKind> kind = frame.Kind())
        VisitBlock(frame, *kind, [&io](auto& block) { BlockFields(io, block); });
}

} // namespace korva
