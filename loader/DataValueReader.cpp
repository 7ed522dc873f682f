// The value reader: splits data lines into value texts, applies the IGNORE texts of the repeat
// being run and finds the first number in a value text. This is the hot path of an import, so
// value texts are runs of the current line and numbers are parsed in place.
#include "loader/DataLineSource.h"
#include "loader/RKorvaDataLoader.h"
#include "loader/ValueReader.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace korva {
namespace {

bool IsBlank(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return QChar(c).isSpace();
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsExponentLetter(char16_t c) { return c == u'e' || c == u'E' || c == u'd' || c == u'D'; }

bool IsLetter(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return QChar(c).isLetter();
}

// Digits from i; the position after them.
qsizetype SkipDigits(QStringView s, qsizetype i)
{
    while (i < s.size() && IsDigit(s[i].unicode()))
        ++i;
    return i;
}

// An exponent at i (the letter): optional sign and at least one digit; the position after the
// digits, or -1 when there is no exponent.
qsizetype ScanExponent(QStringView s, qsizetype i)
{
    qsizetype j = i + 1;
    if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
        ++j;
    const qsizetype end = SkipDigits(s, j);
    return end > j ? end : -1;
}

// The end (0-based, exclusive) of the number starting at p, or p when none starts there.
qsizetype ScanNumber(QStringView s, qsizetype p)
{
    const qsizetype n = s.size();
    if (p >= n)
        return p;
    qsizetype i = p;
    if (IsDigit(s[i].unicode())) {
        i = SkipDigits(s, i);
        if (i == n)
            return i;
        const char16_t c = s[i].unicode();
        if (IsExponentLetter(c)) {
            if (i + 1 == n)
                return i;
            const qsizetype e = ScanExponent(s, i);
            return e == n ? n : p;
        }
        if (c != u'.')
            return i;
        if (i + 1 == n)
            return i + 1;
    } else if (s[i] != u'.' || i + 1 == n) {
        return p;
    }
    // s[i] is the decimal point with something after it.
    const char16_t after = s[i + 1].unicode();
    if (IsDigit(after)) {
        const qsizetype f = SkipDigits(s, i + 1);
        if (f == n || !IsExponentLetter(s[f].unicode()))
            return f;
        if (f + 1 == n)
            return p;
        return ScanExponent(s, f) == n ? n : p;
    }
    if (IsExponentLetter(after)) {
        if (i + 2 == n)
            return p;
        const qsizetype e = ScanExponent(s, i + 1);
        return e < 0 ? p : e;
    }
    return p;
}

// Converts a scanned number (digits, '.', exponent letters d/D/e/E and exponent sign).
bool ConvertNumber(QStringView s, bool negative, double& value)
{
    char small[96];
    std::string large;
    char* buffer = small;
    const qsizetype n = s.size();
    if (n >= static_cast<qsizetype>(sizeof(small))) {
        large.resize(static_cast<size_t>(n));
        buffer = large.data();
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        buffer[i] = (c == u'd' || c == u'D') ? 'e' : static_cast<char>(c);
    }
    double parsed = 0.0;
    if (!ParseDouble(buffer, buffer + n, parsed))
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

} // namespace

qsizetype CutValueTexts(QStringView line, qsizetype from, size_t most, std::vector<SValueText>& texts)
{
    const qsizetype n = line.size();
    qsizetype i = from;
    for (size_t cut = 0; cut < most; ++cut) {
        while (i < n && IsBlank(line[i].unicode()))
            ++i;
        if (i >= n)
            return n;
        const qsizetype start = i;
        qsizetype end = i;
        bool quoted = false;
        for (;;) {
            if (i >= n) {
                end = i;
                break;
            }
            const char16_t c = line[i].unicode();
            if (quoted) {
                if (c == u'"')
                    quoted = false;
                ++i;
                continue;
            }
            if (c == u',') {
                end = i;
                ++i;
                break;
            }
            if (IsBlank(c)) {
                end = i;
                while (i < n && IsBlank(line[i].unicode()))
                    ++i;
                if (i < n && line[i] == u',')
                    ++i;
                break;
            }
            if (c == u'"')
                quoted = true;
            ++i;
        }
        texts.push_back(SValueText {static_cast<int>(start), static_cast<int>(end - start)});
    }
    // Blanks up to the end leave no text behind: the line is used up.
    qsizetype rest = i;
    while (rest < n && IsBlank(line[rest].unicode()))
        ++rest;
    return rest >= n ? n : i;
}

void RKorvaDataLoader::SeparateText(QStringView line, std::vector<SValueText>& texts)
{
    texts.clear();
    CutValueTexts(line, 0, SIZE_MAX, texts);
}

void RKorvaDataLoader::SeparateText(const QString& line, QStringList& texts)
{
    std::vector<SValueText> spans;
    SeparateText(QStringView(line), spans);
    texts.clear();
    for (const SValueText& span : spans)
        texts.append(line.mid(span.start, span.length));
}

int RKorvaDataLoader::ExtractValueSub(QStringView text, int position)
{
    return static_cast<int>(ScanNumber(text, position - 1)) + 1;
}

namespace {

constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14,
    1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// An optional minus, digits and at most one decimal point with a digit somewhere, nothing
// else, and a digit string that fits a double exactly: then digits / 10^fraction is one exact
// division of two exact doubles, so correctly rounded, the very value from_chars gives.
// False for anything else, which takes the general path.
bool ExtractShortDecimal(QStringView text, double& value)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = p + text.size();
    const bool negative = p != end && *p == u'-';
    if (negative)
        ++p;
    uint64_t digits = 0;
    int count = 0;
    int fraction = -1;
    for (; p != end; ++p) {
        const char16_t c = *p;
        if (IsDigit(c)) {
            if (++count > 19)
                return false;
            digits = digits * 10 + static_cast<uint64_t>(c - u'0');
            if (fraction >= 0)
                ++fraction;
        } else if (c == u'.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    constexpr uint64_t kExactLimit = uint64_t(1) << 53;
    if (count == 0 || digits > kExactLimit || fraction > 22)
        return false;
    double v = static_cast<double>(digits);
    if (fraction > 0)
        v /= kExactPowersOfTen[fraction];
    value = negative ? -v : v;
    return true;
}

// The common case, a plain decimal number and nothing else, read directly. False sends the text
// through the full scan; what this accepts, the scan reads the same way.
bool ExtractPlainNumber(QStringView text, double& value)
{
    if (ExtractShortDecimal(text, value))
        return true;
    const qsizetype n = text.size();
    char buffer[64] = {};
    if (n == 0 || n > static_cast<qsizetype>(sizeof(buffer)))
        return false;
    const char16_t first = text[0].unicode();
    if (!IsDigit(first) && first != u'-' && first != u'.')
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (!IsDigit(c) && c != u'.' && c != u'e' && c != u'E' && c != u'+' && c != u'-')
            return false;
        buffer[i] = static_cast<char>(c);
    }
    return ParseDouble(buffer, buffer + n, value);
}

} // namespace

int RKorvaDataLoader::ExtractValue(QStringView text, double& value)
{
    if (ExtractPlainNumber(text, value))
        return kValueFound;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        const char16_t c = text[p].unicode();
        if (IsLetter(c))
            return kValueNone;
        if (c == u'-' || c == u'+') {
            if (p + 1 == n)
                return kValueNone;
            const qsizetype e = ScanNumber(text, p + 1);
            if (e > p + 1)
                return ConvertNumber(text.sliced(p + 1, e - p - 1), c == u'-', value) ? kValueFound : kValueNone;
            ++p;
            continue;
        }
        const qsizetype e = ScanNumber(text, p);
        if (IsDigit(c))
            return e > p && ConvertNumber(text.sliced(p, e - p), false, value) ? kValueFound : kValueNone;
        if (e > p)
            return ConvertNumber(text.sliced(p, e - p), false, value) ? kValueFound : kValueNone;
        ++p;
    }
    return kValueNone;
}

void ValueReader::ReadNextLine(DataLineSource& reader)
{
    DataLineSource::Line line;
    if (!reader.Next(line))
        return;
    // DataLine views the reader's batch; LoadData makes it a copy of its own at the end.
    DataLine = std::move(line.text);
    cutFrom_ = DataLine.size();
    windowStart_ = 0;
    if (line.tooLong) {
        // Nothing of it is read: the reader sees the end of the data, and the import fails.
        lineTooLong_ = true;
        ValueTexts.clear();
        ValueIndex = 0;
        return;
    }
    linePosition_ = line.position;
    ++linesRead_;
    ValueIndex = 0;
    peeked_ = -1;
    if (!line.uncut) {
        ValueTexts.assign(line.texts, line.texts + line.textCount);
        return;
    }
    ValueTexts.clear();
    cutFrom_ = 0;
    if (!CutWindow(true)) {
        // Blanks only: one empty value text, as every line holds at least one.
        SValueText empty;
        empty.numberStatus = RKorvaDataLoader::ExtractValue(QStringView(), empty.number);
        ValueTexts.push_back(empty);
    }
}

bool ValueReader::CutWindow(bool convert)
{
    if (cutFrom_ >= DataLine.size())
        return false;
    const QStringView line(DataLine);
    cut_.clear();
    cutFrom_ = CutValueTexts(line, cutFrom_, kValueTextWindow, cut_);
    if (cut_.empty())
        return false;
    if (convert) {
        for (SValueText& t : cut_)
            t.numberStatus = RKorvaDataLoader::ExtractValue(line.sliced(t.start, t.length), t.number);
    }
    textsCut_ += static_cast<int64_t>(cut_.size());
    // Only a window whose texts are all taken is replaced.
    windowStart_ += static_cast<int>(ValueTexts.size());
    ValueIndex -= static_cast<int>(ValueTexts.size());
    peeked_ = -1;
    ValueTexts.swap(cut_);
    return true;
}

int ValueReader::PeekNextValue(DataLineSource& reader, int entry, QStringView& text)
{
    edited_ = false;
    for (;;) {
        while (ValueIndex >= static_cast<int>(ValueTexts.size())) {
            if (CutWindow(true))
                continue;
            if (reader.EndOfStream())
                return kValueNone;
            ReadNextLine(reader);
        }
        const SValueText& span = ValueTexts[static_cast<size_t>(ValueIndex)];
        text = QStringView(DataLine).sliced(span.start, span.length);
        peeked_ = ValueIndex;
        if (entry < 0 || entry >= static_cast<int>(repeats_.size()))
            return kValueFound;
        const SRepeatInfo& repeat = repeats_[static_cast<size_t>(entry)];
        if (repeat.occurrence < 0 || repeat.occurrence >= repeat.ignoreTexts.Length())
            return kValueFound;
        const DynamicArray<SText>& ignore = repeat.ignoreTexts[repeat.occurrence];
        if (ignore.Empty())
            return kValueFound;
        editedText_ = text.toString();
        for (const SText& s : ignore) {
            const Qt::CaseSensitivity cs = s.quote == 1 ? Qt::CaseSensitive : Qt::CaseInsensitive;
            if (s.text.isEmpty())
                continue;
            qsizetype before;
            do {
                before = editedText_.size();
                editedText_.remove(s.text, cs);
            } while (editedText_.size() != before);
        }
        if (!editedText_.isEmpty()) {
            text = QStringView(editedText_);
            edited_ = true;
            return kValueFound;
        }
        ++ValueIndex;
    }
}

int ValueReader::GetValue(DataLineSource& reader, int entry, double& value)
{
    QStringView text;
    if (PeekNextValue(reader, entry, text) != kValueFound)
        return kValueNone;
    const SValueText& span = ValueTexts[static_cast<size_t>(ValueIndex++)];
    int status = span.numberStatus;
    if (edited_ || status < 0)
        status = RKorvaDataLoader::ExtractValue(text, value);
    else if (status == kValueFound)
        value = span.number;
    return status == kValueFound ? kValueFound : kValueNotNumber;
}

void ValueReader::DoLineFeed(DataLineSource& reader)
{
    QStringView text;
    if (PeekNextValue(reader, -1, text) != kValueFound)
        return;
    // The rest of a long line goes window by window, so that the last value text on view
    // is the line's last, as it is for a line cut whole.
    do
        ValueIndex = static_cast<int>(ValueTexts.size());
    while (CutWindow(false));
    PeekNextValue(reader, -1, text);
}

SValueText ValueReader::CurrentValue() const
{
    if (ValueTexts.empty())
        return {};
    // Values taken without a look (TakeConverted) leave peeked_ behind ValueIndex.
    const int at = peeked_ == ValueIndex ? ValueIndex : ValueIndex - 1;
    return ValueTexts[static_cast<size_t>(std::clamp(at, 0, static_cast<int>(ValueTexts.size()) - 1))];
}

void ValueReader::Skip(DataLineSource& reader, int entry)
{
    QStringView text;
    if (PeekNextValue(reader, entry, text) == kValueFound)
        ++ValueIndex;
}

} // namespace korva
