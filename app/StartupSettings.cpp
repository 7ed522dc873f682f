/*
 * Reads the start-up preferences from the registry and sizes the first window around an A4
 * landscape page at the start zoom. Each reader first opens the preference key level by level
 * through OpenPreferenceKey and falls back to defaults when that fails. ReadPenFont stores values
 * into the plot tables as it goes, so a failure part way through leaves the earlier entries
 * already changed. StartupWindowSize either fits the page to the screen or halves the stored ratio
 * until the window fits.
 */
#include "app/StartupSettings.h"

#include "pages/ROrvane.h"
#include "platform/NumberText.h"
#include "platform/Registry.h"
#include "plots/PageWorkers.h"

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

// A4 landscape in millimetres, at 96 pixels per inch.
constexpr double kPageWidth = 297.0;
constexpr double kPageHeight = 210.0;
// 96 pixels per inch over 25.4 mm per inch, about 3.78 pixels per millimetre.
constexpr double kPixelsPerMm = 96.0 / 25.4;
// What the window needs besides the page.
constexpr double kFrameWidth = 41.5;
// Added after scaling, so they never shrink with the zoom.
constexpr double kFrameHeight = 152.5;

// A stored font name, empty when missing, cut to the longest name taken without splitting a
// surrogate pair.
QString FontName(const Registry& registry, const QString& valueName)
{
    QString text = registry.ReadString(valueName).value_or(QString());
    // The cut can end on the first half of a pair, and the chop removes that lone high surrogate.
    if (text.size() > kMaxFontNameLength) {
        text.truncate(kMaxFontNameLength);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

} // namespace

bool OpenPreferenceKey(Registry& registry)
{
    // A missing level ends the walk at once, since the later levels live beneath it.
    for (const char* level : kPreferenceKeyLevels) {
        if (!registry.OpenKey(QLatin1String(level), false))
            return false;
    }
    return true;
}

QString ReadPenFont(PlotTables& tables, double& plotLineWidth)
{
    Registry registry(true);
    if (!OpenPreferenceKey(registry))
        return {};
    const auto name = PreferenceValueName;
    // Fonts are numbered 1 to 4 in the value names but stored at indices 0 to 3.
    for (int k = 1; k <= 4; ++k) {
        SFontEntry& font = tables.PlotFont[k - 1];
        const QString italicName = name(k, "Italic");
        const auto italic = registry.ReadBool(italicName);
        if (!italic)
            return italicName;
        font.italic = *italic;
        const QString weightName = name(k, "Weight");
        const auto weight = registry.ReadInteger(weightName);
        if (!weight)
            return weightName;
        font.weight = *weight;
        // A missing face or PostScript name reads as empty text.
        font.faceName = FontName(registry, name(k, "FaceName"));
        font.psFont = FontName(registry, name(k, "PSFont"));
    }
    // Only pens 3 and 4 (indices 2 and 3) are read; the other pens keep what they had.
    for (int k = 3; k <= 4; ++k) {
        SPenEntry& pen = tables.PlotPen[k - 1];
        const QString widthName = name(k, "Width");
        const auto width = registry.ReadFloat(widthName);
        if (!width)
            return widthName;
        pen.width = *width;
        const QString colorName = name(k, "Color");
        const auto color = registry.ReadInteger(colorName);
        if (!color)
            return colorName;
        pen.color = *color;
    }
    const QString lineWidthName = QStringLiteral("Plot Line Width");
    const auto lineWidth = registry.ReadFloat(lineWidthName);
    if (!lineWidth)
        return lineWidthName;
    plotLineWidth = *lineWidth;
    return {};
}

TStartupWindowSetting ReadStartupWindow()
{
    Registry registry(true);
    if (!OpenPreferenceKey(registry))
        return {};
    const auto fit = registry.ReadInteger(QStringLiteral("fit window"));
    if (!fit)
        return {};
    // A non-zero fit value makes the stored ratio irrelevant, so it is not read.
    if (*fit != 0)
        return {*fit, kDefaultStartupRatio};
    const auto ratio = registry.ReadFloat(QStringLiteral("startup ratio"));
    if (!ratio || !std::isfinite(*ratio) || *ratio <= 0.0)
        return {};
    return {0, *ratio};
}

TGeneralSetting ReadGeneralSetting()
{
    TGeneralSetting setting;
    Registry registry(true);
    if (!OpenPreferenceKey(registry))
        return setting;
    // A count below 1 is ignored and the default stays.
    if (const auto count = registry.ReadInteger(QStringLiteral("MaxValueCount")); count && *count >= 1)
        setting.MaxValueCount = *count;
    // Any readable thread count is accepted but clamped first.
    if (const auto threads = registry.ReadInteger(QStringLiteral("ThreadCount")))
        setting.ThreadCount = ClampThreadCount(*threads);
    return setting;
}

TStartupWindow StartupWindowSize(const TStartupWindowSetting& setting, int screenWidth, int screenHeight)
{
    TStartupWindow window;
    if (setting.FitWindow != 0) {
        // A screen too small for the window's own parts still gets a page of some size.
        const double a = std::max(screenWidth - 41, 1);
        const double b = std::max(screenHeight - 192, 1);
        const double s
            = a / b > kPageWidth / kPageHeight ? b * 25.4 / 96.0 / kPageHeight : a * 25.4 / 96.0 / kPageWidth;
        window.width = static_cast<int>(std::floor(kPageWidth * s * 96.0 / 25.4 + kFrameWidth));
        window.height = static_cast<int>(std::floor(kPageHeight * s * 96.0 / 25.4 + kFrameHeight));
        window.startupRatio = s * 100.0;
        return window;
    }
    // A setting not read from the registry may still hold a bad ratio, so it is checked again
    // here.
    const double r = std::isfinite(setting.StartupRatio) && setting.StartupRatio > 0.0 ? setting.StartupRatio
                                                                                       : kDefaultStartupRatio;
    double k = 1.0;
    for (;;) {
        const double scale = r * k * 0.01 * kPixelsPerMm;
        window.width = static_cast<int>(std::floor(scale * kPageWidth + kFrameWidth));
        window.height = static_cast<int>(std::floor(scale * kPageHeight + kFrameHeight));
        // Halving stops once the page is below a pixel: no screen smaller than the window's
        // own parts can be fitted, and the loop must end.
        const bool fits = window.width <= screenWidth && window.height <= screenHeight;
        // Example with ratio 100 on 1024 x 768: k = 1 gives width 1164, too wide; k = 0.5 gives
        // 602 x 549, which fits, so the ratio becomes 50.
        if (fits || scale * kPageHeight < 1.0)
            break;
        k *= 0.5;
    }
    window.startupRatio = k * r;
    return window;
}

} // namespace korva
