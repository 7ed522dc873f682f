#pragma once
// Page builders of normal graphs and parametric plots. Each draws one page, already begun by
// plsizeEx, from one frame setting of the build context and ends it with plexitEx.
#include "plots/BuildContext.h"
#include "plots/PageWorkers.h"

#include <QString>

namespace korva {

class ROrvanePage;
class RGraph;
struct SLineFormat;

// Normal plot: one curve per vertical-axis variable, or per selection of it. Automatic curve
// names of selections labelled "[undef]" are written back into the frame setting. Returns 0.
int CreateNormalGraph(const TPageBuildContext& context, int frameIndex, ROrvanePage* page);
// Parametric plot: returns 0, or 1 when the page shows that a curve's two variables run over
// different grids.
int CreateParametricPlot(const TPageBuildContext& context, int frameIndex, ROrvanePage* page);
// What a parametric page shows instead of its plot (CreateParametricPlot answers 1) when a curve's
// two variables lie on different grids.
inline constexpr char kParameterGridsDifferMessage[]
    = "Parameter grid must be same grid between horizontal and vertical.";

// Puts the two graph builders into a build's builder table (plot types 0 and 1); the context
// must stay as it is until the build has ended.
void SetGraphPageBuilders(TPageBuilderTable& table, const TPageBuildContext& context);

// Name of a curve made from the parameters a selection fixes (bits 1 t, 2 x, 4 y, 16 element).
QString AutomaticCurveName(int selectionParameters, const RParam& param);

// The graph codes of a line format: mark, style, marker interval and label position. Numbers
// outside the tables are brought to the nearest valid one.
struct SCurveCodes {
    int mark = 0;
    int style = 0;
    int markerInterval = 1;
    double labelPosition = -1;
};
SCurveCodes CurveCodes(const SLineFormat& format);

} // namespace korva
