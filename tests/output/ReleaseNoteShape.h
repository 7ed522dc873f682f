#pragma once
// Checks of a rebuilt release-note page, for the tests and the fuzz target: the markup is the
// rebuild's own small form (known tags, every element closed, tables whole, text escaped) and
// nests within the bounds, and the text layout takes it.
#include "output/ReleaseNoteHtml.h"

#include <QAbstractTextDocumentLayout>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <utility>
#include <vector>

namespace korva::test {

struct NoteShape {
    QString fault; // empty when the markup is the rebuild's own form
    int depth = 0; // deepest nesting of elements
    int tables = 0; // deepest nesting of tables
};

inline NoteShape ShapeOf(const QString& html)
{
    static const QStringList kNames = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "b", "i", "em", "strong", "u", "ul",
        "ol", "li", "pre", "div", "table", "tr", "td", "th"};
    NoteShape shape;
    QStringList open;
    int tables = 0;
    auto fail = [&](const QString& fault, qsizetype at) {
        shape.fault = fault + QStringLiteral(" at ") + QString::number(at) + QStringLiteral(": ")
            + html.mid(std::max<qsizetype>(0, at - 40), 80);
        return shape;
    };
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == u'>')
            return fail(QStringLiteral("stray '>'"), i);
        if (c == u'&') {
            bool known = false;
            for (const char* entity : {"&amp;", "&lt;", "&gt;"})
                known = known || QStringView(html).mid(i).startsWith(QLatin1String(entity));
            if (!known)
                return fail(QStringLiteral("unknown entity"), i);
        }
        if (c != u'<') {
            const QString parent = open.isEmpty() ? QString() : open.last();
            if (!c.isSpace() && (parent == u"table" || parent == u"tr"))
                return fail(QStringLiteral("text directly in ") + parent, i);
            ++i;
            continue;
        }
        const qsizetype end = html.indexOf(u'>', i);
        if (end < 0)
            return fail(QStringLiteral("unterminated tag"), i);
        const QString tag = html.mid(i + 1, end - i - 1);
        const qsizetype at = i;
        i = end + 1;
        if (tag == u"br") {
            if (!open.isEmpty() && (open.last() == u"table" || open.last() == u"tr"))
                return fail(QStringLiteral("line break directly in a table"), at);
            continue;
        }
        if (tag.startsWith(u'/')) {
            if (open.isEmpty() || open.last() != tag.mid(1))
                return fail(QStringLiteral("end tag of an element not open"), at);
            tables -= open.last() == u"table" ? 1 : 0;
            open.removeLast();
            continue;
        }
        QString name = tag;
        if (tag == u"table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"")
            name = QStringLiteral("table");
        if (!kNames.contains(name))
            return fail(QStringLiteral("unknown tag"), at);
        const QString parent = open.isEmpty() ? QString() : open.last();
        if ((name == u"tr") != (parent == u"table"))
            return fail(QStringLiteral("table row out of place"), at);
        if ((name == u"td" || name == u"th") != (parent == u"tr"))
            return fail(QStringLiteral("table cell out of place"), at);
        if (name == u"li" && parent != u"ul" && parent != u"ol")
            return fail(QStringLiteral("list item out of a list"), at);
        open.append(name);
        tables += name == u"table" ? 1 : 0;
        shape.depth = std::max(shape.depth, int(open.size()));
        shape.tables = std::max(shape.tables, tables);
    }
    if (!open.isEmpty())
        return fail(QStringLiteral("elements left open"), html.size());
    return shape;
}

// How deep the layout's frames (its tables) nest below the document's own.
inline int FrameNesting(const QTextDocument& document)
{
    int deepest = 0;
    std::vector<std::pair<QTextFrame*, int>> frames {{document.rootFrame(), 0}};
    while (!frames.empty()) {
        const auto [frame, depth] = frames.back();
        frames.pop_back();
        deepest = std::max(deepest, depth);
        for (QTextFrame* child : frame->childFrames())
            frames.emplace_back(child, depth + 1);
    }
    return deepest;
}

// Lays the rebuilt page out as the release-note window does and says how deep its tables nest.
inline int LaidOutTableNesting(const QString& html, QString* text = nullptr)
{
    QTextDocument document;
    document.setHtml(html);
    document.setTextWidth(500);
    (void)document.documentLayout()->documentSize();
    if (text != nullptr)
        *text = document.toPlainText();
    return FrameNesting(document);
}

} // namespace korva::test
