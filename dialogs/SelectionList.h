#pragma once
// The selection and style editor's working list without its window: the equality searches that
// decide where a new selection goes, the inserts, and the common value of a style field over
// the highlighted rows.
#include "plots/RFrameSetting.h"

#include <QString>

#include <vector>

namespace korva {

// Tolerance of the equality searches when a selection is added.
inline constexpr double kSelectionTolerance = 1e-10;
// Values that no selection holds, shown for a field whose highlighted rows disagree.
inline constexpr int kMixedInt = -9;
inline constexpr double kMixedDouble = -9.0;
inline const QString kMixedText = QStringLiteral("[various]");

// The RParam.value component a one-parameter grid of this mask lists: 0 t, 1 x, 2 y. Any other
// mask takes t, so that a list is never read at a negative index.
int ComponentOfMask(int mask);
// Name of a selection grid: "(" + t, x, y, element for the bits 1, 2, 4, 16 joined by "," + ")".
QString SelectionGridName(int mask);

// Mode 1: bisection over value[component] of a list kept ascending. Returns true with the row
// of an entry within tol (strictly), else false with the row where a new entry keeps the order.
bool FindValueSorted(const std::vector<RSelection>& list, int component, double value, double tol, int& position);
// Mode 2: the first entry equal within tol (inclusive) in each of t, x, y whose bit (1, 2, 4)
// is in mask; position = its row, else the list's length.
bool FindValueMasked(const std::vector<RSelection>& list, int mask, const double v[3], double tol, int& position);
// Mode 3: the first entry equal within tol (inclusive) in both components.
bool FindValuePair(
    const std::vector<RSelection>& list, int component1, int component2, double a, double b, double tol, int& position);

// A new selection at position with the default format and the given values, index 1.
void InsertNewSelection(std::vector<RSelection>& list, int position, const double v[3]);

// Sorts a mode-1 list ascending by value[component], keeping equal entries in their order.
void SortByComponent(std::vector<RSelection>& list, int component);

// The common value of a field over the highlighted rows: the first row's value, or the mixed
// value when another row differs. Meaningless with no highlighted row.
int CommonColor(const std::vector<RSelection>& list, const std::vector<int>& rows);
int CommonLineStyle(const std::vector<RSelection>& list, const std::vector<int>& rows);
int CommonMarker(const std::vector<RSelection>& list, const std::vector<int>& rows);
int CommonMarkerInterval(const std::vector<RSelection>& list, const std::vector<int>& rows);
int CommonLabelMode(const std::vector<RSelection>& list, const std::vector<int>& rows);
double CommonLabelPosition(const std::vector<RSelection>& list, const std::vector<int>& rows);
QString CommonLabel(const std::vector<RSelection>& list, const std::vector<int>& rows);

// Keeps the rows not highlighted (rows ascending), in their order.
void RemoveRows(std::vector<RSelection>& list, const std::vector<int>& rows);

} // namespace korva
