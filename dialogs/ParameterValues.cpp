/*
 * Keeps selection lists ordered by t. The bisection search reports either a match or the insertion
 * point, insertion uses that point, and sorting restores the order the search needs.
 */
#include "dialogs/ParameterValues.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>

namespace korva {

int FindValueInSelParam(const std::vector<RSelection>& list, double value, double tolerance, int& position)
{
    const int n = static_cast<int>(list.size());
    position = 0;
    if (n == 0)
        return 0;
    int lo = 0;
    int hi = n;
    int mid = n / 2;
    // Example over t values 1, 2, 3 with value 2.5: mid 1 moves lo to 1, mid 2 moves hi to 2, then
    // mid 1 meets lo == mid and returns position 2, just before 3.
    for (;;) {
        const double d = value - list[static_cast<size_t>(mid)].param.value[0];
        if (std::fabs(d) < tolerance) {
            position = mid;
            return 1;
        }
        if (d > 0) {
            if (lo == mid) {
                position = hi;
                return 0;
            }
            lo = mid;
        } else {
            if (hi == mid) {
                position = mid;
                return 0;
            }
            hi = mid;
        }
        mid = (hi + lo) / 2;
    }
}

int InsertSelectedParameter(std::vector<RSelection>& list, const double values[3])
{
    int position = 0;
    // A match within tolerance inserts nothing, so each t value is listed at most once.
    if (FindValueInSelParam(list, values[0], kParameterTolerance, position) == 1)
        return 1;
    RSelection fresh;
    std::copy(values, values + 3, fresh.param.value);
    list.insert(list.begin() + position, fresh);
    return 0;
}

void SortSelectionsByT(std::vector<RSelection>& list)
{
    std::stable_sort(list.begin(), list.end(),
        [](const RSelection& a, const RSelection& b) { return a.param.value[0] < b.param.value[0]; });
}

QString ParameterValueText(double value) { return QFormatC("%.8g", value); }

int GetValueIndexInParam(double value, int component, const RParam* values, int count, double tolerance)
{
    if (values == nullptr || component < 0 || component > 2)
        return -1;
    // A count of zero or below skips the loop and gives -1.
    for (int k = 0; k < count; ++k) {
        if (std::fabs(value - values[k].value[component]) < tolerance)
            return k;
    }
    return -1;
}

} // namespace korva
