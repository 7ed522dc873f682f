/*
 * Maps a locale to a legacy Windows code page, code page numbers to iconv names, and raw bytes to
 * a guessed code page. GuessCodePage tries a byte-order mark, then the zero-byte pattern of
 * unmarked UTF-16, and only then uchardet. CodePageOfCharset turns uchardet's charset name back
 * into a number through a table.
 */
#include "platform/CodePage.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

namespace korva {

int AnsiCodePageFor(const QLocale& locale)
{
    const QLocale::Script script = locale.script();
    // Serbian, Bosnian, Azerbaijani and Uzbek are written in Cyrillic or Latin script, so the
    // script picks between the Cyrillic and the Latin code page.
    const bool cyrillic = script == QLocale::CyrillicScript;
    switch (locale.language()) {
    case QLocale::Japanese:
        return 932;
    case QLocale::Chinese: {
        const QLocale::Territory t = locale.territory();
        // Either a traditional-Han script or the territories Taiwan, Hong Kong or Macao choose
        // traditional Chinese; every other Chinese locale gets simplified.
        const bool traditional = script == QLocale::TraditionalHanScript || t == QLocale::Taiwan
            || t == QLocale::HongKong || t == QLocale::Macao;
        return traditional ? 950 : 936;
    }
    case QLocale::Korean:
        return 949;
    case QLocale::Thai:
        return 874;
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
    case QLocale::Turkmen:
        return 1250;
    case QLocale::Serbian:
    case QLocale::Bosnian:
        return cyrillic ? 1251 : 1250;
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Mongolian:
    case QLocale::Tatar:
    case QLocale::Bashkir:
    case QLocale::Tajik:
        return 1251;
    case QLocale::Greek:
        return 1253;
    case QLocale::Azerbaijani:
    case QLocale::Uzbek:
        return cyrillic ? 1251 : 1254;
    case QLocale::Turkish:
        return 1254;
    case QLocale::Hebrew:
    case QLocale::Yiddish:
        return 1255;
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return 1256;
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return 1257;
    case QLocale::Vietnamese:
        return 1258;
    default:
        return 1252;
    }
}

int AnsiCodePage() { return AnsiCodePageFor(QLocale::system()); }

namespace {

// A number and a name. Both tables are searched linearly and the first match wins; several charset
// names share one code page.
struct CodePageName {
    int codePage;
    const char* name;
};

// Code pages whose iconv name is not simply "CP" followed by the number.
constexpr CodePageName kIconvNames[] = {
    {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},
    {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},
    {20127, "ASCII"},
    {20866, "KOI8-R"},
    {21866, "KOI8-U"},
    {20932, "EUC-JP"},
    {51932, "EUC-JP"},
    {50220, "ISO-2022-JP"},
    {50221, "ISO-2022-JP"},
    {50222, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"},
    {51936, "EUC-CN"},
    {51949, "EUC-KR"},
    {54936, "GB18030"},
    {10000, "MACINTOSH"},
    {10007, "MAC-CYRILLIC"},
    {10029, "MAC-CENTRALEUROPE"},
    {1361, "JOHAB"},
    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},
    {65000, "UTF-7"},
    {65001, "UTF-8"},
};

// uchardet's charset names and their code pages.
constexpr CodePageName kCharsets[] = {
    {20127, "ASCII"},
    {65001, "UTF-8"},
    {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},
    {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},
    {932, "SHIFT_JIS"},
    {51932, "EUC-JP"},
    {50220, "ISO-2022-JP"},
    {936, "GB18030"},
    {936, "GB2312"},
    {936, "GBK"},
    {950, "BIG5"},
    {949, "EUC-KR"},
    {949, "UHC"},
    {50225, "ISO-2022-KR"},
    {1250, "WINDOWS-1250"},
    {1251, "WINDOWS-1251"},
    {1252, "WINDOWS-1252"},
    {1253, "WINDOWS-1253"},
    {1254, "WINDOWS-1254"},
    {1255, "WINDOWS-1255"},
    {1256, "WINDOWS-1256"},
    {1257, "WINDOWS-1257"},
    {1258, "WINDOWS-1258"},
    {1252, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},
    {20866, "KOI8-R"},
    {866, "IBM866"},
    {852, "IBM852"},
    {855, "IBM855"},
    {10007, "MAC-CYRILLIC"},
    {10029, "MAC-CENTRALEUROPE"},
    {874, "TIS-620"},
    {874, "WINDOWS-874"},
};

// UTF-16 text without a byte-order mark that uchardet does not recognise: most characters of
// such data files are ASCII, so every second byte is zero.
int GuessUtf16(const unsigned char* bytes, std::size_t length)
{
    const std::size_t pairs = length / 2;
    // Fewer than two whole byte pairs are too little to judge; an odd last byte is ignored.
    if (pairs < 2)
        return 0;
    std::size_t evenZeros = 0, oddZeros = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        evenZeros += bytes[2 * i] == 0;
        oddZeros += bytes[2 * i + 1] == 0;
    }
    // Little-endian ASCII-heavy text has zeros in the odd bytes: at least 40% of odd bytes must be
    // zero and at most 5% of even ones. For example, 41 00 42 00 gives pairs 2, oddZeros 2,
    // evenZeros 0, so UTF-16LE.
    if (oddZeros * 10 >= pairs * 4 && evenZeros * 20 <= pairs)
        return CodePageUtf16LE;
    // The mirror test for big-endian. Data that is mostly zeros on both sides fails both tests and
    // gives 0.
    if (evenZeros * 10 >= pairs * 4 && oddZeros * 20 <= pairs)
        return CodePageUtf16BE;
    return 0;
}

} // namespace

QByteArray IconvNameOfCodePage(int codePage)
{
    // The table comes first, so 1200 gives UTF-16LE rather than CP1200.
    for (const CodePageName& entry : kIconvNames) {
        if (entry.codePage == codePage)
            return entry.name;
    }
    // Numbers outside 1 to 65535 give an empty name.
    if (codePage <= 0 || codePage > 65535)
        return {};
    // Otherwise the name is built, so 932 gives CP932.
    return "CP" + QByteArray::number(codePage);
}

int CodePageOfCharset(const char* charsetName)
{
    if (!charsetName)
        return 0;
    for (const CodePageName& entry : kCharsets) {
        // The comparison ignores case, so uchardet's spelling does not matter.
        if (strcasecmp(entry.name, charsetName) == 0)
            return entry.codePage;
    }
    return 0;
}

int GuessCodePage(const char* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return 0;
    // Only the first 1024 bytes are examined, both for the UTF-16 test and for uchardet.
    length = std::min<std::size_t>(length, 1024);
    const auto* u = reinterpret_cast<const unsigned char*>(bytes);
    if (length >= 2 && u[0] == 0xFF && u[1] == 0xFE)
        return CodePageUtf16LE;
    if (length >= 2 && u[0] == 0xFE && u[1] == 0xFF)
        return CodePageUtf16BE;
    // A non-zero result from the zero-byte test ends the guess before uchardet is created.
    if (const int utf16 = GuessUtf16(u, length))
        return utf16;

    // The unique_ptr's deleter calls uchardet_delete on every return path.
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector)
        return 0;
    // A non-zero result from uchardet_handle_data counts as failure and gives no guess.
    if (uchardet_handle_data(detector.get(), bytes, length) != 0)
        return 0;
    // The detector settles on a charset only after data_end, so this must come before the charset
    // is read.
    uchardet_data_end(detector.get());
    // A charset name that is not in kCharsets gives 0.
    return CodePageOfCharset(uchardet_get_charset(detector.get()));
}

} // namespace korva
