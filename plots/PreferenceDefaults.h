#pragma once
// The stored preferences as both their reader at start-up and their writer, the preferences
// dialog, see them: the key, the names of the numbered values and the defaults.
#include "pages/ROrvane.h"

#include <QString>

#include <cstdint>

namespace korva {

inline constexpr double kDefaultStartupRatio = 100.0;
inline constexpr int64_t kDefaultMaxValueCount = 10000000;
inline constexpr double kDefaultPlotLineWidth = 0.5;

// The longest font face or PostScript name taken from the stored preferences; a longer one is
// cut there (a megabyte of face name would slow every page it is drawn on).
inline constexpr int kMaxFontNameLength = 255;

// The key's levels below the root, opened one inside the other.
inline constexpr const char* kPreferenceKeyLevels[] = {"Software", "Tamir", "Korva"};

// A numbered value's name, "#%03d " and the field: PreferenceValueName(3, "Width") is "#003 Width".
QString PreferenceValueName(int number, const char* field);

// Fonts 1 and 2 Gothic, 3 and 4 Mincho, pens 3 and 4 half a point black, line width 0.5;
// the other entries keep the library's defaults.
void ResetPenFont(PlotTables& tables, double& plotLineWidth);

} // namespace korva
