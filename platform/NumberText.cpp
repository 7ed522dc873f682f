/*
 * Parses and formats numbers independently of the user's locale. The parsers trim blanks, allow a
 * leading '+', and rely on std::from_chars, which ignores the locale. ParseDouble falls back to
 * strtod_l in a cached C locale only to tell underflow from overflow. The printf-style helpers
 * switch the calling thread to that C locale with uselocale around vsnprintf. FloatToStdString
 * rebuilds the general format from a 15-digit "%.14e" rendering.
 */
#include "platform/NumberText.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdlib.h>

namespace korva {
namespace {

std::string_view Trim(std::string_view text)
{
    // Only space, tab, CR and LF count as blanks.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

template <typename Int> bool ParseInteger(std::string_view text, Int& value)
{
    text = Trim(text);
    // from_chars refuses a leading '+', so it is stripped here. "+-5" is refused explicitly
    // because from_chars would accept the '-' that remains.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return false;
    }
    if (text.empty())
        return false;
    Int parsed {};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // A partial parse such as "12abc" fails, and so does an out-of-range value.
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

locale_t CLocale()
{
    // Created once and never freed. It is shared by all threads because uselocale changes only the
    // calling thread.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::string VFormatC(const char* format, va_list args)
{
    // Only this thread's locale changes, and it is restored before returning.
    locale_t previous = uselocale(CLocale());
    char buffer[256];
    va_list copy;
    // vsnprintf consumes a va_list, so the first pass uses a copy and keeps `args` for the second.
    va_copy(copy, args);
    int needed = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    std::string result;
    if (needed < 0) {
        result.clear();
    } else if (static_cast<size_t>(needed) < sizeof buffer) {
        result.assign(buffer, static_cast<size_t>(needed));
    } else {
        // One extra byte holds the NUL that vsnprintf writes. For example, needed 300 gives a
        // 301-byte string that is then cut back to 300.
        result.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(result.data(), result.size(), format, args);
        result.resize(static_cast<size_t>(needed));
    }
    uselocale(previous);
    return result;
}

} // namespace

bool ParseDouble(const char* first, const char* last, double& value)
{
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    // Trailing characters fail before the error is even looked at.
    if (end != last)
        return false;
    if (error == std::errc()) {
        value = parsed;
        return true;
    }
    if (error != std::errc::result_out_of_range)
        return false;
    // from_chars says out of range both ways and leaves the value alone; strtod tells
    // underflow (a result below the smallest normal, signed zero included) from overflow.
    const std::string text(first, last);
    // Underflow yields a magnitude below 1 (zero, a subnormal or -0), and overflow yields
    // infinity. For example, "1e-400" reads as 0, while "1e400" fails.
    const double rounded = strtod_l(text.c_str(), nullptr, CLocale());
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 1.0)
        return false;
    value = rounded;
    return true;
}

bool TryStrToInt(std::string_view text, int& value) { return ParseInteger(text, value); }
bool TryStrToInt64(std::string_view text, int64_t& value) { return ParseInteger(text, value); }

bool TryStrToFloat(std::string_view text, double& value)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return false;
    }
    if (text.empty())
        return false;
    // from_chars would take "inf" and "nan"; a number text here is always a finite decimal.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    double parsed = 0;
    if (!ParseDouble(text.data(), text.data() + text.size(), parsed) || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// toStdString converts to UTF-8. The temporary string lives until the end of the full expression,
// so the view stays valid for the call.
bool TryStrToInt(const QString& text, int& value) { return TryStrToInt(std::string_view(text.toStdString()), value); }
bool TryStrToInt64(const QString& text, int64_t& value)
{
    return TryStrToInt64(std::string_view(text.toStdString()), value);
}
bool TryStrToFloat(const QString& text, double& value)
{
    return TryStrToFloat(std::string_view(text.toStdString()), value);
}

int StrToIntDef(const QString& text, int fallback)
{
    int value = fallback;
    return TryStrToInt(text, value) ? value : fallback;
}

double StrToFloatDef(const QString& text, double fallback)
{
    double value = fallback;
    return TryStrToFloat(text, value) ? value : fallback;
}

std::string FloatToStdString(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";
    // Round to 15 significant digits first; the rounded value decides the notation.
    std::string scientific = FormatC("%.14e", value);
    const size_t ePos = scientific.find('e');
    // atoi reads the signed exponent, such as "+02" or "-04".
    int exponent = std::atoi(scientific.c_str() + ePos + 1);
    std::string digits;
    for (size_t i = 0; i < ePos; ++i)
        if (std::isdigit(static_cast<unsigned char>(scientific[i])))
            digits.push_back(scientific[i]);
    // Trailing zeros are dropped, keeping at least one digit, so 123.456 leaves "123456". The sign
    // is skipped when digits are collected and is added back below.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = value < 0 ? "-" : "";
    // Exponents -4 through 14 are written as plain decimals.
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            // Example: 0.00012 has exponent -4 and digits "12", giving "0." + "000" + "12" =
            // "0.00012".
            out += "0.";
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            const size_t intDigits = static_cast<size_t>(exponent) + 1;
            // Example: 1000 has digits "1" and intDigits 4, so three zeros are padded to give
            // "1000".
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
            } else {
                // Example: 123.456 with intDigits 3 gives "123" + "." + "456".
                out += digits.substr(0, intDigits);
                out += '.';
                out += digits.substr(intDigits);
            }
        }
    } else {
        // Examples: 1.5e15 gives "1.5E15", and 1e-5 gives "1E-5".
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

QString FloatToStr(double value) { return QString::fromStdString(FloatToStdString(value)); }

std::string FormatC(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormatC(format, args);
    va_end(args);
    return result;
}

QString QFormatC(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormatC(format, args);
    va_end(args);
    return QString::fromStdString(result);
}

} // namespace korva
