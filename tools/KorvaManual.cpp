// korva-manual: turns the manual's Markdown chapters into one A4 PDF with a contents page,
// page numbers, a bookmark outline and links for the contents and the cross-references.
//
//   korva-manual OUTPUT.PDF CHAPTER.md...
//
// The chapters are read in the order given; each first-level heading starts a new page. A link
// to another chapter's file, "03-errors.md" or "03-errors.md#encodings", or to a heading of the
// same chapter, "#encodings", leads to that chapter or heading (the anchors are the ones GitHub
// gives headings). Pages are laid out so that a heading stays with what follows it, short code
// blocks and the first lines of a long one stay together, a paragraph that ends in ":" stays
// with the block it introduces, tables repeat their header row on every page, and code lines
// are never broken: a code block whose longest line is wider than the page is set smaller.
// Pictures are looked up relative to the first chapter's folder; each is fitted to the text
// column and stored without loss. Exit status 0 when the PDF was written, 1 when a chapter or a
// picture could not be read, a link leads nowhere or the PDF was not written, 2 for a usage
// error.
#include "ManualPdf.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

using namespace korva;

namespace {

constexpr int kDpi = 300;
// Page margins and the footer band, in millimetres.
constexpr double kMarginMm = 20.0;
constexpr double kFooterMm = 10.0;

// Text in code blocks: its size, and the smallest it is set to make a long line fit.
constexpr double kCodePointSize = 8.5;
constexpr double kCodeMinPointSize = 6.0;
// How far a code block stands in from the text, in dots.
constexpr double kCodeIndent = 20;
// A code block of at most this many lines is kept on one page; of a longer one, the first
// lines stay together.
constexpr int kShortCodeLines = 16;
constexpr int kCodeHeadLines = 3;
// The lines of a paragraph that stay with the heading or the paragraph before it.
constexpr int kParagraphHeadLines = 2;

// The link target of a piece of text: the index of a heading.
constexpr int kLinkTarget = QTextFormat::UserProperty + 1;

double MmToDots(double mm) { return mm * kDpi / 25.4; }

struct Heading {
    int level = 0;
    QString title;
    int chapter = 0; // index of the chapter file
    QString anchor; // as GitHub makes it from the title
    int page = 0; // from 1, counting the contents pages
    double yPoints = 0; // from the top of the page, in PDF points
    QTextBlock block;
};

bool IsCode(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    return format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage)
        || format.nonBreakableLines();
}

// The anchor GitHub gives a heading: small letters, blanks as hyphens, and nothing but letters,
// digits, hyphens and underscores.
QString Anchor(const QString& title)
{
    QString anchor;
    for (const QChar c : title.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            anchor += c;
        else if (c == u' ')
            anchor += u'-';
    }
    return anchor;
}

// Every link of a chapter that names only a heading names the chapter's file too, so that the
// chapters can be read as one document.
QString WithChapterLinks(const QString& markdown, const QString& chapterFile)
{
    QString text = markdown;
    static const QRegularExpression sameFile(QStringLiteral("\\]\\(#"));
    text.replace(sameFile, QStringLiteral("](") + chapterFile + u'#');
    return text;
}

// --- styling ---------------------------------------------------------------------------------

QFont CodeFont(const QTextDocument& doc, double size)
{
    QFont code = doc.defaultFont();
    code.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    code.setPointSizeF(size);
    return code;
}

// A code block: its blocks, one per line, in order.
using CodeBlock = std::vector<QTextBlock>;

// The number of lines of every fenced code block of the Markdown text, in order.
std::vector<int> FenceLineCounts(const QString& markdown)
{
    std::vector<int> counts;
    bool inside = false;
    for (const QString& line : markdown.split(u'\n')) {
        if (line.startsWith(QStringLiteral("```"))) {
            inside = !inside;
            if (inside)
                counts.push_back(0);
        } else if (inside) {
            ++counts.back();
        }
    }
    return counts;
}

