// The tokenizer of format scripts: operations of FormatCompiler over its copy of the
// script. Outside quoted texts every character is handed on in upper case.
#include "loader/FormatCompiler.h"
#include "platform/NumberText.h"

namespace korva {

// AnalizeWord's answer for a word that is no keyword.
constexpr int kNotKeyword = 0;

// Returns the raw character at Line/Column without advancing. Past the last line it gives
// kScanScriptEnd; past the end of a line it gives kScanLineEnd, so an empty line gives
// kScanLineEnd at Column 0.
int FormatCompiler::PeekLetterWithCase(QChar& ch) const
{
    if (Line >= Script.size())
        return kScanScriptEnd;
    const QString& text = Script[Line];
    if (Column >= text.size())
        return kScanLineEnd;
    ch = text[Column];
    return kScanLetter;
}

int FormatCompiler::PeekLetter(QChar& ch) const
{
    const int result = PeekLetterWithCase(ch);
    if (result == kScanLetter)
        ch = ch.toUpper();
    return result;
}

// On return, ch holds the next significant character, upper-cased but not consumed. A kScanLineEnd
// peek takes the ++Column path: on an empty line Column becomes 1, the test 1 < 0 fails, and the
// scan wraps to the next line.
int FormatCompiler::SkipWhiteSpace(QChar& ch)
{
    for (;;) {
        const int peek = PeekLetter(ch);
        if (peek == kScanScriptEnd)
            return kScanScriptEnd;
        if (peek == kScanLetter && !ch.isSpace()) {
            if (ch != u'#')
                return kScanLetter;
            // A comment runs to the end of its line.
            ++Line;
            Column = 0;
            if (Line >= Script.size())
                return kScanScriptEnd;
            continue;
        }
        ++Column;
        if (Column < Script[Line].size())
            continue;
        Column = 0;
        ++Line;
        if (Line >= Script.size())
            return kScanScriptEnd;
    }
}

int FormatCompiler::GetWord()
{
    QChar c;
    if (SkipWhiteSpace(c) == kScanScriptEnd) {
        // A wordLine_ of -1 marks that no token position exists.
        wordLine_ = -1;
        return kTokenEnd;
    }
    wordLine_ = Line;
    wordColumn_ = Column;
    Word = QString(c);
    // The first character is consumed before the switch, so a single-character token returns with
    // Word holding only that character.
    ++Column;
    // Appends the following characters while they pass the test.
    auto appendWhile = [this](auto belongs) {
        QChar next;
        while (PeekLetter(next) == kScanLetter && belongs(next)) {
            Word += next;
            ++Column;
        }
    };
    switch (c.unicode()) {
    case u'{':
        return kTokenOpenBrace;
    case u'}':
        return kTokenCloseBrace;
    case u'(':
        return kTokenOpenParen;
    case u')':
        return kTokenCloseParen;
    case u'/':
        return kTokenSlash;
    case u':':
        return kTokenColon;
    case u'=':
        return kTokenEquals;
    case u',':
        return kTokenComma;
    case u'[':
        return kTokenOpenBracket;
    case u']':
        return kTokenCloseBracket;
    case u'$':
        appendWhile([](QChar n) { return n.isLetter() || n.isDigit(); });
        return kTokenDollar;
    case u'+':
    case u'-': {
        QChar next;
        // A sign makes an integer only when a digit follows at once. "-5" gives Word "-5", while
        // "- 5" or "-X" gives kTokenOther with Word "-" and leaves the next character unread.
        if (PeekLetter(next) != kScanLetter || !next.isDigit())
            return kTokenOther;
        appendWhile([](QChar n) { return n.isDigit(); });
        return kTokenInteger;
    }
    default:
        break;
    }
    if (c.isDigit()) {
        appendWhile([](QChar n) { return n.isDigit(); });
        return kTokenInteger;
    }
    if (c.isLetter()) {
        // Digits and underscores may follow the first letter, so "V12" and "GRID3" are each read
        // as one word.
        appendWhile([](QChar n) { return n.isLetter() || n.isDigit() || n == u'_'; });
        return kTokenWord;
    }
    return kTokenOther;
}

// Returns the decimal number after the prefix, or -1. For example, "GRID3" with "GRID" gives 3,
// while "GRID", "GRIDX" and any text TryStrToInt rejects give -1.
int FormatCompiler::GetSuffixNumber(const QString& word, const QString& prefix)
{
    const QString rest = word.mid(prefix.size());
    if (rest.isEmpty())
        return -1;
    for (QChar c : rest)
        if (c < u'0' || c > u'9')
            return -1;
    int number = -1;
    if (!TryStrToInt(rest, number) || number < 0)
        return -1;
    return number;
}

int FormatCompiler::AnalizeWord(int& number) const
{
    struct Keyword {
        const char16_t* word;
        int code;
        int number;
    };
    static const Keyword keywords[] = {
        {u"T", 1, -1},
        {u"X", 2, -1},
        {u"Y", 3, -1},
        {u"V", 4, 0},
        {u"N", 5, 0},
        {u"POLYGON", 6, -1},
        {u"SKIP", 9, -1},
        {u"REPEAT", 10, -1},
        {u"IGNORE", 11, -1},
        {u"SDELIMITER", 12, -1},
        {u"CDELIMITER", 13, -1},
        {u"COUNT", 21, -1},
        {u"END", 22, -1},
        {u"NEXT", 23, -1},
        {u"BASE", 24, -1},
        {u"GRID", 31, 0},
        {u"ELEMENT", 32, 0},
        {u"VARIABLE", 33, 0},
    };
    // Exact keywords come first, so "VARIABLE" never reaches the "V" prefix. Keywords without a
    // number leave it at -1.
    number = -1;
    for (const Keyword& k : keywords) {
        if (Word == QStringView(k.word)) {
            number = k.number;
            return k.code;
        }
    }
    struct Prefix {
        const char16_t* prefix;
        int code;
    };
    static const Prefix prefixes[] = {{u"V", 4}, {u"N", 5}, {u"GRID", 31}, {u"ELEMENT", 32}};
    for (const Prefix& p : prefixes) {
        const QString prefix = QString::fromUtf16(p.prefix);
        // The first matching prefix decides the result. "V7" gives 4 with number 7, but "VALUE"
        // stops at "V" and returns kNotKeyword without trying the other prefixes.
        if (Word.startsWith(prefix)) {
            number = GetSuffixNumber(Word, prefix);
            return number >= 0 ? p.code : kNotKeyword;
        }
    }
    return kNotKeyword;
}

int FormatCompiler::GetQuotedText(QString& text, int& quote)
{
    QChar c;
    if (SkipWhiteSpace(c) == kScanScriptEnd) {
        wordLine_ = -1;
        return kScanScriptEnd;
    }
    wordLine_ = Line;
    wordColumn_ = Column;
    if (c != u'"' && c != u'\'')
        return kScanBadText;
    const QChar mark = c;
    // Double quotation marks set quote to 1 and single ones set it to 0. The text keeps its letter
    // case because it is read through PeekLetterWithCase.
    quote = mark == u'"' ? 1 : 0;
    ++Column;
    text.clear();
    for (;;) {
        // A line end before the closing mark gives kScanBadText, so a quoted text cannot span
        // lines.
        if (PeekLetterWithCase(c) != kScanLetter)
            return kScanBadText;
        if (c == mark) {
            ++Column;
            return kScanLetter;
        }
        // A backslash makes the next character literal, so 'a\'b' reads as a'b. A backslash at the
        // end of a line is bad text.
        if (c == u'\\') {
            ++Column;
            if (PeekLetterWithCase(c) != kScanLetter)
                return kScanBadText;
        }
        text += c;
        ++Column;
    }
}

} // namespace korva
