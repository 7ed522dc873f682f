// The manual is built as an A4 PDF with a bookmark outline of its chapters and sections, and
// Help > "User's Manual" hands the one beside the program to the desktop.
#include "manual/ManualSource.h"

#include "app/HelpCommands.h"
#include "app/ui/TKorvaMain.h"
#include "platform/Paths.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"
#include "support/UrlRecorder.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QRectF>
#include <QSet>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

using namespace korva;

namespace {

QByteArray PdfText(const QString& text)
{
    QByteArray bytes("<FEFF");
    for (QChar c : text)
        bytes += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return bytes + '>';
}

int CountMatches(const QByteArray& data, const char* pattern)
{
    int count = 0;
    QRegularExpressionMatchIterator it = QRegularExpression(QString::fromLatin1(pattern)).globalMatch(QString::fromLatin1(data));
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

TEST(ManualPdf, BuiltWithPagesAndAnOutlineOfEveryChapter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath("Korva_Manual.PDF");
    QString errors, printed;
    ASSERT_EQ(RunManualTool(pdf, ManualChapters(), errors, &printed), 0) << errors.toStdString();

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    const int pages = CountMatches(bytes, "/Type\\s*/Page(?![s\\w])");
    EXPECT_GT(pages, 10);
    // A4: 595 x 842 points.
    EXPECT_GT(CountMatches(bytes, "/MediaBox\\s*\\[\\s*0\\s+0\\s+595(\\.\\d+)?\\s+842(\\.\\d+)?\\s*\\]"), 0);
    EXPECT_EQ(printed.trimmed(), QString::number(pages) + " pages");

    // The outline: the catalog names it, and every chapter and section heading is in it.
    EXPECT_EQ(CountMatches(bytes, "/Type /Outlines"), 1);
    EXPECT_EQ(CountMatches(bytes, "/Outlines \\d+ 0 R"), 1);
    const QRegularExpression heading(QStringLiteral("^(#{1,2}) (.+?)\\s*$"));
    int headings = 0;
    bool inFence = false;
    for (const QString& line : ManualLines()) {
        if (line.startsWith(QStringLiteral("```")))
            inFence = !inFence;
        const QRegularExpressionMatch m = heading.match(line);
        if (inFence || !m.hasMatch())
            continue;
        ++headings;
        EXPECT_TRUE(bytes.contains("/Title " + PdfText(m.captured(2)))) << m.captured(2).toStdString();
    }
    EXPECT_GE(headings, 6);
    EXPECT_EQ(CountMatches(bytes, "/Title <FEFF"), headings);
}

// The PDF's text as a viewer's search and copy find it, laid out as on the page.
QStringList PdfTextLines(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
        {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
}

QString Simplified(const QString& line) { return line.simplified(); }

// The lines of the chapters' code blocks, as the Markdown reader that builds the PDF finds them.
QStringList CodeLines()
{
    QStringList lines;
    for (const QString& chapter : ManualChapters()) {
        QFile file(chapter);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QTextDocument doc;
        doc.setMarkdown(QString::fromUtf8(file.readAll()), QTextDocument::MarkdownDialectGitHub);
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            const QString text = Simplified(block.text());
            if ((format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage))
                && !text.isEmpty())
                lines.append(text);
        }
    }
    return lines;
}

// The chapters' text as the page shows it: a link's target is not shown.
QString ShownChapterText()
{
    static const QRegularExpression target(QStringLiteral("\\]\\([^)]*\\)"));
    QString text = ManualLines().join(u'\n');
    text.replace(target, QStringLiteral("]"));
    return text;
}

TEST(ManualPdf, WordsAreSearchableAndCodeLinesAreNeverBroken)
{
    // The manual built beside the program, as Help > "User's Manual" opens it.
    const QStringList lines = PdfTextLines(ProgramFolder() + "Korva_Manual.PDF");
    ASSERT_GT(lines.size(), 100) << "pdftotext gave no text";
    const QString text = lines.join(u'\n');

    // Letters drawn as one ligature glyph come out as that glyph, and a search for the word
    // misses them: every word is there as often as the chapters write it.
    const auto ligatures = std::count_if(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06; });
    EXPECT_EQ(ligatures, 0);
    const QString chapters = ShownChapterText();
    for (const char* word : {"file", "different", "fixed", "offset", "first", "fit"}) {
        const QString w = QString::fromLatin1(word);
        EXPECT_GE(text.count(w, Qt::CaseInsensitive), chapters.count(w, Qt::CaseInsensitive)) << word;
        EXPECT_GT(chapters.count(w, Qt::CaseInsensitive), 0) << word;
    }

