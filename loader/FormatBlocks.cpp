/*
 * Reads format scripts out of text. SplitScriptLines cuts the text into lines, and
 * ReadFormatBlocks walks those lines, using SplitCommaText to spot each opening line and take its
 * description. BuiltinFormats runs the same path over the text stored as a Qt resource. None of
 * the functions keeps state between calls.
 */
#include "loader/FormatBlocks.h"

#include <QFile>

// Resources of a static library must be registered explicitly; outside any namespace.
static void InitBuiltinFormatResources() { Q_INIT_RESOURCE(builtin_formats); }

namespace korva {
namespace {

// Every code unit up to and including space counts as blank, so tabs, NUL and other control
// characters separate items just as a space does.
bool IsSeparatorBlank(QChar c) { return c.unicode() <= u' '; }

} // namespace

QStringList SplitScriptLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    // A CR directly followed by LF is one break, so "a\r\nb" gives "a" and "b", while "a\n\nb"
    // gives "a", an empty line and "b"; an empty text gives an empty list.
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

QStringList SplitCommaText(const QString& line)
{
    QStringList items;
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size && IsSeparatorBlank(line[i]))
        ++i;
    // An empty or all-blank line yields no items at all. An unclosed quote takes the rest of the
    // line, and text right after a closing quote starts a new item.
    while (i < size) {
        QString item;
        if (line[i] == u'"') {
            ++i;
            while (i < size) {
                if (line[i] == u'"') {
                    if (i + 1 < size && line[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += line[i++];
            }
        } else {
            while (i < size && line[i] != u',' && !IsSeparatorBlank(line[i]))
                item += line[i++];
        }
        items.append(item);
        while (i < size && IsSeparatorBlank(line[i]))
            ++i;
        // A comma followed only by blanks adds one empty item, so "a," gives "a" and "", and
        // "a,,b" gives "a", "" and "b".
        if (i < size && line[i] == u',') {
            ++i;
            while (i < size && IsSeparatorBlank(line[i]))
                ++i;
            if (i == size)
                items.append(QString());
        }
    }
    return items;
}

std::vector<FormatBlock> ReadFormatBlocks(const QStringList& lines)
{
    std::vector<FormatBlock> blocks;
    bool inBlock = false;
    for (const QString& line : lines) {
        if (inBlock) {
            // The closing line must be exactly "\END" in any case, with no blanks around it; any
            // other line, even another "\BEGIN", becomes a script line of the open block.
            if (line.toUpper() == u"\\END")
                inBlock = false;
            else
                blocks.back().lines.append(line);
            continue;
        }
        const QStringList items = SplitCommaText(line);
        // The opening word is matched case-insensitively and must be the line's first item; a
        // second item becomes the description and further items are dropped.
        if (items.isEmpty() || items[0].toUpper() != u"\\BEGIN")
            continue;
        blocks.push_back(FormatBlock {items.size() > 1 ? items[1] : QString(), {}});
        inBlock = true;
    }
    return blocks;
}

QString BuiltinFormatText()
{
    // The function-local static registers the resource on the first call only.
    static const bool registered = (InitBuiltinFormatResources(), true);
    (void)registered;
    QFile file(QStringLiteral(":/formats/BuiltinFormats.txt"));
    // Any failure to open yields an empty text, which BuiltinFormats turns into no blocks.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

std::vector<FormatBlock> BuiltinFormats() { return ReadFormatBlocks(SplitScriptLines(BuiltinFormatText())); }

} // namespace korva
