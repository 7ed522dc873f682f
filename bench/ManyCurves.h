#pragma once
// Data for a page of many curves: one variable over t x x, written as a data file and a document
// whose one normal frame draws the variable over x with one selection for each of the first
// `curves` time points. The values are a damped wave whose frequency grows with t.
//
//   <dir>/curves.txt              "points", the x values, then per time point its t and values
//   <dir>/curves-<curves>.Korva   the document, naming ./curves.txt
#include <QString>

#include <vector>

namespace korva::bench {

struct ManyCurvesShape {
    int times = 800;
    int points = 5000;
};

// Writes the data file and one document per curve count (at most shape.times curves); false
// with a message on stderr when a file cannot be written.
bool WriteManyCurves(const QString& dir, const ManyCurvesShape& shape, const std::vector<int>& curveCounts);

QString ManyCurvesDataPath(const QString& dir);
QString ManyCurvesDocumentPath(const QString& dir, int curves);

} // namespace korva::bench