// The code blocks of the document. The reader gives each line of a code block a block of its own
// and nothing marks where one code block ends and the next begins, so the lines are taken in
// the numbers the Markdown text gives its code blocks; where those do not fit, a change of the
// code's language divides them.
std::vector<CodeBlock> CodeBlocks(const QTextDocument& doc, const std::vector<int>& fenceLines)
{
    std::vector<CodeBlock> runs;
    bool inside = false;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const bool code = IsCode(block);
        if (code && !inside)
            runs.emplace_back();
        if (code)
            runs.back().push_back(block);
        inside = code;
    }
    std::vector<CodeBlock> blocks;
    size_t fence = 0;
    for (const CodeBlock& run : runs) {
        size_t taken = 0;
        size_t f = fence;
        while (taken < run.size() && f < fenceLines.size() && fenceLines[f] > 0
            && taken + size_t(fenceLines[f]) <= run.size())
            taken += size_t(fenceLines[f++]);
        if (taken == run.size()) {
            for (size_t k = 0; fence < f; ++fence) {
                blocks.emplace_back(run.begin() + long(k), run.begin() + long(k + size_t(fenceLines[fence])));
                k += size_t(fenceLines[fence]);
            }
            continue;
        }
        for (const QTextBlock& block : run) {
            const auto language = [](const QTextBlock& b) { return b.blockFormat().stringProperty(QTextFormat::BlockCodeLanguage); };
            if (blocks.empty() || blocks.back().back().next() != block || language(blocks.back().back()) != language(block))
                blocks.emplace_back();
            blocks.back().push_back(block);
        }
    }
    return blocks;
}

// The Markdown reader leaves an empty paragraph at the start of a table's first cell when the
// table follows a code block; it would push that cell's text a line down.
void RemoveEmptyFirstParagraphs(QTextTable* table)
{
    for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(0, c);
        const QTextBlock first = table->document()->findBlock(cell.firstPosition());
        const QTextBlock second = first.next();
        if (!first.text().isEmpty() || !second.isValid() || second.position() >= cell.lastPosition()
            || table->cellAt(second.position()) != cell)
            continue;
        const QTextBlockFormat format = second.blockFormat();
        QTextCursor cursor(second);
        cursor.deletePreviousChar();
        cursor.setBlockFormat(format);
    }
}

// Fonts and shapes that the Markdown reader leaves at its plain defaults; returns false when a
// code line is too long for the page even in the smallest code type.
bool StyleDocument(QTextDocument& doc, double bodyWidth, const std::vector<int>& fenceLines)
{
    QPaintDevice* device = doc.documentLayout()->paintDevice();
    QTextCursor cursor(&doc);
    // One edit for the whole restyling: the layout follows once, not after every change.
    cursor.beginEditBlock();
    bool first = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int level = format.headingLevel();
        if (level <= 0)
            continue;
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        static const double sizes[] = {0, 20, 14.5, 12, 11, 10.5, 10.5};
        QTextCharFormat chars;
        chars.setFontPointSize(sizes[std::min(level, 6)]);
        chars.setFontWeight(QFont::Bold);
        cursor.mergeCharFormat(chars);
        format.setTopMargin(level == 1 ? 0 : 40);
        format.setBottomMargin(level == 1 ? 48 : 16);
        if (level == 1 && !first)
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        first = false;
        cursor.setBlockFormat(format);
    }

    // Code lines are never broken: a block whose longest line does not fit is set smaller, all of
    // it in one size.
    bool allFit = true;
    const double room = bodyWidth - kCodeIndent - 8;
    for (const CodeBlock& code : CodeBlocks(doc, fenceLines)) {
        double widest = 0;
        const QFontMetricsF metrics(CodeFont(doc, kCodePointSize), device);
        for (const QTextBlock& line : code)
            widest = std::max(widest, metrics.horizontalAdvance(line.text()));
        double size = kCodePointSize;
        if (widest > room)
            size = std::max(kCodeMinPointSize, std::floor(kCodePointSize * room / widest * 4) / 4);
        const QFont font = CodeFont(doc, size);
        for (const QTextBlock& line : code) {
            const bool fits = QFontMetricsF(font, device).horizontalAdvance(line.text()) <= room;
            if (!fits) {
                allFit = false;
                std::fprintf(stderr, "korva-manual: a code line is too long for the page: %s\n", qPrintable(line.text()));
            }
            QTextBlockFormat format = line.blockFormat();
            format.setBackground(QColor(240, 240, 240));
            format.setLeftMargin(format.leftMargin() + kCodeIndent);
            format.setNonBreakableLines(fits);
            cursor.setPosition(line.position());
            cursor.setPosition(line.position() + line.length() - 1, QTextCursor::KeepAnchor);
            cursor.setBlockFormat(format);
            QTextCharFormat chars;
            chars.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
            cursor.mergeCharFormat(chars);
        }
    }

    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        RemoveEmptyFirstParagraphs(table);
        QTextTableFormat format = table->format();
        format.setBorder(2);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(QColor(120, 120, 120));
        format.setBorderCollapse(true);
        format.setCellPadding(10);
        format.setCellSpacing(0);
        format.setTopMargin(12);
        format.setBottomMargin(24);
        table->setFormat(format);
        for (int c = 0; c < table->columns(); ++c) {
            QTextTableCell cell = table->cellAt(0, c);
            QTextCharFormat bold = cell.format();
            bold.setFontWeight(QFont::Bold);
            QTextCursor head = cell.firstCursorPosition();
            head.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            head.mergeCharFormat(bold);
        }
    }
    cursor.endEditBlock();
    return allFit;
}

