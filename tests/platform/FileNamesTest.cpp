/*
 * Tests how file-name bytes map to QString. NameText decodes valid UTF-8 and turns each other byte
 * into the lone surrogate 0xDC00 plus that byte, e.g. 0xFF into 0xDCFF. NameBytes reverses this,
 * and ShownName escapes a name onto one line for messages. Fixed cases, 20000 random byte strings
 * checked against Qt's decoder, and real files with such names exercise ArgumentNames, KindOfName
 * and the current-folder calls.
 */
#include "platform/FileNames.h"

#include "support/NameBytesFolder.h"

#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <vector>

namespace korva {
namespace {

// Builds a string from raw UTF-16 units, so cases can hold lone surrogates that no literal
// decoding would give.
QString Units(std::initializer_list<char16_t> units)
{
    return QString(reinterpret_cast<const QChar*>(units.begin()), static_cast<qsizetype>(units.size()));
}

// Spaced hex makes a failed byte comparison show which byte differs.
std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

// Every byte string goes to a text and back unchanged; valid UTF-8 reads as its text, each byte
// of anything else as its own escape; a message shows the name on one line.
TEST(FileNames, BytesTextAndShownName)
{
    const struct {
        const char* what;
        QByteArray bytes;
        QString text;
        QString shown;
    } cases[] = {
        {"plain", "plain.Korva", "plain.Korva", "plain.Korva"},
        {"UTF-8 text", "Gr\xc3\xb6\xc3\x9f" "e \xe6\xb8\xa9\xe5\xba\xa6.txt", QString::fromUtf8("Größe 温度.txt"),
            QString::fromUtf8("Größe 温度.txt")},
        {"a byte that is no UTF-8", "p\xff.pdf", Units({u'p', 0xDCFF, u'.', u'p', u'd', u'f'}), "p\\xFF.pdf"},
        {"Latin-1", "caf\xe9", Units({u'c', u'a', u'f', 0xDCE9}), "caf\\xE9"},
        {"the replacement character", "p\xef\xbf\xbd", Units({u'p', 0xFFFD}), Units({u'p', 0xFFFD})},
        {"a lone continuation byte", "\x80", Units({0xDC80}), "\\x80"},
        {"overlong, two bytes", "\xc0\xaf", Units({0xDCC0, 0xDCAF}), "\\xC0\\xAF"},
        {"overlong, three bytes", "\xe0\x80\xaf", Units({0xDCE0, 0xDC80, 0xDCAF}), "\\xE0\\x80\\xAF"},
        {"overlong, four bytes", "\xf0\x80\x80\xaf", Units({0xDCF0, 0xDC80, 0xDC80, 0xDCAF}),
            "\\xF0\\x80\\x80\\xAF"},
        {"an encoded surrogate", "\xed\xa0\x80", Units({0xDCED, 0xDCA0, 0xDC80}), "\\xED\\xA0\\x80"},
        {"an encoded escape", "\xed\xb3\xbf", Units({0xDCED, 0xDCB3, 0xDCBF}), "\\xED\\xB3\\xBF"},
        {"truncated at the end", "a\xe2\x82", Units({u'a', 0xDCE2, 0xDC82}), "a\\xE2\\x82"},
        {"truncated before text", "\xe2\x82" "A", Units({0xDCE2, 0xDC82, u'A'}), "\\xE2\\x82A"},
        {"a four-byte lead cut short", "\xf0\x9f\x98", Units({0xDCF0, 0xDC9F, 0xDC98}), "\\xF0\\x9F\\x98"},
        {"leads F5 to FF", "\xf5\x80\xfe\xff", Units({0xDCF5, 0xDC80, 0xDCFE, 0xDCFF}), "\\xF5\\x80\\xFE\\xFF"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", Units({0xDCF4, 0xDC90, 0xDC80, 0xDC80}), "\\xF4\\x90\\x80\\x80"},
        {"four bytes", "\xf0\x9f\x98\x80", Units({0xD83D, 0xDE00}), Units({0xD83D, 0xDE00})},
        {"the last code point", "\xf4\x8f\xbf\xbf", Units({0xDBFF, 0xDFFF}), Units({0xDBFF, 0xDFFF})},
        {"a byte-order mark at the start", "\xef\xbb\xbf" "a", Units({0xFEFF, u'a'}), Units({0xFEFF, u'a'})},
        {"line ends and a tab", "a\nb\r\tc", "a\nb\r\tc", "a\\nb\\r\\tc"},
        {"other control characters", "\x01\x1f\x7f", "\x01\x1f\x7f", "\\x01\\x1F\\x7F"},
        {"C1 controls", "\xc2\x85\xc2\x9f\xc2\xa0", Units({0x85, 0x9F, 0xA0}),
            QStringLiteral("\\u0085\\u009F") + QChar(0xA0)},
        {"line and paragraph separators", "\xe2\x80\xa8\xe2\x80\xa9", Units({0x2028, 0x2029}), "\\u2028\\u2029"},
        {"backslashes stay", "a\\xFF\\n", "a\\xFF\\n", "a\\xFF\\n"},
        {"empty", "", "", ""},
    };
    // Each case checks decoding, the byte round trip and the shown form.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NameText(c.bytes), c.text);
        EXPECT_EQ(Hex(NameBytes(c.text)), Hex(c.bytes));
        EXPECT_EQ(ShownName(c.text), c.shown);
    }
    // What NameText never gives: lone surrogates that stand for no byte.
    const struct {
        const char* what;
        QString text;
        QString shown;
    } others[] = {
        {"a lone high surrogate", Units({u'a', 0xD800}), "a\\uD800"},
        {"a low surrogate below the escapes", Units({0xDC41}), "\\uDC41"},
        {"a pair the wrong way round", Units({0xDC00, 0xD800}), "\\uDC00\\uD800"},
    };
    // Lone surrogates that are no byte escape must turn into the same bytes that Qt's own file
    // calls would send.
    for (const auto& c : others) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShownName(c.text), c.shown);
        EXPECT_EQ(Hex(NameBytes(c.text)), Hex(QFile::encodeName(c.text))) << "as Qt's own file calls send it";
    }
}