    // Every line of the manual's code blocks (commands, scripts, data) stays on one line of the
    // page: a long command reads as one, and no piece of a line stands alone on the next.
    int commands = 0;
    QSet<QString> pageLines;
    for (const QString& line : lines)
        pageLines.insert(Simplified(line));
    for (const QString& command : CodeLines()) {
        commands
            += command.startsWith(QStringLiteral("korva")) || command.startsWith(QStringLiteral("$ korva")) ? 1 : 0;
        const bool whole = pageLines.contains(command)
            || std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return Simplified(l).contains(command); });
        EXPECT_TRUE(whole) << "code line broken on the page: " << command.toStdString();
    }
    EXPECT_GE(commands, 5);
}

// --- what the chapters hold, read from their Markdown ----------------------------------------

struct ChapterText {
    QString file; // the chapter's file name
    QStringList lines;
};

std::vector<ChapterText> Chapters()
{
    std::vector<ChapterText> chapters;
    for (const QString& path : ManualChapters()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            chapters.push_back({QFileInfo(path).fileName(), QString::fromUtf8(file.readAll()).split(u'\n')});
    }
    return chapters;
}

// The lines of a chapter outside its code blocks, with their indices.
template <typename Visit>
void ForProseLines(const ChapterText& chapter, Visit visit)
{
    bool fence = false;
    for (qsizetype i = 0; i < chapter.lines.size(); ++i) {
        if (chapter.lines[i].startsWith(QStringLiteral("```"))) {
            fence = !fence;
            continue;
        }
        if (!fence)
            visit(i, chapter.lines[i]);
    }
}

struct MarkdownHeading {
    int level = 0;
    QString title;
    QString file;
    QString anchor; // as GitHub makes it
};

// GitHub's anchor of a heading, written here apart from the tool that makes the links.
QString GitHubAnchor(const QString& title)
{
    QString anchor;
    for (const QChar c : title.toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            anchor.append(c);
        else if (c == u' ')
            anchor.append(u'-');
    }
    return anchor;
}

std::vector<MarkdownHeading> MarkdownHeadings()
{
    std::vector<MarkdownHeading> headings;
    static const QRegularExpression heading(QStringLiteral("^(#{1,6}) (.+?)\\s*$"));
    for (const ChapterText& chapter : Chapters()) {
        std::map<QString, int> seen;
        ForProseLines(chapter, [&](qsizetype, const QString& line) {
            const QRegularExpressionMatch m = heading.match(line);
            if (!m.hasMatch())
                return;
            const QString anchor = GitHubAnchor(m.captured(2));
            const int count = seen[anchor]++;
            headings.push_back({static_cast<int>(m.captured(1).size()), m.captured(2), chapter.file,
                count == 0 ? anchor : anchor + u'-' + QString::number(count)});
        });
    }
    return headings;
}

