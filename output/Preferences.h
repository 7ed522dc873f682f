#pragma once
// The preferences dialog's values: checked from the dialog's texts as a whole, applied to the
// main window and written to the preferences key in the order and with the types that the
// start-up reader reads back.
#include "pages/ROrvane.h"
#include "platform/Canvas.h"
#include "plots/PageWorkers.h"
#include "plots/PreferenceDefaults.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <optional>

namespace korva {

class TKorvaHost;

// The number fields of the dialog.
enum class TPreferenceField { Ratio, ThreadCount, MaxValueCount, PlotLineWidth, ContourWidth, VectorWidth };

// The store reads the capacity back as a signed 32-bit value, and a build waits on at most
// this many workers.
inline constexpr int64_t kMaxPreferredValueCount = std::numeric_limits<int32_t>::max();
inline constexpr int kMaxPreferredThreadCount = kMaxThreadCount;

// Whether text converts to a value of the field within its range: ratio, thread count and
// capacity are integers of at least 1 (the count at most 64, the capacity at most 2147483647),
// the widths finite numbers above 0.
bool PreferenceFieldValid(TPreferenceField field, const QString& text);

// What the dialog holds, as entered.
struct TPreferenceTexts {
    struct Font {
        QString faceName;
        bool bold = false;
        bool italic = false;
        QString psFont;
    };
    bool fitScreen = false;
    QString ratio;
    QString threadCount;
    QString maxValueCount;
    Font fonts[4];
    QString plotLineWidth;
    QString contourWidth;
    TColor contourColor = 0;
    QString vectorWidth;
    TColor vectorColor = 0;
};

// The values as the main window keeps them and the key stores them.
struct TPreferenceValues {
    int FitWindow = 0;
    double StartupRatio = kDefaultStartupRatio; // used only while FitWindow is 0
    int ThreadCount = kDefaultThreadCount;
    int64_t MaxValueCount = kDefaultMaxValueCount;
    SFontEntry Fonts[4]; // fonts 1 to 4
    SPenEntry ContourPen; // pen 3
    SPenEntry VectorPen; // pen 4
    double PlotLineWidth = kDefaultPlotLineWidth;
};

// All values, or nothing when a field is invalid (the first such field in *invalid). The ratio
// counts only while "ratio (%)" is chosen. A bold font gets weight 800, any other 400.
std::optional<TPreferenceValues> ParsePreferences(const TPreferenceTexts& texts, TPreferenceField* invalid = nullptr);

// Into the main window: the start zoom only while the window is not fitted to the screen.
void ApplyPreferences(const TPreferenceValues& values, TKorvaHost& host);

// Where the values go, so that their order and types can be followed.
class TPreferenceWriter {
public:
    virtual ~TPreferenceWriter() = default;
    virtual bool WriteInteger(const QString& name, int value) = 0;
    virtual bool WriteFloat(const QString& name, double value) = 0;
    virtual bool WriteString(const QString& name, const QString& value) = 0;
};

// The 25 values in their stored order ("startup ratio" only while "fit window" is 0); false
// at the first value that could not be written.
bool WritePreferenceValues(const TPreferenceValues& values, TPreferenceWriter& writer);

// Opens (creating them) the levels of the preferences key and writes the values; false when
// the key could not be opened or a value not written.
bool SavePreferences(const TPreferenceValues& values);

} // namespace korva
