#pragma once
// Data for a page of many curves, in the two layouts solvers write, each as a data file and a
// document whose one normal frame draws the first variable over x with one selection for each
// of the first `curves` time points. The values are a damped wave whose frequency grows with t.
//
// Shared grid: one variable over t x x, the x grid written once before the times.
//   <dir>/curves.txt              "points", the x values, then per time point its t and values
//   <dir>/curves-<curves>.Korva   the document, naming ./curves.txt
// Grid per time: each block "STEP n TIME t" lists its own x with two variables on each line,
// so that every time point gets an x grid of its own.
//   <dir>/steps.txt               per time point "STEP n TIME t", then lines "x v1 v2"
//   <dir>/steps-<curves>.Korva    the document, naming ./steps.txt
#include <QString>

#include <vector>

namespace korva::bench {

enum class ManyCurvesLayout { SharedGrid, GridPerTime };

struct ManyCurvesShape {
    int times = 800;
    int points = 5000;
    ManyCurvesLayout layout = ManyCurvesLayout::SharedGrid;
};

// Writes the data file and one document per curve count (at most shape.times curves); false
// with a message on stderr when a file cannot be written.
bool WriteManyCurves(const QString& dir, const ManyCurvesShape& shape, const std::vector<int>& curveCounts);

QString ManyCurvesDataPath(const QString& dir, ManyCurvesLayout layout = ManyCurvesLayout::SharedGrid);
QString ManyCurvesDocumentPath(
    const QString& dir, int curves, ManyCurvesLayout layout = ManyCurvesLayout::SharedGrid);

} // namespace korva::bench
