/*
 * Tests the code-page helpers. AnsiCodePageFor picks a Windows ANSI code page for a locale.
 * CodePageOfCharset turns a charset name into a code page number, with 0 for unknown, empty or
 * null names, and IconvNameOfCodePage turns a number back into a name that iconv_open accepts. The
 * iconv test chains those two for a list of charset names. GuessCodePage identifies a buffer's
 * encoding from at most its first 1024 bytes, using samples made from UTF-8 text recoded by
 * EncodeFromUtf8.
 */
#include "platform/CodePage.h"

#include "EncodeForTest.h"

#include <gtest/gtest.h>

#include <iconv.h>

using korva::test::EncodeFromUtf8;

namespace korva {
namespace {

TEST(CodePage, AnsiCodePageFollowsTheLanguage)
{
    // Serbian is split by script, Latin to 1250 and Cyrillic to 1251; English, German, French and
    // the C locale get 1252.
    const struct {
        const char* locale;
        int codePage;
    } cases[] = {
        {"ja_JP", 932},
        {"zh_CN", 936},
        {"zh_TW", 950},
        {"zh_HK", 950},
        {"ko_KR", 949},
        {"th_TH", 874},
        {"pl_PL", 1250},
        {"cs_CZ", 1250},
        {"hu_HU", 1250},
        {"sr_Latn_RS", 1250},
        {"sr_Cyrl_RS", 1251},
        {"ru_RU", 1251},
        {"uk_UA", 1251},
        {"el_GR", 1253},
        {"tr_TR", 1254},
        {"he_IL", 1255},
        {"ar_EG", 1256},
        {"fa_IR", 1256},
        {"lt_LT", 1257},
        {"et_EE", 1257},
        {"vi_VN", 1258},
        {"en_US", 1252},
        {"de_DE", 1252},
        {"fr_FR", 1252},
        {"C", 1252},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiCodePageFor(QLocale(QString::fromLatin1(c.locale))), c.codePage) << c.locale;
}

TEST(CodePage, CharsetNamesMapToCodePages)
{
    // Names match regardless of case. ISO-8859-1 reports 1252 rather than a number of its own.
    // EUC-TW, VISCII, the empty string and a null pointer all give 0.
    const struct {
        const char* name;
        int codePage;
    } cases[] = {
        {"SHIFT_JIS", 932},
        {"shift_jis", 932},
        {"EUC-JP", 51932},
        {"UTF-8", 65001},
        {"UTF-16LE", 1200},
        {"UTF-16BE", 1201},
        {"WINDOWS-1252", 1252},
        {"WINDOWS-1251", 1251},
        {"ISO-8859-1", 1252},
        {"GB18030", 936},
        {"BIG5", 950},
        {"EUC-KR", 949},
        {"ASCII", 20127},
        {"ISO-2022-JP", 50220},
        {"KOI8-R", 20866},
        {"EUC-TW", 0},
        {"VISCII", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePageOfCharset(c.name), c.codePage) << (c.name ? c.name : "null");
}

TEST(CodePage, EveryGuessableCodePageHasAnIconvConverter)
{
    const char* names[] = {"ASCII", "UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", "SHIFT_JIS", "EUC-JP",
        "ISO-2022-JP", "GB18030", "BIG5", "EUC-KR", "UHC", "ISO-2022-KR", "WINDOWS-1250", "WINDOWS-1251",
        "WINDOWS-1252", "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1255", "WINDOWS-1256", "WINDOWS-1257", "WINDOWS-1258",
        "ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8",
        "ISO-8859-9", "ISO-8859-13", "ISO-8859-15", "KOI8-R", "IBM866", "IBM852", "IBM855", "MAC-CYRILLIC",
        "MAC-CENTRALEUROPE", "TIS-620"};
    // Each name must map to a nonzero code page whose iconv name opens a converter to UTF-16LE.
    for (const char* name : names) {
        const int codePage = CodePageOfCharset(name);
        ASSERT_NE(codePage, 0) << name;
        const QByteArray iconvName = IconvNameOfCodePage(codePage);
        iconv_t cd = iconv_open("UTF-16LE", iconvName.constData());
        // iconv_open signals failure with (iconv_t)-1, so only a real descriptor is closed.
        EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name << " -> " << iconvName.constData();
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
    // Zero and negative code pages have no iconv name. 932 maps to CP932 and 20932 to EUC-JP,
    // although the name EUC-JP itself maps to 51932.
    EXPECT_TRUE(IconvNameOfCodePage(0).isEmpty());
    EXPECT_TRUE(IconvNameOfCodePage(-5).isEmpty());
    EXPECT_EQ(IconvNameOfCodePage(932), "CP932");
    EXPECT_EQ(IconvNameOfCodePage(20932), "EUC-JP");
}

QByteArray JapaneseText()
{
    // Four repetitions give each recoded sample a longer run of multibyte text.
    return QByteArray("日本語のテキストです。データファイルを読み込みます。"
                      "時刻、温度、圧力の値が並んでいます。計算結果を表示します。\n")
        .repeated(4);
}

TEST(CodePage, GuessesJapaneseAndUnicodeText)
{
    const QByteArray utf8 = JapaneseText();
    const struct {
        QByteArray bytes;
        int codePage;
        const char* what;
    } cases[] = {
        {EncodeFromUtf8(utf8, "CP932"), 932, "Shift_JIS"},
        {EncodeFromUtf8(utf8, "EUC-JP"), 51932, "EUC-JP"},
        {EncodeFromUtf8(utf8, "ISO-2022-JP"), 50220, "ISO-2022-JP"},
        {utf8, 65001, "UTF-8"},
        {QByteArray("time x y\n0.0 1.5 2.5\n1.0 3.5 4.5\n"), 20127, "ASCII"},
        {QByteArray("\xFF\xFE") + EncodeFromUtf8(utf8, "UTF-16LE"), 1200, "UTF-16LE with mark"},
        {QByteArray("\xFE\xFF") + EncodeFromUtf8(utf8, "UTF-16BE"), 1201, "UTF-16BE with mark"},
        {EncodeFromUtf8("t, x, y\r\n0, 1.5, 2\r\n", "UTF-16LE"), 1200, "UTF-16LE without mark"},
        {EncodeFromUtf8("t, x, y\r\n0, 1.5, 2\r\n", "UTF-16BE"), 1201, "UTF-16BE without mark"},
    };
    // UTF-16 without a byte-order mark is recognised from ASCII-only content in both byte orders.
    for (const auto& c : cases)
        EXPECT_EQ(GuessCodePage(c.bytes.constData(), static_cast<size_t>(c.bytes.size())), c.codePage) << c.what;
}

TEST(CodePage, GuessLooksAtTheFirst1024BytesOnly)
{
    // With 1024 ASCII bytes first, the Japanese text lies wholly outside the window, so the guess
    // is ASCII. With 1000, its first 24 bytes fall inside and the guess becomes UTF-8.
    const QByteArray ascii(1024, 'a');
    const QByteArray bytes = ascii + JapaneseText();
    EXPECT_EQ(GuessCodePage(bytes.constData(), static_cast<size_t>(bytes.size())), 20127);
    const QByteArray early = QByteArray(1000, 'a') + JapaneseText();
    EXPECT_EQ(GuessCodePage(early.constData(), static_cast<size_t>(early.size())), 65001);
    // A null buffer or a zero length gives 0, even when the pointer is valid.
    EXPECT_EQ(GuessCodePage(nullptr, 0), 0);
    EXPECT_EQ(GuessCodePage("x", 0), 0);
}

} // namespace
} // namespace korva