// Random byte strings built from the pieces that trip decoders up.
QByteArray RandomName(std::mt19937& random)
{
    // Both bounds are inclusive.
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto utf8 = [](char32_t code) { return QString::fromUcs4(&code, 1).toUtf8(); };
    QByteArray name;
    // Zero pieces are possible, so empty names are tested too.
    const int pieces = pick(0, 8);
    for (int p = 0; p < pieces; ++p) {
        switch (pick(0, 9)) {
        case 0: // any byte
            name += static_cast<char>(pick(0, 255));
            break;
        case 1:
            name += static_cast<char>(pick(0x20, 0x7e));
            break;
        case 2: { // a valid sequence of one to four bytes
            const int length = pick(1, 4);
            // Each range starts where the shorter form ends, so every sequence is the shortest
            // form for its code point.
            char32_t code = length == 1 ? pick(0, 0x7f)
                : length == 2           ? pick(0x80, 0x7ff)
                : length == 3           ? pick(0x800, 0xffff)
                                        : pick(0x10000, 0x10ffff);
            // Surrogate code points are swapped for 0xFFFE so this piece stays valid UTF-8.
            if (code >= 0xd800 && code <= 0xdfff)
                code = 0xfffe;
            name += utf8(code);
            break;
        }
        // For code 0x2F, the three-byte branch gives E0 80 AF and the four-byte branch gives F0 80
        // 80 AF. code >> 6 is at most 0x1F, so each byte stays a continuation byte.
        case 3: { // an overlong form of a code point that fits fewer bytes
            const int code = pick(0, 0x7ff);
            if (pick(0, 1) == 0) {
                name += static_cast<char>(0xe0);
                name += static_cast<char>(0x80 | (code >> 6));
            } else {
                name += static_cast<char>(0xf0);
                name += static_cast<char>(0x80);
                name += static_cast<char>(0x80 | (code >> 6));
            }
            name += static_cast<char>(0x80 | (code & 0x3f));
            break;
        }
        case 4: // an encoded surrogate
            // ED followed by A0..BF is the encoded form of the range D800..DFFF.
            name += static_cast<char>(0xed);
            name += static_cast<char>(pick(0xa0, 0xbf));
            name += static_cast<char>(pick(0x80, 0xbf));
            break;
        case 5: // a valid sequence cut short
            // At most three bytes of a four-byte sequence are kept, so the sequence is always cut
            // short.
            name += utf8(static_cast<char32_t>(pick(0x10000, 0x10ffff))).left(pick(1, 3));
            break;
        case 6:
            name += static_cast<char>(pick(0xf5, 0xff));
            break;
        case 7:
            name += static_cast<char>(pick(0x80, 0xbf));
            break;
        case 8:
            name += "\xef\xbb\xbf";
            break;
        default:
            name += utf8(static_cast<char32_t>(pick(0x10000, 0x10ffff)));
            break;
        }
    }
    return name;
}

