#include "plots/GraphPages.h"

#include "loader/DataStoreRecords.h"
#include "pages/ROrvane.h"
#include "platform/NumberText.h"
#include "plots/RGraph.h"

#include <algorithm>
#include <vector>

namespace korva {
namespace {

// Where every graph page puts its title, graph and message.
constexpr double kTitleX = 150, kTitleY = 195, kTitleHeight = 8;
constexpr double kMessageX = 20, kMessageY = 190, kMessageHeight = 5;
constexpr double kFrameX1 = 80, kFrameY1 = 50, kFrameX2 = 220, kFrameY2 = 180;

void DrawTitle(ROrvanePage* page, const QString& title)
{
    plfontEx(page, 1);
    mdsymbEx(page, kTitleX, kTitleY, kTitleHeight, title, 0, static_cast<int>(title.size()));
}

void DrawMessage(ROrvanePage* page, const QString& message)
{
    symbolEx(page, kMessageX, kMessageY, kMessageHeight, message, 0, static_cast<int>(message.size()));
}

void SetXAxis(RGraph& graph, const SAxisSetting& a)
{
    graph.SetXAxis(a.label, a.logScale, a.autoScale, a.flags, a.scale);
}

int AddYAxis(RGraph& graph, int id, const SAxisSetting& a)
{
    return graph.AddYAxis(id, a.label, a.logScale, a.autoScale, a.flags, a.scale);
}

// Appends a curve whose points `fill` appends in place; a curve left without points is taken
// out again. Returns the number of points.
template <typename Fill>
size_t AddCurve(RGraph& graph, const QString& name, int axisId, const SCurveCodes& codes, Fill fill)
{
    const int set
        = graph.AddDataSet(name, axisId, codes.mark, codes.markerInterval, codes.style, codes.labelPosition, 0) - 1;
    std::vector<RVector>& points = graph.dataSets.back().points;
    fill(points);
    const size_t count = points.size();
    graph.dataSets.back().count = static_cast<int>(count);
    if (count == 0)
        graph.DeleteDataSet(set);
    return count;
}

bool InRange(int enabled, double v, double lo, double hi) { return enabled == 0 || (v >= lo && v <= hi); }

// Where a stored value goes on the graph: its horizontal coordinate x0 must lie in the frame's
// range when the range is on; both coordinates are then scaled.
struct CurveScale {
    int rangeEnabled;
    double rangeMin, rangeMax;
    double xFactor, xOffset;
    double yFactor, yOffset;

    CurveScale(const SGraphSetting& G, const SVaxisScalar& u)
        : rangeEnabled(G.rangeEnabled)
        , rangeMin(G.rangeMin)
        , rangeMax(G.rangeMax)
        , xFactor(G.factor)
        , xOffset(G.offset)
        , yFactor(u.factor)
        , yOffset(u.offset)
    {
    }
    bool Point(double x0, double value, RVector& out) const
    {
        if (!InRange(rangeEnabled, x0, rangeMin, rangeMax))
            return false;
        out = {x0 * xFactor + xOffset, value * yFactor + yOffset};
        return true;
    }
};

// The points of a curve from the store: the entries of a variable at a selection (or all of
// them) over horizontal parameter h. The graph keeps no list of them but has them gathered
// again when it draws the curve, so that a page of many long curves holds the points of one
// curve at a time.
struct StoreCurve {
    const TPageStore* store;
    int variable;
    int mode;
    bool selected;
    RParam selection;
    int h;
    CurveScale scale;