// Gives each fragment of the document's text the format reformat returns for it, if any; one
// edit for the whole document, so that the layout follows once.
void ReformatFragments(
    QTextDocument& doc, const std::function<std::optional<QTextCharFormat>(const QTextFragment&)>& reformat)
{
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const std::optional<QTextCharFormat> format = reformat(fragment);
            if (!format)
                continue;
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(*format);
        }
    }
    cursor.endEditBlock();
}

// --- pictures --------------------------------------------------------------------------------

// Gives every picture a size that fits the text column, keeping its proportions: at its natural
// size (96 pixels to the inch) a wide page picture reaches past the right margin, where the
// page clips it. A picture that fits keeps its natural size. A tall one is kept a little lower
// than the page, whose lines need room below a picture as well. Sizes are set in those pixels,
// as the layout reads them. Returns false when a picture cannot be read.
bool FitPictures(QTextDocument& doc, const QSizeF& body)
{
    constexpr double kLayoutDpi = 96;
    const double columnWidth = std::floor(body.width() * kLayoutDpi / kDpi);
    const double columnHeight = std::floor(0.9 * body.height() * kLayoutDpi / kDpi);
    bool ok = true;
    ReformatFragments(doc, [&](const QTextFragment& fragment) -> std::optional<QTextCharFormat> {
        if (!fragment.charFormat().isImageFormat())
            return std::nullopt;
        QTextImageFormat format = fragment.charFormat().toImageFormat();
        const QImage image(doc.baseUrl().resolved(QUrl(format.name())).toLocalFile());
        if (image.isNull()) {
            std::fprintf(stderr, "korva-manual: cannot read the picture %s\n", qPrintable(format.name()));
            ok = false;
            return std::nullopt;
        }
        const double scale = std::min({1.0, columnWidth / image.width(), columnHeight / image.height()});
        format.setWidth(std::floor(image.width() * scale));
        format.setHeight(std::floor(image.height() * scale));
        return format;
    });
    return ok;
}

// --- links -----------------------------------------------------------------------------------

// The headings of the document in order, each with its chapter and anchor.
std::vector<Heading> CollectHeadings(QTextDocument& doc)
{
    std::vector<Heading> headings;
    int chapter = -1;
    std::map<QString, int> seen; // anchors of the current chapter
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 1)
            continue;
        if (level == 1) {
            ++chapter;
            seen.clear();
        }
        Heading h;
        h.level = level;
        h.title = block.text().trimmed();
        h.chapter = std::max(chapter, 0);
        // A second heading of the same title in a chapter gets "-1", a third "-2", as on GitHub.
        const QString anchor = Anchor(h.title);
        const int count = seen[anchor]++;
        h.anchor = count == 0 ? anchor : anchor + u'-' + QString::number(count);
        h.block = block;
        headings.push_back(h);
    }
    return headings;
}

// The heading a link leads to: "FILE.md" is the chapter's first heading, "FILE.md#anchor" the
// heading of the chapter with that anchor; -1 when there is none.
int LinkTarget(const QString& href, const QStringList& chapterFiles, const std::vector<Heading>& headings)
{
    const QString file = href.section(u'#', 0, 0);
    const QString anchor = href.contains(u'#') ? href.section(u'#', 1) : QString();
    const int chapter = static_cast<int>(chapterFiles.indexOf(file));
    if (chapter < 0)
        return -1;
    for (size_t i = 0; i < headings.size(); ++i) {
        if (headings[i].chapter == chapter && (anchor.isEmpty() ? headings[i].level == 1 : headings[i].anchor == anchor))
            return static_cast<int>(i);
    }
    return -1;
}

bool IsInternalLink(const QString& href) { return !href.contains(QStringLiteral("://")) && !href.startsWith(u'/'); }

