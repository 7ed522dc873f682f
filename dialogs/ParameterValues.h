#pragma once
// The working list of a contour frame's selected t values: kept in ascending order of t,
// searched by bisection and grown by one value at a time.
#include "plots/RFrameSetting.h"

#include <vector>

namespace korva {

// Two t values closer than this are the same value.
inline constexpr double kParameterTolerance = 1e-10;

// Bisection over the list, taken to be in ascending order of t (value[0]). 1 when an entry
// lies within tolerance (strictly) of value, position its index; 0 otherwise, position where
// the value belongs (0 below every entry, the length above every entry, else the first
// greater entry).
int FindValueInSelParam(const std::vector<RSelection>& list, double value, double tolerance, int& position);

// Inserts the grid point given by its t, x and y values in t order as a new selection with the
// default line format. 0 inserted, 1 refused because the t value is already listed.
int InsertSelectedParameter(std::vector<RSelection>& list, const double values[3]);

// Puts a list taken from a document into ascending order of t, keeping the order of equal
// values, so that the bisection finds every listed value.
void SortSelectionsByT(std::vector<RSelection>& list);

// The text of a t value in both lists: "%.8g".
QString ParameterValueText(double value);

// The first index k with |value - values[k].value[component]| < tolerance; -1 when there is
// none or count is below 1.
int GetValueIndexInParam(double value, int component, const RParam* values, int count, double tolerance);

} // namespace korva
