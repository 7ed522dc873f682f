#pragma once
// Numbers as text, always in the C convention ('.' as decimal point) whatever the user's
// locale: strict parsing and the program's formats.
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace korva {

// Strict conversions: the whole text (surrounding blanks allowed, an optional sign) must be
// the number; out-of-range values fail, except that floating-point texts too small for a double
// read as zero (ParseDouble). Floating-point texts must be finite decimals.
bool TryStrToInt(std::string_view text, int& value);
bool TryStrToInt64(std::string_view text, int64_t& value);
bool TryStrToFloat(std::string_view text, double& value);
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, int64_t& value);
bool TryStrToFloat(const QString& text, double& value);

// A decimal number in the general format that fills [first, last) exactly. A number too
// small for a double reads as zero of its sign; one too large fails.
bool ParseDouble(const char* first, const char* last, double& value);

int StrToIntDef(const QString& text, int fallback);
double StrToFloatDef(const QString& text, double fallback);

// General format with 15 significant digits: plain decimals for magnitudes in [1e-4, 1e15),
// else mantissa, 'E' and exponent ("1E35", "1E-5", "1.5E15"); zero is "0". Non-finite values
// give "NAN", "INF" or "-INF"; writers of files must not pass them.
QString FloatToStr(double value);
std::string FloatToStdString(double value);

// printf-style formatting in the C locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
QString QFormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace korva