// Turns every internal link into text marked with its target, drawn as a link, so that only the
// annotations of this tool make it clickable. Returns false when a link leads nowhere.
bool MarkLinks(QTextDocument& doc, const std::function<int(const QString&)>& target, const QColor& colour)
{
    bool ok = true;
    ReformatFragments(doc, [&](const QTextFragment& fragment) -> std::optional<QTextCharFormat> {
        QTextCharFormat format = fragment.charFormat();
        if (!format.isAnchor() || format.anchorHref().isEmpty() || !IsInternalLink(format.anchorHref()))
            return std::nullopt;
        const int heading = target(format.anchorHref());
        if (heading < 0) {
            std::fprintf(stderr, "korva-manual: the link %s leads to no heading\n", qPrintable(format.anchorHref()));
            ok = false;
            return std::nullopt;
        }
        format.setAnchor(false);
        format.clearProperty(QTextFormat::AnchorHref);
        format.setProperty(kLinkTarget, heading);
        format.setForeground(colour);
        return format;
    });
    return ok;
}

// Where a block's lines lie in the document, in dots: the origin of their positions.
QPointF LayoutOrigin(const QTextDocument& doc, const QTextBlock& block)
{
    return doc.documentLayout()->blockBoundingRect(block).topLeft();
}

struct LinkBox {
    QRectF rect; // in dots, in the document
    int target = 0;
};

std::vector<LinkBox> LinkBoxes(const QTextDocument& doc)
{
    std::vector<LinkBox> boxes;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        const QPointF origin = LayoutOrigin(doc, block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().hasProperty(kLinkTarget))
                continue;
            const int start = fragment.position() - block.position();
            const int end = start + fragment.length();
            for (int l = 0; l < layout->lineCount(); ++l) {
                const QTextLine line = layout->lineAt(l);
                const int from = std::max(start, line.textStart());
                const int to = std::min(end, line.textStart() + line.textLength());
                if (from >= to)
                    continue;
                const double x1 = line.cursorToX(from);
                const double x2 = line.cursorToX(to);
                boxes.push_back({QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::fabs(x2 - x1),
                                     line.height()),
                    fragment.charFormat().intProperty(kLinkTarget)});
            }
        }
    }
    return boxes;
}

// --- inline code ------------------------------------------------------------------------------

bool IsInlineCode(const QTextCharFormat& format) { return format.fontFixedPitch(); }

// A path in inline code, such as build/release/tools, is not broken after a "/": where a line
// would end there, the line ends before the path instead. Returns the number of lines moved.
int KeepPathsWhole(QTextDocument& doc)
{
    int moved = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (IsCode(block))
            continue;
        // Each line separator put in lays the block out anew; look again from its start.
        for (bool again = true; again;) {
            again = false;
            doc.documentLayout()->blockBoundingRect(block);
            const QTextLayout* layout = block.layout();
            const QString text = block.text();
            for (int l = 0; layout && l + 1 < layout->lineCount() && !again; ++l) {
                const QTextLine line = layout->lineAt(l);
                const int end = line.textStart() + line.textLength(); // first character of the next line
                if (end <= 0 || end >= text.size() || text[end - 1] != u'/')
                    continue;
                // The format of the character before a cursor's position: the "/" and the character
                // after it both in inline code.
                QTextCursor at(&doc);
                at.setPosition(block.position() + end);
                const bool slashInCode = IsInlineCode(at.charFormat());
                at.setPosition(block.position() + end + 1);
                if (!slashInCode || !IsInlineCode(at.charFormat()))
                    continue;
                // Back to the start of the path: a blank, or the text before the code.
                int start = end - 1;
                while (start > line.textStart()) {
                    QTextCursor c(&doc);
                    c.setPosition(block.position() + start);
                    if (text[start - 1].isSpace() || !IsInlineCode(c.charFormat()))
                        break;
                    --start;
                }
                if (start <= line.textStart())
                    continue;
                QTextCursor insert(&doc);
                insert.setPosition(block.position() + start);
                insert.insertText(QString(QChar::LineSeparator));
                ++moved;
                again = true;
            }
        }
    }
    return moved;
}

// --- pagination -------------------------------------------------------------------------------

// One element of the page flow: a paragraph, a heading, a list item, a code block or a table.
struct FlowItem {
    enum Kind { Paragraph, Heading, Code, Table, Other } kind = Other;
    QTextBlock first;
    QTextBlock last;
    QTextTable* table = nullptr;
    bool leadIn = false; // a paragraph that ends in ":"
    bool picture = false; // a paragraph that shows a picture
};

