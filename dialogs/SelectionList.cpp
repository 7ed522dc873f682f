/*
 * Helpers for the selection list: naming grids by parameter mask, finding selections by one, two
 * or masked components, inserting, sorting and removing rows, and reading a line-format field
 * shared by chosen rows. FindValueSorted needs the list ordered on its component, as
 * SortByComponent leaves it. The other searches scan in row order and accept any order.
 */
#include "dialogs/SelectionList.h"

#include <algorithm>
#include <cmath>

namespace korva {

int ComponentOfMask(int mask)
{
    // Only a lone x or y bit picks that component; t, combined masks and 0 all give component 0.
    if (mask == 2)
        return 1;
    if (mask == 4)
        return 2;
    return 0;
}

QString SelectionGridName(int mask)
{
    static const struct {
        int bit;
        const char* name;
    } parts[] = {{1, "t"}, {2, "x"}, {4, "y"}, {16, "element"}};
    QString name = QStringLiteral("(");
    bool first = true;
    // Names follow t, x, y, element order: mask 3 gives "(t,x)", 16 gives "(element)" and 0 gives
    // "()". Bit 8 is never named.
    for (const auto& part : parts) {
        if ((mask & part.bit) == 0)
            continue;
        if (!first)
            name += QLatin1Char(',');
        name += QLatin1String(part.name);
        first = false;
    }
    return name + QLatin1Char(')');
}

bool FindValueSorted(const std::vector<RSelection>& list, int component, double value, double tol, int& position)
{
    const int n = static_cast<int>(list.size());
    if (n == 0) {
        position = 0;
        return false;
    }
    int hi = n;
    int lo = 0;
    int mid = n / 2;
    // The same bisection as FindValueInSelParam, over any component, with a strict tolerance. When
    // nothing matches, position is the insertion point.
    for (;;) {
        const double d = value - list[static_cast<size_t>(mid)].param.value[component];
        if (std::fabs(d) < tol) {
            position = mid;
            return true;
        }
        if (d > 0) {
            if (lo == mid) {
                position = hi;
                return false;
            }
            lo = mid;
        } else {
            if (hi == mid) {
                position = mid;
                return false;
            }
            hi = mid;
        }
        mid = (hi + lo) / 2;
    }
}

bool FindValueMasked(const std::vector<RSelection>& list, int mask, const double v[3], double tol, int& position)
{
    for (size_t row = 0; row < list.size(); ++row) {
        const double* e = list[row].param.value;
        bool equal = true;
        // Bit k of the mask selects component k and unmasked components are ignored, so mask 0
        // matches the first row. The tolerance here is inclusive.
        for (int k = 0; k < 3 && equal; ++k)
            if ((mask & (1 << k)) != 0 && !(std::fabs(v[k] - e[k]) <= tol))
                equal = false;
        if (equal) {
            position = static_cast<int>(row);
            return true;
        }
    }
    // When nothing matches, position is the list length.
    position = static_cast<int>(list.size());
    return false;
}

bool FindValuePair(
    const std::vector<RSelection>& list, int component1, int component2, double a, double b, double tol, int& position)
{
    for (size_t row = 0; row < list.size(); ++row) {
        const double* e = list[row].param.value;
        // The first row, in row order, with both components within tolerance (inclusive).
        if (std::fabs(a - e[component1]) <= tol && std::fabs(b - e[component2]) <= tol) {
            position = static_cast<int>(row);
            return true;
        }
    }
    position = static_cast<int>(list.size());
    return false;
}

void InsertNewSelection(std::vector<RSelection>& list, int position, const double v[3])
{
    RSelection fresh;
    for (int k = 0; k < 3; ++k)
        fresh.param.value[k] = v[k];
    // New selections get param.index 1. The position is clamped, so an out-of-range value inserts
    // at the front or at the end.
    fresh.param.index = 1;
    position = std::clamp(position, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + position, std::move(fresh));
}

void SortByComponent(std::vector<RSelection>& list, int component)
{
    // The sort is stable, so rows with equal values keep their relative order.
    std::stable_sort(list.begin(), list.end(), [component](const RSelection& a, const RSelection& b) {
        return a.param.value[component] < b.param.value[component];
    });
}

namespace {

template <typename T, typename Get>
T Common(const std::vector<RSelection>& list, const std::vector<int>& rows, Get get, T mixed)
{
    // An empty row set counts as mixed, and each row must be a valid index into the list. Values
    // are compared with ==, so a NaN label position reads as mixed.
    if (rows.empty())
        return mixed;
    const T first = get(list[static_cast<size_t>(rows[0])].format);
    for (size_t i = 1; i < rows.size(); ++i)
        if (!(get(list[static_cast<size_t>(rows[i])].format) == first))
            return mixed;
    return first;
}

} // namespace

int CommonColor(const std::vector<RSelection>& list, const std::vector<int>& rows)
{
    return Common(
        list, rows, [](const SLineFormat& f) { return f.color; }, kMixedInt);
}

int CommonLineStyle(const std::vector<RSelection>& list, const std::vector<int>& rows)
{
    return Common(
        list, rows, [](const SLineFormat& f) { return f.lineStyle; }, kMixedInt);
}

int CommonMarker(const std::vector<RSelection>& list, const std::vector<int>& rows)
{
    return Common(
        list, rows, [](const SLineFormat& f) { return f.marker; }, kMixedInt);
}

int CommonMarkerInterval(const std::vector<RSelection>& list, const std::vector<int>& rows)
{
    return Common(
        list, rows, [](const SLineFormat& f) { return f.markerInterval; }, kMixedInt);
}

int CommonLabelMode(const std::vector<RSelection>& list, const std::vector<int>& rows)
{
    return Common(
        list, rows, [](const SLineFormat& f) { return f.labelMode; }, kMixedInt);
}

double CommonLabelPosition(const std::vector<RSelection>& list, const std::vector<int>& rows)
{
    return Common(
        list, rows, [](const SLineFormat& f) { return f.labelPosition; }, kMixedDouble);
}

QString CommonLabel(const std::vector<RSelection>& list, const std::vector<int>& rows)
{
    return Common(
        list, rows, [](const SLineFormat& f) { return f.label; }, kMixedText);
}

void RemoveRows(std::vector<RSelection>& list, const std::vector<int>& rows)
{
    size_t next = 0;
    size_t kept = 0;
    for (size_t row = 0; row < list.size(); ++row) {
        // rows must be ascending, because the cursor next only moves forward. A row listed out of
        // order is kept, a repeated row is removed once, and rows beyond the list are ignored.
        if (next < rows.size() && rows[next] == static_cast<int>(row)) {
            ++next;
            continue;
        }
        // Kept rows slide down in one pass and keep their order; the tail is then cut off.
        if (kept != row)
            list[kept] = std::move(list[row]);
        ++kept;
    }
    list.resize(kept);
}

} // namespace korva