// Every link of the chapters, as the heading it leads to (-1 when it leads nowhere).
std::vector<std::pair<QString, int>> MarkdownLinks(const std::vector<MarkdownHeading>& headings)
{
    std::vector<std::pair<QString, int>> links;
    static const QRegularExpression link(QStringLiteral("(!?)\\[[^\\]]*\\]\\(([^)]*)\\)"));
    for (const ChapterText& chapter : Chapters()) {
        // A link may run over a line end.
        QString prose;
        ForProseLines(chapter, [&](qsizetype, const QString& line) { prose += line + u' '; });
        QRegularExpressionMatchIterator it = link.globalMatch(prose);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (!m.captured(1).isEmpty())
                continue; // a picture
            QString href = m.captured(2);
            if (href.startsWith(u'#'))
                href = chapter.file + href;
            const QString file = href.section(u'#', 0, 0);
            const QString anchor = href.contains(u'#') ? href.section(u'#', 1) : QString();
            int target = -1;
            for (size_t h = 0; h < headings.size() && target < 0; ++h) {
                if (headings[h].file == file && (anchor.isEmpty() ? headings[h].level == 1 : headings[h].anchor == anchor))
                    target = static_cast<int>(h);
            }
            links.emplace_back(href, target);
        }
    }
    return links;
}

// --- the PDF's pages and links ---------------------------------------------------------------

// The text of each page, each line simplified, without blank lines and without the page
// number at its foot.
std::vector<QStringList> PdfPages(const QString& pdf)
{
    std::vector<QStringList> pages;
    QStringList current;
    for (const QString& line : PdfTextLines(pdf)) {
        QString rest = line;
        while (rest.contains(u'\f')) {
            const qsizetype feed = rest.indexOf(u'\f');
            const QString before = Simplified(rest.left(feed));
            if (!before.isEmpty())
                current.append(before);
            pages.push_back(current);
            current.clear();
            rest = rest.mid(feed + 1);
        }
        if (!Simplified(rest).isEmpty())
            current.append(Simplified(rest));
    }
    if (!current.isEmpty())
        pages.push_back(current);
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    for (QStringList& page : pages) {
        if (!page.isEmpty() && number.match(page.last()).hasMatch())
            page.removeLast();
    }
    return pages;
}

struct PdfLinkAnnotation {
    int page = 0; // from 1
    QRectF rect;
    int targetPage = 0; // from 1
    QString title;
};