std::vector<FlowItem> FlowItems(QTextDocument& doc, const std::vector<int>& fenceLines)
{
    // The last line of each code block, by the number of its first.
    std::map<int, QTextBlock> codeEnds;
    for (const CodeBlock& code : CodeBlocks(doc, fenceLines))
        codeEnds[code.front().blockNumber()] = code.back();
    std::vector<FlowItem> items;
    for (QTextFrame::iterator it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            FlowItem item;
            item.kind = FlowItem::Table;
            item.table = qobject_cast<QTextTable*>(frame);
            if (!item.table)
                item.kind = FlowItem::Other;
            items.push_back(item);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (!block.isValid())
            continue;
        if (IsCode(block)) {
            const auto end = codeEnds.find(block.blockNumber());
            if (end != codeEnds.end())
                items.push_back({FlowItem::Code, block, end->second, nullptr, false, false});
            continue;
        }
        if (block.text().trimmed().isEmpty() && !block.textList())
            continue;
        FlowItem item;
        item.kind = block.blockFormat().headingLevel() > 0 ? FlowItem::Heading : FlowItem::Paragraph;
        for (auto f = block.begin(); !f.atEnd(); ++f)
            item.picture = item.picture || f.fragment().charFormat().isImageFormat();
        item.first = item.last = block;
        item.leadIn = item.kind == FlowItem::Paragraph && block.text().trimmed().endsWith(u':');
        items.push_back(item);
    }
    return items;
}

class Paginator {
public:
    Paginator(QTextDocument& doc, double pageHeight, const std::vector<int>& fenceLines)
        : doc_(doc)
        , pageHeight_(pageHeight)
        , fenceLines_(fenceLines)
    {
    }

    // Goes through the page flow from the top: moves whatever must stay together and would not
    // onto the next page, and divides a table that goes on over a page break into two, the second
    // beginning on the next page with the header row again. What a change moves lies below it,
    // so the flow above stays as it was. Returns the number of changes.
    int Run()
    {
        int changes = 0;
        for (bool again = true; again;) {
            again = false;
            const std::vector<FlowItem> items = FlowItems(doc_, fenceLines_);
            for (size_t i = 0; i < items.size() && !again; ++i) {
                if (const std::optional<std::pair<double, double>> span = KeptSpan(items, i)) {
                    const auto [top, bottom] = *span;
                    if (Page(top) != Page(bottom - 1) && bottom - top <= pageHeight_ - 1 && !AtPageTop(top)) {
                        BreakBefore(items[i]);
                        ++changes;
                    }
                }
                if (items[i].table && BreakAfterEmptyPageTop(items[i].table)) {
                    QTextTableFormat format = items[i].table->format();
                    format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
                    items[i].table->setFormat(format);
                    settled_.insert(items[i].table);
                    ++changes;
                    again = true;
                    continue;
                }
                if (items[i].table) {
                    const int row = RowOnNextPage(items[i].table);
                    if (row > 0) {
                        SplitTable(items[i].table, row);
                        ++changes;
                        again = true;
                    }
                }
            }
        }
        return changes;
    }

private:
    // Whether the table breaks to a new page right after an empty line that is all of the page
    // it ends on (the line after a table that ended at the foot of the page before, reaching over
    // the page's end): that page would show nothing but its number, and the table may begin on it
    // instead.
    bool BreakAfterEmptyPageTop(QTextTable* table) const
    {
        if (!(table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) || settled_.count(table))
            return false;
        QTextBlock before;
        for (QTextFrame::iterator it = doc_.rootFrame()->begin(); !it.atEnd(); ++it) {
            if (it.currentFrame() == table)
                break;
            before = it.currentFrame() ? QTextBlock() : it.currentBlock();
        }
        if (!before.isValid() || !before.text().trimmed().isEmpty())
            return false;
        const QRectF line = BlockRect(before);
        const double tableTop = doc_.documentLayout()->frameBoundingRect(table).top();
        const int page = Page(line.bottom() - 1);
        return page < Page(tableTop) && line.top() - page * pageHeight_ < line.height();
    }

    // The first row after the first two that does not end on the page where the row before it
    // ends (it is broken, or stands on the next page without the header); 0 when there is none.
    int RowOnNextPage(QTextTable* table) const
    {
        for (int r = 2; r < table->rows(); ++r) {
            if (Page(RowBottom(table, r) - 1) != Page(RowBottom(table, r - 1) - 1))
                return r;
        }
        return 0;
    }

