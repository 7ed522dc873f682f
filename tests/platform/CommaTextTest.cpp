/*
 * Tests that ToCommaText joins a list of strings into one comma-separated line and FromCommaText
 * splits such a line back into the list. Writing quotes an item that holds a comma, quote or tab,
 * and doubles any quote inside it. Reading trims blanks around unquoted items and splits them at
 * inner blanks. The round-trip table checks that the writer quotes whatever the reader would
 * otherwise trim, split or unquote.
 */
#include "platform/CommaText.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(CommaText, Writing)
{
    // An empty list writes as empty text, but a list of one empty item writes as a pair of quotes,
    // so the two stay apart when read back.
    const struct {
        QStringList items;
        const char* text;
    } cases[] = {
        {{"$DATAFILE", "./data.txt"}, "$DATAFILE,./data.txt"},
        {{"0", "Temperatures, daily", "1"}, "0,\"Temperatures, daily\",1"},
        {{"a", "", "b"}, "a,,b"},
        {{""}, "\"\""},
        {{}, ""},
        {{"", ""}, ","},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"\"lead"}, "\"\"\"lead\""},
        {{"Größe", "温度"}, "Größe,温度"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToCommaText(c.items), QString::fromUtf8(c.text)) << c.text;
}

TEST(CommaText, Reading)
{
    // An unclosed quote reads to the end of the text. Text after a closing quote starts a new
    // item, as in "ab"cd. A comma followed only by blanks adds no empty last item.
    const struct {
        const char* text;
        QStringList items;
    } cases[] = {
        {"a,b", {"a", "b"}},
        {"  a , b  ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}}, // the comma is not at the very end
        {",a", {"", "a"}},
        {"", {}},
        {"   ", {}},
        {"\"\"", {""}},
        {"\"x, y\",z", {"x, y", "z"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"open", {"open"}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
        {"two words", {"two", "words"}},
        {"\t1,\t2", {"1", "2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromCommaText(QString::fromUtf8(c.text)), c.items) << c.text;
}

TEST(CommaText, RoundTrip)
{
    // Covers items that only survive if the writer quotes them: a lone quote, a lone comma,
    // padding spaces and a control character.
    const QStringList lists[] = {
        {"0", "A title, with a comma", "1"},
        {"", "mid", "", ""},
        {""},
        {"\"", "\"\"", ","},
        {" x ", "\x01y"},
        {"$KORVA", "01000500"},
    };
    // The streamed text names the written line of the list that failed.
    for (const QStringList& items : lists)
        EXPECT_EQ(FromCommaText(ToCommaText(items)), items) << ToCommaText(items).toStdString();
}
