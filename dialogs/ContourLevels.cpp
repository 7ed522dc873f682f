#include "dialogs/ContourLevels.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>

namespace korva {

TLevelGeneration GenerateContourLevels(int divisions, double max, double min, std::vector<double>& values)
{
    values.clear();
    if (divisions < 0)
        return TLevelGeneration::NoDivision;
    if (divisions >= kMaxGeneratedLevels)
        return TLevelGeneration::TooManyDivisions;
    const double span = max - min;
    if (!std::isfinite(span) || !std::isfinite(static_cast<double>(divisions) * span))
        return TLevelGeneration::RangeTooLarge;
    values.reserve(static_cast<size_t>(divisions) + 1);
    for (int k = 0; k <= divisions; ++k) {
        const double v = divisions == 0 ? min : k * span / divisions + min;
        if (!std::isfinite(v)) {
            values.clear();
            return TLevelGeneration::RangeTooLarge;
        }
        values.push_back(v);
    }
    return TLevelGeneration::Ok;
}

double StoredLevel(double value)
{
    double read = value;
    return TryStrToFloat(FloatToStr(value), read) ? read : value;
}

namespace {

// The walk over an unordered list, one value at a time.
void InsertByWalk(std::vector<double>& lines, double value, double stored)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == value)
            return;
        if (lines[i] < value) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), stored);
            return;
        }
    }
    lines.push_back(stored);
}

} // namespace

void InsertContourLevels(std::vector<double>& lines, const std::vector<double>& values, double (*stored)(double))
{
    if (values.empty())
        return;
    const bool descending = std::is_sorted(lines.begin(), lines.end(), std::greater<double>());
    if (!descending || std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); })) {
        for (double v : values)
            InsertByWalk(lines, v, stored(v));
        return;
    }
    // In a descending list every line equal to a value sits just before the value's place, so
    // walking value by value amounts to a merge that drops exact duplicates. A new line keeps
    // the value it came from for placing: it goes before the first line smaller than it.
    struct Fresh {
        double value;
        double line;
    };
    std::vector<Fresh> fresh;
    fresh.reserve(values.size());
    for (double v : values)
        fresh.push_back({v, stored(v)});
    std::stable_sort(fresh.begin(), fresh.end(), [](const Fresh& a, const Fresh& b) { return a.value > b.value; });

    std::vector<double> merged;
    merged.reserve(lines.size() + fresh.size());
    size_t i = 0;
    bool havePrevious = false;
    Fresh previous {};
    for (const Fresh& f : fresh) {
        while (i < lines.size() && !(lines[i] < f.value)) {
            merged.push_back(lines[i]);
            ++i;
        }
        // Equal lines of the old list are now the last ones taken; an equal new value was
        // taken just before (values arrive in descending order).
        const bool equalOld = i > 0 && lines[i - 1] == f.value;
        const bool equalNew = havePrevious && (previous.line == f.value || previous.value == f.value);
        if (equalOld || equalNew)
            continue;
        merged.push_back(f.line);
        previous = f;
        havePrevious = true;
    }
    merged.insert(merged.end(), lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
    lines = std::move(merged);
}

} // namespace korva