    // Ends the table before the row and puts the rows from it on in a table of their own after
    // it, with a copy of the header row, beginning on the next page.
    void SplitTable(QTextTable* table, int row)
    {
        const int rows = table->rows();
        const int columns = table->columns();
        QTextTableFormat format = table->format();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor after(&doc_);
        after.setPosition(table->lastPosition() + 1);
        QTextTable* rest = after.insertTable(rows - row + 1, columns, format);
        auto copy = [&](int from, int to) {
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell source = table->cellAt(from, c);
                QTextCursor select(&doc_);
                select.setPosition(source.firstPosition());
                select.setPosition(source.lastPosition(), QTextCursor::KeepAnchor);
                QTextCursor target = rest->cellAt(to, c).firstCursorPosition();
                target.insertFragment(select.selection());
            }
        };
        copy(0, 0);
        for (int r = row; r < rows; ++r)
            copy(r, r - row + 1);
        table->removeRows(row, rows - row);
        // The part that stays ends its page: a margin below it would reach over the page's end
        // and push the empty line after it onto the next page, which the break before the rest
        // would then leave with nothing but its number.
        QTextTableFormat kept = table->format();
        kept.setBottomMargin(0);
        table->setFormat(kept);
    }

    int Page(double y) const { return static_cast<int>(std::floor(y / pageHeight_)); }
    bool AtPageTop(double y) const { return y - Page(y) * pageHeight_ < 2; }

    QRectF BlockRect(const QTextBlock& block) const { return doc_.documentLayout()->blockBoundingRect(block); }

    // Top of the item's first line and bottom of its n-th line (or of its last).
    std::pair<double, double> Lines(const QTextBlock& block, int n) const
    {
        const QRectF rect = BlockRect(block);
        const QTextLayout* layout = block.layout();
        const double origin = rect.top();
        if (layout->lineCount() == 0)
            return {rect.top(), rect.bottom()};
        const QTextLine first = layout->lineAt(0);
        const QTextLine last = layout->lineAt(std::min(n, layout->lineCount()) - 1);
        return {origin + first.y(), origin + last.y() + last.height()};
    }

    double RowTop(QTextTable* table, int row) const
    {
        double top = 1e300;
        for (int c = 0; c < table->columns(); ++c)
            top = std::min(top, BlockRect(doc_.findBlock(table->cellAt(row, c).firstPosition())).top());
        return top;
    }

    double RowBottom(QTextTable* table, int row) const
    {
        double bottom = 0;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(row, c);
            for (QTextBlock b = doc_.findBlock(cell.firstPosition()); b.isValid() && b.position() <= cell.lastPosition();
                 b = b.next())
                bottom = std::max(bottom, BlockRect(b).bottom());
        }
        return bottom;
    }

    double Top(const FlowItem& item) const
    {
        if (item.kind == FlowItem::Table || item.kind == FlowItem::Other) {
            if (!item.table)
                return 0;
            return doc_.documentLayout()->frameBoundingRect(item.table).top();
        }
        return Lines(item.first, 1).first;
    }

    // The bottom of what must stay with whatever comes before the item: a paragraph's first
    // lines, a short code block whole or a long one's first lines, a table's header and first
    // row.
    double HeadBottom(const FlowItem& item) const
    {
        switch (item.kind) {
        case FlowItem::Paragraph:
            return Lines(item.first, item.picture ? 1 << 20 : kParagraphHeadLines).second;
        case FlowItem::Heading:
            return Lines(item.first, 1 << 20).second;
        case FlowItem::Code: {
            QTextBlock b = item.first;
            const int count = item.last.blockNumber() - item.first.blockNumber() + 1;
            const int keep = count <= kShortCodeLines ? count : kCodeHeadLines;
            for (int k = 1; k < keep; ++k)
                b = b.next();
            return BlockRect(b).bottom();
        }
        case FlowItem::Table:
            return item.table ? RowBottom(item.table, std::min(1, item.table->rows() - 1)) : Top(item);
        case FlowItem::Other:
            break;
        }
        return Top(item);
    }

    // What must stay together from item i on: a heading, or a paragraph that introduces the next
    // item, with the head of what follows; a short code block whole; a table's header with its
    // first row; a picture.
    std::optional<std::pair<double, double>> KeptSpan(const std::vector<FlowItem>& items, size_t i) const
    {
        const FlowItem& item = items[i];
        const bool leads = item.kind == FlowItem::Heading || item.leadIn;
        if (leads && i + 1 < items.size()) {
            const FlowItem& next = items[i + 1];
            double bottom = HeadBottom(next);
            if (next.kind == FlowItem::Heading || next.leadIn) {
                if (const auto rest = KeptSpan(items, i + 1))
                    bottom = rest->second;
            }
            return std::make_pair(Top(item), bottom);
        }
        if (item.kind == FlowItem::Code || (item.kind == FlowItem::Table && item.table) || item.picture)
            return std::make_pair(Top(item), HeadBottom(item));
        return std::nullopt;
    }

    void BreakBefore(const FlowItem& item)
    {
        if (item.table) {
            QTextTableFormat format = item.table->format();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            item.table->setFormat(format);
            return;
        }
        QTextCursor cursor(item.first);
        QTextBlockFormat format = item.first.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
    }

    QTextDocument& doc_;
    double pageHeight_;
    std::vector<int> fenceLines_;
    // Tables whose break was taken back, once each, so that the passes come to an end.
    std::set<QTextTable*> settled_;
};