// Every link annotation: its page, rectangle, destination page and the heading it names.
std::vector<PdfLinkAnnotation> PdfLinkAnnotations(const QByteArray& pdf)
{
    std::map<int, QByteArray> objects;
    static const QRegularExpression object(
        QStringLiteral("(?:^|\\n)(\\d+) 0 obj\\s*(.*?)endobj"), QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatchIterator it = object.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        objects[m.captured(1).toInt()] = m.captured(2).toLatin1();
    }
    auto reference = [](const QByteArray& body, const char* key) {
        const QRegularExpressionMatch m
            = QRegularExpression(QString::fromLatin1(key) + QStringLiteral("\\s+(\\d+) 0 R")).match(QString::fromLatin1(body));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const QRegularExpressionMatchIterator roots
        = QRegularExpression(QStringLiteral("/Root (\\d+) 0 R")).globalMatch(QString::fromLatin1(pdf));
    int root = -1;
    for (QRegularExpressionMatchIterator r = roots; r.hasNext();)
        root = r.next().captured(1).toInt();
    const QRegularExpressionMatch kids = QRegularExpression(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"))
                                             .match(QString::fromLatin1(objects[reference(objects[root], "/Pages")]));
    std::vector<int> pages;
    for (QRegularExpressionMatchIterator k
         = QRegularExpression(QStringLiteral("(\\d+) 0 R")).globalMatch(kids.captured(1));
         k.hasNext();)
        pages.push_back(k.next().captured(1).toInt());
    auto pageOf = [&](int object) {
        const auto at = std::find(pages.begin(), pages.end(), object);
        return at == pages.end() ? 0 : static_cast<int>(at - pages.begin()) + 1;
    };
    std::vector<PdfLinkAnnotation> links;
    static const QRegularExpression rect(QStringLiteral("/Rect \\[([^\\]]*)\\]"));
    static const QRegularExpression dest(QStringLiteral("/Dest \\[(\\d+) 0 R"));
    static const QRegularExpression title(QStringLiteral("/Contents <FEFF([0-9A-F]*)>"));
    for (size_t p = 0; p < pages.size(); ++p) {
        const QString array = QString::fromLatin1(objects[reference(objects[pages[p]], "/Annots")]);
        for (QRegularExpressionMatchIterator a = QRegularExpression(QStringLiteral("(\\d+) 0 R")).globalMatch(array);
             a.hasNext();) {
            const QString body = QString::fromLatin1(objects[a.next().captured(1).toInt()]);
            if (!body.contains(QStringLiteral("/Subtype /Link")))
                continue;
            PdfLinkAnnotation link;
            link.page = static_cast<int>(p) + 1;
            const QStringList corners = rect.match(body).captured(1).split(u' ', Qt::SkipEmptyParts);
            if (corners.size() == 4)
                link.rect = QRectF(QPointF(corners[0].toDouble(), corners[1].toDouble()),
                    QPointF(corners[2].toDouble(), corners[3].toDouble()));
            link.targetPage = pageOf(dest.match(body).captured(1).toInt());
            const QByteArray hex = QByteArray::fromHex(title.match(body).captured(1).toLatin1());
            for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
                link.title += QChar(static_cast<char16_t>((uchar(hex[i]) << 8) | uchar(hex[i + 1])));
            links.push_back(link);
        }
    }
    return links;
}

QString PdfPath() { return ProgramFolder() + "Korva_Manual.PDF"; }

// The first page of the first chapter, from 1: the pages before it hold the contents.
int FirstChapterPage(const std::vector<QStringList>& pages, const std::vector<MarkdownHeading>& headings)
{
    for (size_t p = 0; p < pages.size(); ++p) {
        if (!pages[p].isEmpty() && pages[p].first() == headings.front().title)
            return static_cast<int>(p) + 1;
    }
    return 0;
}

TEST(ManualPdf, ContentsAndCrossReferencesAreLinksToTheirHeadings)
{
    const std::vector<MarkdownHeading> headings = MarkdownHeadings();
    const std::vector<std::pair<QString, int>> references = MarkdownLinks(headings);
    for (const auto& [href, target] : references)
        EXPECT_GE(target, 0) << "a link to no heading: " << href.toStdString();
    ASSERT_GE(references.size(), 20u);

    QFile file(PdfPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<PdfLinkAnnotation> links = PdfLinkAnnotations(file.readAll());
    const std::vector<QStringList> pages = PdfPages(PdfPath());
    const int first = FirstChapterPage(pages, headings);
    ASSERT_GT(first, 1);

    // Each link leads to the page where its heading stands, and lies on its own page.
    for (const PdfLinkAnnotation& link : links) {
        ASSERT_GE(link.targetPage, 1) << link.title.toStdString();
        EXPECT_TRUE(pages[size_t(link.targetPage - 1)].contains(link.title))
            << link.title.toStdString() << " is not on page " << link.targetPage;
        EXPECT_TRUE(QRectF(0, 0, 595, 842).contains(link.rect) && link.rect.width() > 1 && link.rect.height() > 4)
            << link.title.toStdString();
    }

    // The contents: every chapter and section leads to its heading.
    QStringList contents, crossReferences;
    for (const PdfLinkAnnotation& link : links)
        (link.page < first ? contents : crossReferences).append(link.title);
    for (const MarkdownHeading& h : headings) {
        if (h.level <= 2) {
            EXPECT_TRUE(contents.contains(h.title)) << "no entry in the contents for " << h.title.toStdString();
        }
    }

    // The cross-references: as many links to each heading as the chapters write (a link that
    // runs over a line end is two pieces).
    std::map<QString, int> written, found;
    for (const auto& [href, target] : references) {
        if (target >= 0)
            ++written[headings[size_t(target)].title];
    }
    for (const QString& title : crossReferences)
        ++found[title];
    for (const auto& [title, count] : written)
        EXPECT_GE(found[title], count) << title.toStdString();
    for (const auto& [title, count] : found)
        EXPECT_TRUE(written.count(title) != 0) << "a link that the chapters do not write, to " << title.toStdString();
}

// Where a run of lines stands in the pages: the page (from 1) of its first and of its last
// line, found from (page, line) on; {0, 0} when it is not there.
struct Found {
    int page = 0;
    int line = 0;
    int lastPage = 0;
};

Found FindRun(const std::vector<QStringList>& pages, const QStringList& run, int fromPage, int fromLine)
{
    // The lines of all pages in one list, each with its page.
    std::vector<std::pair<int, int>> where;
    QStringList all;
    for (size_t p = 0; p < pages.size(); ++p) {
        for (qsizetype l = 0; l < pages[p].size(); ++l) {
            where.emplace_back(static_cast<int>(p) + 1, static_cast<int>(l));
            all.append(pages[p][l]);
        }
    }
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (where[size_t(i)].first < fromPage || (where[size_t(i)].first == fromPage && where[size_t(i)].second < fromLine))
            continue;
        qsizetype k = 0;
        while (k < run.size() && i + k < all.size() && all[i + k] == run[k])
            ++k;
        if (k == run.size())
            return {where[size_t(i)].first, where[size_t(i)].second, where[size_t(i + k - 1)].first};
    }
    return {};
}

TEST(ManualPdf, HeadingsStayWithWhatFollowsAndShortCodeBlocksStayWhole)
{
    const std::vector<QStringList> pages = PdfPages(PdfPath());
    const std::vector<MarkdownHeading> headings = MarkdownHeadings();
    int page = FirstChapterPage(pages, headings);
    ASSERT_GT(page, 1);
    int line = 0;
    // A heading is never the last line of its page: what it heads begins below it.
    for (const MarkdownHeading& h : headings) {
        const Found at = FindRun(pages, {h.title}, page, line);
        ASSERT_GT(at.page, 0) << "heading not found in order: " << h.title.toStdString();
        EXPECT_LT(at.line + 1, pages[size_t(at.page - 1)].size())
            << "heading at the foot of page " << at.page << ": " << h.title.toStdString();
        page = at.page;
        line = at.line + 1;
    }

    // A code block of up to 16 lines stands on one page; of a longer one, the first three lines.
    page = FirstChapterPage(pages, headings);
    line = 0;
    int blocks = 0;
    for (const ChapterText& chapter : Chapters()) {
        bool fence = false;
        QStringList block;
        for (const QString& text : chapter.lines) {
            if (!text.startsWith(QStringLiteral("```"))) {
                if (fence && !Simplified(text).isEmpty())
                    block.append(Simplified(text));
                continue;
            }
            fence = !fence;
            if (fence || block.isEmpty()) {
                block.clear();
                continue;
            }
            const QStringList kept = block.size() <= 16 ? block : block.mid(0, 3);
            const Found at = FindRun(pages, kept, page, line);
            EXPECT_GT(at.page, 0) << "code block split over pages, or not found: " << block.join(u'|').left(200).toStdString();
            if (at.page > 0) {
                EXPECT_EQ(at.page, at.lastPage) << block.first().toStdString();
                page = at.page;
                line = at.line + 1;
            }
            ++blocks;
            block.clear();
        }
    }
    EXPECT_GE(blocks, 100);
}

// The tables of the chapters: the header cells and the first cell of each row, as the page
// shows them.
struct MarkdownTable {
    QStringList header;
    QStringList rows; // first cells
};

QString Shown(QString cell)
{
    cell.remove(u'`');
    cell.remove(u'*');
    static const QRegularExpression link(QStringLiteral("\\[([^\\]]*)\\]\\([^)]*\\)"));
    cell.replace(link, QStringLiteral("\\1"));
    return Simplified(cell.replace(QStringLiteral("\\|"), QStringLiteral("|")));
}

std::vector<MarkdownTable> MarkdownTables()
{
    std::vector<MarkdownTable> tables;
    for (const ChapterText& chapter : Chapters()) {
        std::optional<MarkdownTable> table;
        ForProseLines(chapter, [&](qsizetype i, const QString& line) {
            if (!line.startsWith(u'|')) {
                if (table)
                    tables.push_back(*table);
                table.reset();
                return;
            }
            QStringList cells = line.split(u'|');
            cells = cells.mid(1, cells.size() - 2);
            if (!table) {
                table = MarkdownTable();
                for (const QString& cell : cells)
                    table->header.append(Shown(cell));
            } else if (!line.startsWith(QStringLiteral("|---"))) {
                table->rows.append(Shown(cells.value(0)));
            }
            if (i + 1 == chapter.lines.size() && table)
                tables.push_back(*table);
        });
    }
    return tables;
}

// The pages of a PDF that show nothing but their number, from 1.
std::vector<int> EmptyPages(const QString& pdf)
{
    std::vector<int> empty;
    const std::vector<QStringList> pages = PdfPages(pdf);
    for (size_t p = 0; p < pages.size(); ++p) {
        if (pages[p].isEmpty())
            empty.push_back(static_cast<int>(p) + 1);
    }
    return empty;
}

TEST(ManualPdf, NoPageHoldsOnlyItsNumber)
{
    const std::vector<QStringList> pages = PdfPages(PdfPath());
    ASSERT_GT(pages.size(), 10u);
    EXPECT_EQ(EmptyPages(PdfPath()), std::vector<int>());
}

// A table that goes on over a page break, begun at a range of heights on its first page: the
// page break before its rest never leaves a page with nothing on it.
TEST(ManualPdf, ATableGoingOnToTheNextPageLeavesNoEmptyPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList chapters;
    // Each chapter begins a page; the table begins a line lower in each.
    for (int filler = 20; filler < 28; ++filler) {
        QString text = QStringLiteral("# Table %1\n\n").arg(filler);
        for (int i = 0; i < filler; ++i)
            text += QStringLiteral("Line %1 before the table.\n\n").arg(i);
        text += QStringLiteral("| key | meaning |\n|---|---|\n");
        for (int r = 0; r < 14; ++r)
            text += QStringLiteral("| row%1 | the meaning of row %1 |\n").arg(r);
        text += QStringLiteral("\nAfter the table.\n");
        const QString path = dir.filePath(QStringLiteral("%1-table.md").arg(filler));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        chapters.append(path);
    }
    const QString pdf = dir.filePath("tables.pdf");
    QString errors;
    ASSERT_EQ(RunManualTool(pdf, chapters, errors), 0) << errors.toStdString();
    // Every table went on to a second page, and every row is there once.
    const std::vector<QStringList> pages = PdfPages(pdf);
    ASSERT_GE(pages.size(), chapters.size() * 2);
    int rows = 0;
    for (const QStringList& page : pages)
        rows += static_cast<int>(page.filter(QRegularExpression(QStringLiteral("^row\\d+ "))).size());
    EXPECT_EQ(rows, 14 * chapters.size());
    EXPECT_EQ(EmptyPages(pdf), std::vector<int>());
}

TEST(ManualPdf, TablesThatGoOnToAnotherPageRepeatTheirHeader)
{
    const std::vector<QStringList> pages = PdfPages(PdfPath());
    const std::vector<MarkdownHeading> headings = MarkdownHeadings();
    int page = FirstChapterPage(pages, headings);
    int line = 0;
    int spanning = 0;
    for (const MarkdownTable& table : MarkdownTables()) {
        const QString header = table.header.join(u' ');
        const Found start = FindRun(pages, {header}, page, line);
        ASSERT_GT(start.page, 0) << "table not found: " << header.toStdString();
        page = start.page;
        line = start.line + 1;
        // Each row's page, found in order by the first word of its first cell (a cell may wrap).
        for (const QString& cell : table.rows) {
            const QString head = cell.section(u' ', 0, 0);
            bool found = false;
            for (size_t p = size_t(page - 1); p < pages.size() && !found; ++p) {
                for (qsizetype l = p + 1 == size_t(page) ? line : 0; l < pages[p].size() && !found; ++l) {
                    if (pages[p][l] != head && !pages[p][l].startsWith(head + u' '))
                        continue;
                    found = true;
                    if (static_cast<int>(p) + 1 != page) {
                        // The row begins a later page: the header stands right above it there,
                        // with no piece of a broken row between them.
                        ++spanning;
                        EXPECT_TRUE(l > 0 && pages[p][l - 1] == header)
                            << "page " << p + 1 << " goes on with the table \"" << header.toStdString()
                            << "\" without its header, or with a broken row";
                    }
                    page = static_cast<int>(p) + 1;
                    line = static_cast<int>(l) + 1;
                }
            }
            EXPECT_TRUE(found) << "row not found: " << cell.toStdString() << " in " << header.toStdString();
        }
    }
    EXPECT_GE(spanning, 1);
}

// Inline code that holds a path, such as build/release/tools, is never broken after a "/".
TEST(ManualPdf, PathsInInlineCodeAreNotBrokenAfterASlash)
{
    QStringList paths;
    static const QRegularExpression code(QStringLiteral("`([^`]+)`"));
    for (const ChapterText& chapter : Chapters()) {
        ForProseLines(chapter, [&](qsizetype, const QString& line) {
            for (QRegularExpressionMatchIterator it = code.globalMatch(line); it.hasNext();) {
                for (const QString& word : it.next().captured(1).split(u' ', Qt::SkipEmptyParts)) {
                    if (word.contains(u'/') && word.size() > 1)
                        paths.append(word);
                }
            }
        });
    }
    ASSERT_GE(paths.size(), 5);
    const QStringList lines = PdfTextLines(PdfPath());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString end = Simplified(lines[i]);
        const QString next = Simplified(lines[i + 1]);
        if (!end.endsWith(u'/'))
            continue;
        for (const QString& path : paths) {
            for (qsizetype k = path.indexOf(u'/'); k >= 0 && k + 1 < path.size(); k = path.indexOf(u'/', k + 1)) {
                EXPECT_FALSE(end.endsWith(path.left(k + 1)) && next.startsWith(path.mid(k + 1)))
                    << "broken after a slash: " << path.toStdString();
            }
        }
    }
}

TEST(ManualPdf, HelpUsersManualOpensTheManualBesideTheProgram)
{
    // This test program is built beside the program, where the build writes the manual.
    const QString manual = ProgramFolder() + "Korva_Manual.PDF";
    ASSERT_EQ(UsersManualPath(), manual);
    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << manual.toStdString();
    ASSERT_TRUE(file.read(5) == "%PDF-");

    QTemporaryDir home;
    ScopedEnvironmentVariable configHome {"XDG_CONFIG_HOME", home.path().toLocal8Bit()};
    ScriptedUiServices ui;
    UrlRecorder shell({QStringLiteral("file")});
    TKorvaMain main;
    main.FormShow(QSize(1280, 800));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QMenuBar* bar = main.menuBar();

    // Through the menu, as a user opens it: Help, then "User's Manual".
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(main.Help1->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.Help1->isVisible(); }));
    EXPECT_EQ(main.UsersManual1->text(), "User's Manual");
    QTest::mouseClick(main.Help1, Qt::LeftButton, {}, main.Help1->actionGeometry(main.UsersManual1).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.urls.isEmpty(); }));
    EXPECT_EQ(shell.urls, QList<QUrl>({QUrl::fromLocalFile(manual)}));
    EXPECT_TRUE(ui.Texts().isEmpty()) << ui.Texts().join(u'|').toStdString();

    // And through the command itself, which the same shell receives.
    shell.urls.clear();
    OpenUsersManual();
    EXPECT_EQ(shell.urls, QList<QUrl>({QUrl::fromLocalFile(manual)}));
    EXPECT_TRUE(ui.Texts().isEmpty());
}

} // namespace
