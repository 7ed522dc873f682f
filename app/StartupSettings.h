#pragma once
// The preferences the main window reads at start-up, and the size of its first window: an A4
// landscape page at the start zoom plus the window's frame, menu, tool bar, tabs, scroll bars
// and status bar.
#include "plots/PreferenceDefaults.h"

#include <QString>

#include <cstdint>

namespace korva {

class Registry;

// Opens the preferences key "Software\Tamir\Korva" one level at a time; false when a level is
// missing.
bool OpenPreferenceKey(Registry& registry);

// Reads fonts 1 to 4, pens 3 and 4 and the line width, storing each value as it is read. The
// first value that cannot be read ends the reading; its name is returned (empty when all were
// read or the key is missing) and it and the later values keep what they had.
QString ReadPenFont(PlotTables& tables, double& plotLineWidth);

struct TStartupWindowSetting {
    int FitWindow = 0;
    double StartupRatio = kDefaultStartupRatio;
};

// "fit window" and, while it is 0, "startup ratio". A value that cannot be read, or a ratio
// that is not a finite number above 0, gives both defaults.
TStartupWindowSetting ReadStartupWindow();

struct TGeneralSetting {
    int64_t MaxValueCount = kDefaultMaxValueCount;
    int ThreadCount = 4;
};

// "MaxValueCount" (a count below 1 keeps the default) and "ThreadCount" (clamped to the worker
// counts a build can run).
TGeneralSetting ReadGeneralSetting();

struct TStartupWindow {
    int width = 0;
    int height = 0;
    double startupRatio = kDefaultStartupRatio; // zoom in percent of every new page
};

// The first window's size and the start zoom on a screen of the given size: fitted to the
// screen, or the ratio halved until page and window fit.
TStartupWindow StartupWindowSize(const TStartupWindowSetting& setting, int screenWidth, int screenHeight);

} // namespace korva
