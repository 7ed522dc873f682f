#include "output/UpdateCheck.h"

#include "platform/NumberText.h"

#include <QHash>
#include <QLatin1String>

#include <algorithm>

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

// Elements that never hold others, or whose end tag may be left out: neither deepens the
// nesting the layout recurses through (tables and lists still count by their own tags).
bool Uncounted(QStringView name)
{
    static const char* const kNames[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
        "param", "source", "track", "wbr", "p", "li", "dt", "dd", "tr", "td", "th", "thead", "tbody", "tfoot",
        "option", "colgroup", "caption", "html", "head", "body"};
    for (const char* n : kNames)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Bodies read as raw text up to their own end tag.
bool RawTextElement(QStringView name)
{
    return name.compare(u"style", Qt::CaseInsensitive) == 0 || name.compare(u"script", Qt::CaseInsensitive) == 0
        || name.compare(u"title", Qt::CaseInsensitive) == 0 || name.compare(u"textarea", Qt::CaseInsensitive) == 0;
}

bool NameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':'; }

// Walks the page's tags once: onTag(name, closing, selfClosing) for each element tag, onText for
// each run of text between tags; comments, declarations and raw-text bodies are skipped.
template <typename OnTag, typename OnText>
void WalkHtml(QStringView html, OnTag onTag, OnText onText)
{
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = html.indexOf(u'<', i);
        if (lt < 0) {
            onText(html.mid(i));
            return;
        }
        if (lt > i)
            onText(html.mid(i, lt - i));
        if (html.mid(lt, 4) == u"<!--") {
            const qsizetype end = html.indexOf(u"-->", lt + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        const qsizetype gt = html.indexOf(u'>', lt + 1);
        if (gt < 0)
            return;
        const QStringView tag = html.mid(lt + 1, gt - lt - 1);
        i = gt + 1;
        const bool closing = tag.startsWith(u'/');
        const QStringView rest = closing ? tag.mid(1) : tag;
        qsizetype length = 0;
        while (length < rest.size() && NameChar(rest[length]))
            ++length;
        if (length == 0 || !rest[0].isLetter())
            continue; // a declaration, a processing instruction or a stray '<'
        const QStringView name = rest.left(length);
        const bool selfClosing = !closing && tag.endsWith(u'/');
        onTag(name, closing, selfClosing);
        if (!closing && !selfClosing && RawTextElement(name)) {
            // The body ends at the first end tag of its own name, whatever it holds.
            qsizetype from = i;
            for (;;) {
                const qsizetype end = html.indexOf(u"</", from);
                if (end < 0) {
                    i = n;
                    break;
                }
                if (html.mid(end + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                    i = end;
                    break;
                }
                from = end + 2;
            }
        }
    }
}

} // namespace

int HtmlNestingDepth(QStringView html, int limit, QStringView only)
{
    QHash<QString, int> open;
    int depth = 0;
    int deepest = 0;
    bool done = false;
    WalkHtml(
        html,
        [&](QStringView name, bool closing, bool selfClosing) {
            if (done || selfClosing || Uncounted(name)
                || (!only.isEmpty() && name.compare(only, Qt::CaseInsensitive) != 0))
                return;
            const QString key = name.toString().toLower();
            if (closing) {
                auto it = open.find(key);
                if (it != open.end() && *it > 0) {
                    --*it;
                    --depth;
                }
                return;
            }
            ++open[key];
            deepest = std::max(deepest, ++depth);
            done = deepest > limit;
        },
        [](QStringView) {});
    return std::min(deepest, limit + 1);
}

bool HtmlTooDeep(QStringView html)
{
    return HtmlNestingDepth(html) > kMaxPageNesting || HtmlNestingDepth(html, kMaxTableNesting, u"table") > kMaxTableNesting;
}

QString HtmlText(QStringView html)
{
    QString text;
    WalkHtml(
        html, [](QStringView, bool, bool) {}, [&](QStringView run) { text += run; });
    return text;
}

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