    void operator()(const RPointBlock& take) const
    {
        RVector block[256];
        size_t n = 0;
        auto visit = [&](const RParam* entries, int count, int) {
            for (const RParam* q = entries; q != entries + count; ++q) {
                if (!scale.Point(q->value[h], store->GetScalar(q->index), block[n]))
                    continue;
                if (++n == std::size(block)) {
                    take(block, n);
                    n = 0;
                }
            }
        };
        store->VisitSelectionScalar(variable, mode, selected ? &selection : nullptr, visit);
        if (n > 0)
            take(block, n);
    }
};

} // namespace

SCurveCodes CurveCodes(const SLineFormat& format)
{
    // Marker numbers run from 1 to 9 (format value 0 to 8, -1 none); colours are 0 to 99 (10
    // and more wrap onto 1 to 9); line styles 0 to 8.
    const int marker = std::clamp(format.marker, -1, mkMaxPTN - 1);
    const int color = std::clamp(format.color, 0, 99);
    SCurveCodes codes;
    if (format.lineStyle >= 0) {
        codes.mark = marker + 1;
        codes.style = color + 100 * std::min(format.lineStyle, 8);
    } else {
        codes.mark = -(marker + 1);
        codes.style = color;
    }
    codes.markerInterval = format.markerInterval;
    if (format.labelMode == 0)
        codes.labelPosition = -1.0;
    else if (format.labelMode == 2)
        codes.labelPosition = 2.0;
    else
        codes.labelPosition = format.labelPosition;
    return codes;
}

constexpr int kParameterBits = kParameterT | kParameterX | kParameterY | kParameterElement;

QString AutomaticCurveName(int selectionParameters, const RParam& param)
{
    static const char* const letters[3] = {"t", "x", "y"};
    std::vector<int> fixed;
    if ((selectionParameters & kParameterElement) != 0) {
        fixed = {1, 2};
    } else {
        for (int k = 0; k < 3; ++k)
            if ((selectionParameters & (1 << k)) != 0)
                fixed.push_back(k);
    }
    if (fixed.size() == 1)
        return QString::fromLatin1(letters[fixed[0]]) + "=" + QFormatC("%12.5E", param.value[fixed[0]]);
    if (fixed.size() >= 2)
        return QFormatC("(%10.3E,%10.3E)", param.value[fixed[0]], param.value[fixed[1]]);
    return QString();
}

int CreateNormalGraph(const TPageBuildContext& context, int frameIndex, ROrvanePage* page)
{
    if (frameIndex < 0 || frameIndex >= context.FrameSetting.Length()) {
        plexitEx(page);
        return 0;
    }
    const RFrameSetting& frame = context.FrameSetting[frameIndex];
    const SGraphSetting& G = frame.graph;
    const TPageStore* store = context.DataLoader;
    RGraph graph;
    SetXAxis(graph, G.horizontalAxis);

    const int entries = G.verticals.Length();
    // An entry owns an axis when its axisOwner is its own index; curves whose owner names no
    // such entry go on the first axis.
    auto owns = [&](int k) { return k >= 0 && k < entries && G.verticals[k].axisOwner == k; };
    int firstOwner = -1;
    for (int k = 0; k < entries && firstOwner < 0; ++k)
        if (owns(k))
            firstOwner = k;

    long long total = 0;
    DynamicArray<RParam> list;
    for (int i = 0; i < entries; ++i) {
        const SVaxisScalar& u = G.verticals[i];
        SScalarTable info;
        const bool known = store && store->GetScalarInfo(u.variable, &info) == 0;
        if (u.axisOwner == i)
            AddYAxis(graph, i, u.axis);
        const int owner = owns(u.axisOwner) ? u.axisOwner : firstOwner;

        const CurveScale scale(G, u);
        // One curve over horizontal parameter h from the store's entries for the selection (or
        // none).
        auto addCurve = [&](const QString& name, const SCurveCodes& codes, int h, int mode, const RParam* selection) {
            const StoreCurve source {store, u.variable, mode, selection != nullptr, selection ? *selection : RParam(), h,
                scale};
            const int set = graph.AddDataSetFrom(
                                name, owner, codes.mark, codes.markerInterval, codes.style, codes.labelPosition, source)
                - 1;
            const int count = graph.dataSets.back().count;
            if (count == 0)
                graph.DeleteDataSet(set);
            total += count;
        };

        if (u.selectionCount == 0) {
            if (!known || owner < 0)
                continue;
            const int h = (info.parameters & kParameterT) != 0 ? 0 : (info.parameters & kParameterX) != 0 ? 1 : 2;
            addCurve(GetScalarName(context, u.variable), CurveCodes(u.format), h, h, nullptr);
            continue;
        }
        const int selections = std::min(u.selectionCount, u.selections.Length());
        // Automatic curve names are written back into the frame's own selections, which this
        // holder shares.
        DynamicArray<RSelection> shared = u.selections;
        for (int s = 0; s < selections; ++s) {
            RSelection& r = shared[s];
            SLineFormat F = r.format;
            auto inherit = [](int own, int variable) { return own == kNotOverridden ? variable : own; };
            F.color = inherit(r.format.color, u.format.color);
            F.lineStyle = inherit(r.format.lineStyle, u.format.lineStyle);
            F.marker = inherit(r.format.marker, u.format.marker);
            F.markerInterval = inherit(r.format.markerInterval, u.format.markerInterval);
            if (r.format.label == kUndefinedLabel)
                r.format.label = AutomaticCurveName(u.selectionParameters, r.param);
            // A bit set with bits no parameter has comes only from a damaged file: no selection.
            if (!known || owner < 0 || (u.selectionParameters & ~kParameterBits) != 0)
                continue;
            const int d = info.parameters - u.selectionParameters;
            const int h = d == 1 ? 0 : d == 2 ? 1 : 2;
            if (u.selectionParameters != kParameterElement) {
                addCurve(r.format.label, CurveCodes(F), h, u.selectionParameters, &r.param);
                continue;
            }
            store->CollectSelectionScalarOnElement(u.variable, &r.param, list);
            total += static_cast<long long>(AddCurve(graph, r.format.label, owner, CurveCodes(F),
                [&](std::vector<RVector>& points) {
                    points.reserve(static_cast<size_t>(list.Length()));
                    RVector v;
                    for (const RParam& q : list)
                        if (scale.Point(q.value[h], store->GetScalar(q.index), v))
                            points.push_back(v);
                }));
        }
    }

    DrawTitle(page, frame.title);
    if (total > 0) {
        graph.SetGraphOption(9, context.PlotLineWidth);
        graph.DrawGraph(page, kFrameX1, kFrameY1, kFrameX2, kFrameY2, 1, 1, 1);
    } else {
        DrawMessage(page, QStringLiteral("No selection"));
    }
    plexitEx(page);
    return 0;
}

int CreateParametricPlot(const TPageBuildContext& context, int frameIndex, ROrvanePage* page)
{
    if (frameIndex < 0 || frameIndex >= context.FrameSetting.Length()) {
        plexitEx(page);
        return 0;
    }
    const RFrameSetting& frame = context.FrameSetting[frameIndex];
    const SParamPlotSetting& B = frame.parametric;
    const TPageStore* store = context.DataLoader;
    // The running parameter is t or x; another number from a document runs over nothing.
    const int p = B.parameter;
    const bool running = (p == 0 || p == 1) && store;
    RGraph graph;
    SetXAxis(graph, B.horizontalAxis);
    AddYAxis(graph, 0, B.verticalAxis);

    // Running grid of a variable, and the other parameter its selection fixes (0 none).
    struct Side {
        bool known = false;
        int grid = -1;
        int other = 0;
    };
    auto describe = [&](int variable) {
        Side side;
        SScalarTable info;
        side.known = store && store->GetScalarInfo(variable, &info) == 0;
        side.grid = p == 0 ? info.tGrid : info.xGrid;
        const int otherBit = p == 0 ? 2 : 1;
        side.other = (info.parameters & otherBit) != 0 ? otherBit : 0;
        return side;
    };
    auto collect = [&](int variable, const Side& side, const RSelection& selection, DynamicArray<RParam>& list) {
        list = DynamicArray<RParam>();
        if (!side.known)
            return;
        if (side.other == 0)
            store->CollectSelectionScalar(variable, p, nullptr, list);
        else
            store->CollectSelectionScalar(variable, side.other, &selection.param, list);
    };

    DynamicArray<RParam> listH, listV;
    for (int k = 0; k < B.curves.Length() && running; ++k) {
        const SParamCurve& c = B.curves[k];
        const Side h = describe(c.horizontalVariable);
        collect(c.horizontalVariable, h, c.horizontalSelection, listH);
        const Side v = describe(c.verticalVariable);
        if (v.grid != h.grid) {
            DrawTitle(page, frame.title);
            DrawMessage(page, QString::fromLatin1(kParameterGridsDifferMessage));
            plexitEx(page);
            return 1;
        }
        collect(c.verticalVariable, v, c.verticalSelection, listV);
        // Paired by position; a shorter vertical list ends the curve.
        const int n = std::min(listH.Length(), listV.Length());
        AddCurve(graph, c.label, 0, CurveCodes(c.format), [&](std::vector<RVector>& points) {
            points.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                if (!InRange(B.rangeEnabled, listH[i].value[p], B.rangeMin, B.rangeMax))
                    continue;
                points.push_back({store->GetScalar(listH[i].index) * c.horizontalFactor + c.horizontalOffset,
                    store->GetScalar(listV[i].index) * c.verticalFactor + c.verticalOffset});
            }
        });
    }

    DrawTitle(page, frame.title);
    graph.SetGraphOption(9, context.PlotLineWidth);
    graph.DrawGraph(page, kFrameX1, kFrameY1, kFrameX2, kFrameY2, 1, 1, 1);
    plexitEx(page);
    return 0;
}

void SetGraphPageBuilders(TPageBuilderTable& table, const TPageBuildContext& context)
{
    table[PlotKind::Normal]
        = [&context](TOrvanePageCreate& worker) { return CreateNormalGraph(context, worker.FrameIndex, worker.Page); };
    table[PlotKind::Parametric] = [&context](
                   TOrvanePageCreate& worker) { return CreateParametricPlot(context, worker.FrameIndex, worker.Page); };
}

} // namespace korva
