/*
 * Turns the preferences dialog's texts into values and carries them on. ParsePreferences runs
 * PreferenceFieldValid's checks over every number field and builds the values only when all of
 * them pass. ApplyPreferences copies them into the host. SavePreferences opens the key levels and
 * passes the values to WritePreferenceValues through a writer over the registry.
 */
#include "output/Preferences.h"

#include "platform/NumberText.h"
#include "platform/Registry.h"
#include "plots/KorvaHost.h"

#include <cmath>

namespace korva {

namespace {

// The dialog's integer fields take digits only; a sign or blanks that the strict conversion
// would let through are refused here as well.
bool DigitsOnly(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Digits are checked before the conversion, so "+5" or " 5" fails there, and "0" fails the low
// bound of 1 that every caller passes.
bool IntegerIn(const QString& text, int64_t low, int64_t high, int64_t& value)
{
    return DigitsOnly(text) && TryStrToInt64(text, value) && value >= low && value <= high;
}

// A NaN or infinite result is refused, as are 0 and negatives; "0.5" passes, "0" does not.
bool PositiveFloat(const QString& text, double& value)
{
    return TryStrToFloat(text, value) && std::isfinite(value) && value > 0.0;
}

// Forwards each write to the registry it holds by reference, so the registry must outlive it, and
// returns the registry's result unchanged.
class RegistryWriter final : public TPreferenceWriter {
public:
    explicit RegistryWriter(Registry& registry)
        : registry_(registry)
    {
    }
    bool WriteInteger(const QString& name, int value) override { return registry_.WriteInteger(name, value); }
    bool WriteFloat(const QString& name, double value) override { return registry_.WriteFloat(name, value); }
    bool WriteString(const QString& name, const QString& value) override { return registry_.WriteString(name, value); }

private:
    Registry& registry_;
};

} // namespace

// integer and real are only scratch outputs; a value outside the switch's cases is refused.
bool PreferenceFieldValid(TPreferenceField field, const QString& text)
{
    int64_t integer = 0;
    double real = 0;
    switch (field) {
    case TPreferenceField::Ratio:
        return IntegerIn(text, 1, std::numeric_limits<int32_t>::max(), integer);
    case TPreferenceField::ThreadCount:
        return IntegerIn(text, 1, kMaxPreferredThreadCount, integer);
    case TPreferenceField::MaxValueCount:
        return IntegerIn(text, 1, kMaxPreferredValueCount, integer);
    case TPreferenceField::PlotLineWidth:
    case TPreferenceField::ContourWidth:
    case TPreferenceField::VectorWidth:
        return PositiveFloat(text, real);
    }
    return false;
}

std::optional<TPreferenceValues> ParsePreferences(const TPreferenceTexts& texts, TPreferenceField* invalid)
{
    const auto fail = [invalid](TPreferenceField field) {
        if (invalid != nullptr)
            *invalid = field;
        return std::nullopt;
    };
    TPreferenceValues values;
    values.FitWindow = texts.fitScreen ? 1 : 0;
    int64_t integer = 0;
    // With the window fitted to the screen the ratio text is never looked at and StartupRatio
    // keeps its default; otherwise "150" becomes 150.0.
    if (!texts.fitScreen) {
        if (!PreferenceFieldValid(TPreferenceField::Ratio, texts.ratio) || !TryStrToInt64(texts.ratio, integer))
            return fail(TPreferenceField::Ratio);
        values.StartupRatio = static_cast<double>(integer);
    }
    // The checks run as ratio, thread count, capacity, then the three widths, so *invalid names
    // the first bad field in that order.
    if (!PreferenceFieldValid(TPreferenceField::ThreadCount, texts.threadCount)
        || !TryStrToInt64(texts.threadCount, integer))
        return fail(TPreferenceField::ThreadCount);
    values.ThreadCount = static_cast<int>(integer);
    if (!PreferenceFieldValid(TPreferenceField::MaxValueCount, texts.maxValueCount)
        || !TryStrToInt64(texts.maxValueCount, values.MaxValueCount))
        return fail(TPreferenceField::MaxValueCount);
    // Fonts and colours are taken over as they stand, unchecked.
    for (int k = 0; k < 4; ++k) {
        const TPreferenceTexts::Font& in = texts.fonts[k];
        SFontEntry& font = values.Fonts[k];
        font.italic = in.italic;
        font.weight = in.bold ? 800 : 400;
        font.faceName = in.faceName;
        font.psFont = in.psFont;
    }
    // Each row binds its text and target by reference, so PositiveFloat writes each width straight
    // into values; earlier widths stay set when a later one fails, but the result is dropped
    // anyway.
    const struct {
        TPreferenceField field;
        const QString& text;
        double& value;
    } widths[] = {
        {TPreferenceField::PlotLineWidth, texts.plotLineWidth, values.PlotLineWidth},
        {TPreferenceField::ContourWidth, texts.contourWidth, values.ContourPen.width},
        {TPreferenceField::VectorWidth, texts.vectorWidth, values.VectorPen.width},
    };
    for (const auto& w : widths) {
        if (!PositiveFloat(w.text, w.value))
            return fail(w.field);
    }
    values.ContourPen.color = texts.contourColor;
    values.VectorPen.color = texts.vectorColor;
    return values;
}

// Fonts go to PlotFont[0..3] and the contour and vector pens to PlotPen[2] and [3].
void ApplyPreferences(const TPreferenceValues& values, TKorvaHost& host)
{
    host.FitWindow() = values.FitWindow;
    if (values.FitWindow == 0)
        host.StartupRatio() = values.StartupRatio;
    host.ThreadCount() = values.ThreadCount;
    host.MaxValueCount() = values.MaxValueCount;
    PlotTables& tables = host.Tables();
    for (int k = 0; k < 4; ++k)
        tables.PlotFont[k] = values.Fonts[k];
    tables.PlotPen[2] = values.ContourPen;
    tables.PlotPen[3] = values.VectorPen;
    host.PlotLineWidth() = values.PlotLineWidth;
}

// Each write runs only while every earlier one succeeded. The count is 4 leading values, 4 per
// font for 4 fonts, 2 per pen for 2 pens, and Plot Line Width: 25, or 24 without the ratio.
bool WritePreferenceValues(const TPreferenceValues& values, TPreferenceWriter& writer)
{
    bool ok = writer.WriteInteger(QStringLiteral("fit window"), values.FitWindow);
    if (ok && values.FitWindow == 0)
        ok = writer.WriteFloat(QStringLiteral("startup ratio"), values.StartupRatio);
    ok = ok && writer.WriteInteger(QStringLiteral("ThreadCount"), values.ThreadCount);
    // The capacity is limited to what a 32-bit value holds, so nothing is cut off here.
    ok = ok && writer.WriteInteger(QStringLiteral("MaxValueCount"), static_cast<int32_t>(values.MaxValueCount));
    for (int n = 1; ok && n <= 4; ++n) {
        const SFontEntry& font = values.Fonts[n - 1];
        ok = writer.WriteInteger(PreferenceValueName(n, "Italic"), font.italic ? 1 : 0)
            && writer.WriteInteger(PreferenceValueName(n, "Weight"), font.weight)
            && writer.WriteString(PreferenceValueName(n, "FaceName"), font.faceName)
            && writer.WriteString(PreferenceValueName(n, "PSFont"), font.psFont);
    }
    const SPenEntry* pens[] = {&values.ContourPen, &values.VectorPen};
    // n runs 3 and 4 so the names carry the pen numbers; pens[n - 3] picks ContourPen for 3 and
    // VectorPen for 4.
    for (int n = 3; ok && n <= 4; ++n) {
        ok = writer.WriteFloat(PreferenceValueName(n, "Width"), pens[n - 3]->width)
            && writer.WriteInteger(PreferenceValueName(n, "Color"), pens[n - 3]->color);
    }
    return ok && writer.WriteFloat(QStringLiteral("Plot Line Width"), values.PlotLineWidth);
}

// Every level is opened with creation allowed before anything is written; the key is closed on
// each path out, including a level that failed.
bool SavePreferences(const TPreferenceValues& values)
{
    Registry registry(false);
    for (const char* level : kPreferenceKeyLevels) {
        if (!registry.OpenKey(QLatin1String(level), true)) {
            registry.CloseKey();
            return false;
        }
    }
    RegistryWriter writer(registry);
    const bool written = WritePreferenceValues(values, writer);
    registry.CloseKey();
    return written;
}

} // namespace korva
