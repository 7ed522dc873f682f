/*
 * Joins a string list into one comma-separated line and splits such a line back. NeedsQuotes
 * decides per item whether the joiner quotes it, and the splitter undoes the quoting and the
 * doubled quotes.
 */
#include "platform/CommaText.h"

namespace korva {
namespace {

// Character 0 is not a blank, so it neither forces quoting nor ends an unquoted item.
bool IsBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

bool NeedsQuotes(const QString& item)
{
    for (QChar c : item)
        if (IsBlank(c) || c == u',' || c == u'"')
            return true;
    return false;
}

} // namespace

QString ToCommaText(const QStringList& items)
{
    // Without this, one empty item would give an empty line, which reads back as no items.
    if (items.size() == 1 && items.front().isEmpty())
        return QStringLiteral("\"\"");
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += u',';
        const QString& item = items[i];
        if (NeedsQuotes(item)) {
            text += u'"';
            for (QChar c : item) {
                if (c == u'"')
                    text += u'"';
                text += c;
            }
            text += u'"';
        } else {
            text += item;
        }
    }
    return text;
}

QStringList FromCommaText(const QString& line)
{
    QStringList items;
    const qsizetype n = line.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && IsBlank(line[p]))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (line[p] == u'"') {
            ++p;
            while (p < n) {
                if (line[p] == u'"') {
                    // A doubled quote inside quotes is one literal quote and a lone quote closes
                    // the item, so "a""b" reads as a"b.
                    if (p + 1 < n && line[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += line[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && !IsBlank(line[p]) && line[p] != u',')
                ++p;
            item = line.mid(start, p - start);
        }
        items.append(item);
        skipBlanks();
        if (p < n && line[p] == u',') {
            // The loop stops before reading an item after a final comma, so the trailing empty
            // item is added here: "a," gives a and an empty item.
            if (p + 1 == n)
                items.append(QString());
            ++p;
            skipBlanks();
        }
    }
    return items;
}

} // namespace korva
