#include "output/UpdateCheck.h"

#include "platform/NumberText.h"

#include <QLatin1String>

namespace korva {

namespace {

constexpr QLatin1String kLinkPrefix("<A HREF=\"RESOURCES/KORVA_SETUP_");
constexpr QLatin1String kArchiveEnd(".ZIP");
// How far after the prefix ".zip" is looked for.
constexpr qsizetype kTokenWindow = 100;

// Upper case in ASCII only, so that every position still matches the page's own text.
QString AsciiUpper(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return upper;
}

} // namespace

std::optional<int> VersionTokenValue(const QString& token)
{
    if (token.isEmpty())
        return std::nullopt;
    for (const QChar c : token) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    int value = 0;
    if (!TryStrToInt(token, value))
        return std::nullopt;
    return value;
}

QString GetLatestVerString(const QString& pageSource)
{
    const QString upper = AsciiUpper(pageSource);
    QString result;
    int best = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype a = upper.indexOf(kLinkPrefix, from);
        if (a < 0)
            return result;
        const qsizetype s = a + kLinkPrefix.size();
        const qsizetype j = QStringView(upper).mid(s, kTokenWindow).indexOf(kArchiveEnd);
        if (j >= 0) {
            const QString token = pageSource.mid(s, j);
            const std::optional<int> n = VersionTokenValue(token);
            if (n && *n > best) {
                result = token;
                best = *n;
            }
        }
        // A malformed link may hold the next prefix, so the search goes on right after this one.
        from = s;
    }
}

QString VersionText(int number)
{
    return QFormatC("%d.%d.%d(%02d)", number / 1000000, (number / 10000) % 100, (number / 100) % 100, number % 100);
}

QString AboutVersionText(int number)
{
    return QFormatC(
        "Version %d.%d.%d.%d", number / 1000000, (number / 10000) % 100, (number / 100) % 100, number % 100);
}

} // namespace korva