TEST(FileNames, EveryByteStringGoesThereAndBack)
{
    // The fixed seed makes any failure repeat on the next run.
    std::mt19937 random(67);
    int valid = 0;
    int invalid = 0;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray bytes = RandomName(random);
        const QString text = NameText(bytes);
        ASSERT_EQ(Hex(NameBytes(text)), Hex(bytes));
        ASSERT_EQ(NameText(NameBytes(text)), text) << Hex(bytes);
        // Qt's own decoder, keeping a byte-order mark as part of the name.
        QStringDecoder decoder(
            QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        // Stateless with ConvertInitialBom keeps a leading byte-order mark as U+FEFF, the same as
        // NameText.
        const QString decoded = decoder.decode(bytes);
        if (!decoder.hasError()) {
            ++valid;
            ASSERT_EQ(text, decoded) << Hex(bytes);
        } else {
            ++invalid;
            // Bytes that Qt rejects must leave at least one lone surrogate in the text, so such
            // names never look like valid text.
            ASSERT_FALSE(text.isValidUtf16()) << Hex(bytes);
        }
        // Shown on one line, with nothing a terminal or a message box would act on.
        const QString shown = ShownName(text);
        ASSERT_TRUE(shown.isValidUtf16()) << Hex(bytes);
        for (const QChar c : shown) {
            const char16_t u = c.unicode();
            // Rejects C0 controls, DEL, C1 controls and the two Unicode line separators.
            ASSERT_FALSE(u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029) << Hex(bytes);
        }
    }
    // Both counts must pass 1000, so the generator reaches the valid and the invalid paths alike.
    EXPECT_GT(valid, 1000);
    EXPECT_GT(invalid, 1000);
}

TEST(FileNames, CommandLineCurrentFolderAndKind)
{
    const char* argv[] = {"korva", "caf\xe9.Korva", "d\xff.txt", "5", nullptr};
    // argv[0] is skipped and each argument is mapped as NameText maps it. With argc 1, the result
    // is empty.
    EXPECT_EQ(ArgumentNames(4, argv),
        QStringList({Units({u'c', u'a', u'f', 0xDCE9}) + ".Korva", NameText("d\xff.txt"), "5"}));
    EXPECT_TRUE(ArgumentNames(1, argv).isEmpty());

    const test::NameBytesFolder dir;
    const QByteArray base = dir.Bytes();
    // Raw POSIX calls make the folder and file straight from their bytes, outside Qt's own name
    // decoding.
    ASSERT_EQ(::mkdir((base + "/caf\xe9").constData(), 0700), 0);
    const int made = ::open((base + "/caf\xe9/p\xff.pdf").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0);
    ::close(made);
    const QString folder = NameText(base + "/caf\xe9");
    EXPECT_EQ(KindOfName(folder), NameKind::Folder);
    EXPECT_EQ(KindOfName(folder + "/" + NameText("p\xff.pdf")), NameKind::File);
    // The name Qt's decoding gives: another name, not there.
    EXPECT_EQ(KindOfName(NameText(base + "/caf\xef\xbf\xbd")), NameKind::Nothing);
    EXPECT_EQ(KindOfName(""), NameKind::Nothing);
    // /dev/null is neither a regular file nor a folder, so it counts as Other.
    EXPECT_EQ(KindOfName("/dev/null"), NameKind::Other);

    // The earlier folder is kept so it can be restored at the end. Setting a regular file as the
    // current folder fails.
    const QString before = CurrentFolderName();
    ASSERT_TRUE(SetCurrentFolder(folder));
    EXPECT_EQ(CurrentFolderName(), folder);
    EXPECT_EQ(KindOfName(NameText("p\xff.pdf")), NameKind::File);
    EXPECT_FALSE(SetCurrentFolder(NameText("p\xff.pdf")));
    ASSERT_TRUE(SetCurrentFolder(before));
}

} // namespace
} // namespace korva
