#pragma once
// Windows code page numbers on Linux: the user's "ANSI" code page, the iconv name of a code
// page, and a guess of the code page a run of bytes is written in.
#include <QByteArray>
#include <QLocale>

#include <cstddef>

namespace korva {

// Code page numbers the rest of the program names.
inline constexpr int CodePageUtf16LE = 1200;
inline constexpr int CodePageUtf16BE = 1201;
inline constexpr int CodePageAscii = 20127;
inline constexpr int CodePageUtf7 = 65000;
inline constexpr int CodePageUtf8 = 65001;

// The legacy Windows code page of the locale's language (932 Japanese, 936 simplified and 950
// traditional Chinese, 949 Korean, 874 Thai, 1250 to 1258 by language), else 1252.
int AnsiCodePageFor(const QLocale& locale);
// The same for the user's locale.
int AnsiCodePage();

// The iconv name of a code page ("CP932", "EUC-JP", "UTF-16LE" ...); empty for a number that
// cannot stand for a code page. Whether iconv really knows the name is for iconv_open to say.
QByteArray IconvNameOfCodePage(int codePage);

// The code page of an uchardet charset name (case-insensitive); 0 for a name without one.
// ISO-8859-1 gives 1252: Windows reads Latin-1 text as 1252, of which it is a subset apart from
// the C1 control codes that text files do not hold.
int CodePageOfCharset(const char* charsetName);

// Guesses the code page of the bytes from at most their first 1024. 0 means no guess (no
// bytes, or a charset without a code page).
int GuessCodePage(const char* bytes, std::size_t length);

} // namespace korva