// --- pages ------------------------------------------------------------------------------------

// Lays the document out on pages of the given size (in dots) and gives its headings their
// pages, counted from firstPage.
void PlaceHeadings(QTextDocument& doc, std::vector<Heading>& headings, int firstPage, double topMarginPoints)
{
    const double pageHeight = doc.pageSize().height();
    for (Heading& h : headings) {
        const double top = doc.documentLayout()->blockBoundingRect(h.block).top();
        const int pageIndex = static_cast<int>(top / pageHeight);
        h.page = firstPage + pageIndex;
        h.yPoints = topMarginPoints + (top - pageIndex * pageHeight) * 72.0 / kDpi;
    }
}

QString ContentsHtml(const std::vector<Heading>& headings)
{
    QString html = QStringLiteral("<h1>Contents</h1><table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
    for (size_t i = 0; i < headings.size(); ++i) {
        const Heading& h = headings[i];
        if (h.level > 2)
            continue;
        const QString title = h.title.toHtmlEscaped();
        const QString link = QStringLiteral("<a href=\"#heading%1\" style=\"color:#000000; text-decoration:none\">").arg(i);
        html += h.level == 1
            ? QStringLiteral("<tr><td style=\"padding-top:8px\">%1<b>%2</b></a></td><td align=\"right\" "
                             "style=\"padding-top:8px\">%1<b>%3</b></a></td></tr>")
                  .arg(link, title)
                  .arg(h.page)
            : QStringLiteral("<tr><td style=\"padding-left:18px\">%1%2</a></td><td align=\"right\">%1%3</a></td></tr>")
                  .arg(link, title)
                  .arg(h.page);
    }
    return html + QStringLiteral("</table>");
}

int PageCount(const QTextDocument& doc) { return std::max(1, doc.pageCount()); }

void DrawPages(QPainter& painter, QPdfWriter& writer, QTextDocument& doc, int& pageNumber, const QSizeF& body,
    const QFont& footerFont, bool& firstPage)
{
    const int pages = PageCount(doc);
    for (int p = 0; p < pages; ++p) {
        if (!firstPage)
            writer.newPage();
        firstPage = false;
        ++pageNumber;
        painter.save();
        painter.translate(0, -p * body.height());
        const QRectF clip(0, p * body.height(), body.width(), body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        painter.setClipRect(clip);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(footerFont);
        painter.setPen(Qt::black);
        const QRectF footer(0, body.height(), body.width(), MmToDots(kFooterMm));
        painter.drawText(footer, Qt::AlignHCenter | Qt::AlignBottom, QString::number(pageNumber));
    }
}

int Usage()
{
    std::fputs("usage: korva-manual OUTPUT.PDF CHAPTER.md...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    // A build step: it needs fonts, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString output = QString::fromLocal8Bit(argv[1]);
    // Written beside the target and renamed at the end, so that a failed or interrupted run
    // never leaves a broken manual where the program looks for it.
    const QString partial = output + QStringLiteral(".part");

    QString markdown;
    QStringList chapterFiles;
    for (int i = 2; i < argc; ++i) {
        QFile chapter(QString::fromLocal8Bit(argv[i]));
        if (!chapter.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "korva-manual: cannot read %s\n", argv[i]);
            return 1;
        }
        const QString file = QFileInfo(chapter.fileName()).fileName();
        chapterFiles.append(file);
        markdown += WithChapterLinks(QString::fromUtf8(chapter.readAll()), file) + QStringLiteral("\n\n");
    }

    QPdfWriter writer(partial);
    writer.setResolution(kDpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    writer.setTitle(QStringLiteral("Korva User's Manual"));
    writer.setCreator(QStringLiteral("korva-manual"));
    const QRectF paint = writer.pageLayout().paintRectPixels(kDpi);
    const QSizeF body(paint.width(), paint.height() - MmToDots(kFooterMm));
    const double pageHeightPoints = writer.pageLayout().fullRectPoints().height();
    const double marginPoints = kMarginMm * 72.0 / 25.4;
    auto toPoints = [&](double dots) { return dots * 72.0 / kDpi; };

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    // No ligatures: a reader searching the PDF for "file" or "different" must find them, and
    // "fi" or "ff" drawn as one glyph are not those letters to a viewer's search.
    font.setStyleStrategy(QFont::PreferNoShaping);
    auto prepare = [&](QTextDocument& doc) {
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setDefaultFont(font);
        doc.setPageSize(body);
        doc.setDocumentMargin(0);
    };

    QTextDocument manual;
    prepare(manual);
    manual.setBaseUrl(QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[2])).absolutePath() + u'/'));
    manual.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    const std::vector<int> fenceLines = FenceLineCounts(markdown);
    bool ok = StyleDocument(manual, body.width(), fenceLines);
    ok = FitPictures(manual, body) && ok;
    std::vector<Heading> headings = CollectHeadings(manual);
    ok = MarkLinks(
             manual, [&](const QString& href) { return LinkTarget(href, chapterFiles, headings); }, QColor(0, 60, 160))
        && ok;
    KeepPathsWhole(manual);
    Paginator(manual, body.height(), fenceLines).Run();

    // The contents come first; their length does not depend on the page numbers they show.
    PlaceHeadings(manual, headings, 1, marginPoints);
    QTextDocument contents;
    prepare(contents);
    contents.setHtml(ContentsHtml(headings));
    const int contentsPages = PageCount(contents);
    PlaceHeadings(manual, headings, 1 + contentsPages, marginPoints);
    contents.setHtml(ContentsHtml(headings));
    MarkLinks(
        contents, [](const QString& href) { return href.mid(QStringLiteral("#heading").size()).toInt(); }, Qt::black);
    if (PageCount(contents) != contentsPages) {
        std::fputs("korva-manual: the contents changed length\n", stderr);
        return 1;
    }
    if (!ok)
        return 1;

    QPainter painter;
    if (!painter.begin(&writer)) {
        std::fprintf(stderr, "korva-manual: cannot write %s\n", argv[1]);
        return 1;
    }
    // Pictures are stored without loss: JPEG blurs the lines and letters of a page picture.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    QFont footer = font;
    footer.setPointSizeF(9);
    int pageNumber = 0;
    bool firstPage = true;
    DrawPages(painter, writer, contents, pageNumber, body, footer, firstPage);
    DrawPages(painter, writer, manual, pageNumber, body, footer, firstPage);
    if (!painter.end()) {
        std::fprintf(stderr, "korva-manual: cannot write %s\n", argv[1]);
        QFile::remove(partial);
        return 1;
    }

    std::vector<PdfOutlineItem> outline;
    for (const Heading& h : headings) {
        if (h.level <= 2)
            outline.push_back({h.level, h.title, {h.page, pageHeightPoints - h.yPoints}});
    }
    std::vector<PdfLink> links;
    auto addLinks = [&](const QTextDocument& doc, int firstPage) {
        for (const LinkBox& box : LinkBoxes(doc)) {
            const int index = static_cast<int>(std::floor(box.rect.top() / body.height()));
            const double top = box.rect.top() - index * body.height();
            const Heading& h = headings[size_t(box.target)];
            PdfLink link;
            link.page = firstPage + index;
            link.rect = QRectF(QPointF(marginPoints + toPoints(box.rect.left()),
                                   pageHeightPoints - marginPoints - toPoints(top + box.rect.height())),
                QSizeF(toPoints(box.rect.width()), toPoints(box.rect.height())));
            link.target = {h.page, pageHeightPoints - h.yPoints};
            link.title = h.title;
            links.push_back(link);
        }
    };
    addLinks(contents, 1);
    addLinks(manual, 1 + contentsPages);
    QString error;
    if (!AddOutlineAndLinks(partial, outline, links, error)) {
        std::fprintf(stderr, "korva-manual: %s\n", qPrintable(error));
        QFile::remove(partial);
        return 1;
    }
    QFile::remove(output);
    if (!QFile::rename(partial, output)) {
        std::fprintf(stderr, "korva-manual: cannot write %s\n", argv[1]);
        QFile::remove(partial);
        return 1;
    }
    std::printf("%d pages\n", pageNumber);
    return 0;
}
