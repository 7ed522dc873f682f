#pragma once
// The contour card's value generator: n + 1 values evenly spread between a minimum and a
// maximum, merged into the value list, which runs from the largest value at the top to the
// smallest at the bottom.
#include <vector>

namespace korva {

// One "Add" makes at most this many values: the list is shown and stored line by line.
inline constexpr int kMaxGeneratedLevels = 1000;

enum class TLevelGeneration {
    Ok,
    TooManyDivisions, // more than kMaxGeneratedLevels values asked for
    RangeTooLarge, // max - min, or a value between them, is not a finite number
    NoDivision, // a negative division count
};

// The values for k = 0 .. divisions: min when divisions is 0, else k * (max - min) / divisions
// + min, computed in that order.
TLevelGeneration GenerateContourLevels(int divisions, double max, double min, std::vector<double>& values);

// Inserts each value, in the given order, into the list of line numbers: the lines are walked
// from the top; a line equal to the value drops it; the value goes before the first line that
// is smaller, or to the end. stored(v) is the number the new line will hold (its text read
// back). A list already in descending order is merged in O(lines + values log values).
void InsertContourLevels(std::vector<double>& lines, const std::vector<double>& values, double (*stored)(double));

// The number a line made from v holds once its text is read back.
double StoredLevel(double value);

} // namespace korva
