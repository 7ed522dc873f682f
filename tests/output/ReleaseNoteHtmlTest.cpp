// The release-note page rebuilt for the text layout: what is kept, what gives only its text,
// what is left out, and the bounds.
#include "output/ReleaseNoteHtml.h"
#include "ReleaseNoteShape.h"
#include "output/UpdateCheck.h"

#include <QTextBlock>
#include <QTextDocument>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace korva;
using namespace korva::test;

namespace {

QString Rebuilt(const QString& page, const QUrl& base = {})
{
    const std::optional<QString> html = ReleaseNoteHtml(page, base);
    EXPECT_TRUE(html.has_value()) << page.left(200).toStdString();
    return html.value_or(QString());
}

QString Repeat(const QString& part, int n)
{
    QString text;
    text.reserve(part.size() * n);
    for (int k = 0; k < n; ++k)
        text += part;
    return text;
}

TEST(ReleaseNoteHtml, KeepsTheAllowedMarkupAndNothingElse)
{
    const struct {
        const char* page;
        const char* html;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"<!DOCTYPE html><html><head><title>Notes</title><meta charset=utf-8><link rel=stylesheet href=s.css>"
         "<style>p { color: red }</style><script>alert(1)</script></head><body><p>Notes</p></body></html>",
            "<p>Notes</p>"},
        // Headings, paragraphs, line breaks and emphasis keep their names, without attributes.
        {"<h1 id=top>A</h1><h2>B</h2><h3>C</h3><h4>D</h4><h5>E</h5><h6>F</h6>",
            "<h1>A</h1><h2>B</h2><h3>C</h3><h4>D</h4><h5>E</h5><h6>F</h6>"},
        {"<p style=\"color:red\" onclick=\"x()\" class=c>a<br>b<b>c</b><i>d</i><em>e</em><strong>f</strong></p>",
            "<p>a<br>b<b>c</b><i>d</i><em>e</em><strong>f</strong></p>"},
        // Lists, with their items closed where the page leaves them open.
        {"<ul><li>a<li>b</ul><ol start=5><li>c<ul><li>d</ul></ol>",
            "<ul><li>a</li><li>b</li></ul><ol><li>c<ul><li>d</li></ul></li></ol>"},
        {"<pre>\n  make\n  make install</pre><xmp><b>x</b></xmp>",
            "<pre>  make\n  make install</pre><pre>&lt;b&gt;x&lt;/b&gt;</pre>"},
        // Tables whole: rows in the table, cells in rows; head, body and foot give their rows,
        // the caption is a row of its own; a ruled table is ruled the rebuild's own way.
        {"<table><tr><td>a<td>b</table>", "<table><tr><td>a</td><td>b</td></tr></table>"},
        {"<table border=2 width=1000 bgcolor=red><caption>Files</caption><thead><tr><th>Format<th>Since</thead>"
         "<tbody><tr><td>GIF<td>1.0.2</tbody><colgroup><col span=2></colgroup></table>",
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr><td>Files</td></tr><tr><th>Format</th>"
            "<th>Since</th></tr><tr><td>GIF</td><td>1.0.2</td></tr></table>"},
        {"<table border=0><tr><td>x</table><table></table><table><tr></tr></table>",
            "<table><tr><td>x</td></tr></table>"},
        // Blocks of other kinds are plain blocks; inline elements give their content.
        {"<div class=a>a</div><section>b</section><blockquote>c</blockquote><header>d</header>",
            "<div>a</div><div>b</div><div>c</div><div>d</div>"},
        {"<p><span style=x>a</span><font color=red>b</font><code>c</code><u>d</u><sup>e</sup></p>", "<p>abcde</p>"},
        {"a<hr>b<br><br>c", "a<br>b<br><br>c"},
        // Pictures, frames, forms' fields, templates and comments are left out; the text of a
        // text area and of character data is text.
        {"<img src=x.png alt=pic><input value=v><iframe src=x>frame</iframe><template><p>t</template>"
         "<!-- <p>comment --><noembed>n</noembed>x",
            "x"},
        {"<textarea><table><tr><td>x</textarea>", "&lt;table&gt;&lt;tr&gt;&lt;td&gt;x"},
        {"<svg><title>t</title><style>s</style><script>j</script><text>drawn</text><![CDATA[a<b]]></svg>"
         "<math><mi>x</mi></math>",
            "drawna&lt;bx"},
        // Text is escaped; characters that make blocks or objects of the layout's own are not passed.
        {"a &lt;b&gt; &amp; c &quot;d&quot;", "a &lt;b&gt; &amp; c \"d\""},
        {"a\u2029b\u2028c\uFFFCd\uFDD0e", "a b c\uFFFDd\uFFFDe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const QString html = Rebuilt(QString::fromUtf8(c.page));
        EXPECT_EQ(html, QString::fromUtf8(c.html));
        EXPECT_TRUE(ShapeOf(html).fault.isEmpty()) << ShapeOf(html).fault.toStdString();
    }
}

// Links show their text underlined and then their address, resolved against the page; nothing
// in the rebuilt page can be followed.
TEST(ReleaseNoteHtml, LinksAreTextWithTheirAddress)
{
    const QUrl base("https://notes.example/korva/korva_release_note.html");
    const struct {
        const char* page;
        const char* html;
    } cases[] = {
        {"<a href=\"https://x.example/a\">site</a>", "<u>site</u> (https://x.example/a)"},
        {"<a href=\" archive.html \">download page</a>",
            "<u>download page</u> (https://notes.example/korva/archive.html)"},
        {"<a href=\"/faq.html#gif\"><b>FAQ</b></a>", "<u><b>FAQ</b></u> (https://notes.example/faq.html#gif)"},
        {"<a href=\"https://x.example/\">https://x.example/</a>", "<u>https://x.example/</u>"},
        {"<a href=\"mailto:support@x.example\">support@x.example</a><a href=\"mailto:a@x.example\">mail</a>",
            "<u>support@x.example</u><u>mail</u> (mailto:a@x.example)"},
        {"<a href=\"https://user:secret@x.example/\">x</a>", "<u>x</u> (https://user@x.example/)"},
        {"<a href=\"#top\">top</a><a name=here>here</a><a href=\"\">empty</a>", "tophereempty"},
        {"<a href=\"javascript:alert(1)\">run</a>", "<u>run</u> (javascript:alert(1))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const QString html = Rebuilt(QString::fromUtf8(c.page), base);
        EXPECT_EQ(html, QString::fromUtf8(c.html));
        EXPECT_FALSE(html.contains(QStringLiteral("<a"), Qt::CaseInsensitive));
    }
}

// Markup that a reader of its own could take for a close never lowers the nesting; the
// rebuilt page nests as the page really does.
TEST(ReleaseNoteHtml, NestingIsThePagesOwn)
{
    const struct {
        const char* page;
        int depth;
    } cases[] = {
        {"", 0},
        {"plain text", 0},
        {"<div><div></div><div><ul><li>a<li>b</ul></div></div>", 4},
        {"<table><tr><td><table><tr><td>x</table></table>", 6},
        {"<p>a<p>b<p>c<br><img src=x><hr/>", 1},
        {"<DIV><div></DIV></div>", 2},
        // Closes of elements that are not open, or hidden in a comment or a style body.
        {"<div></table></table><div></span><div>", 3},
        {"<div><!-- </div> --><div><div>", 3},
        {"<div><style>p{} </div> </style><div><div>", 3},
        {"<div><script></div></script><div><div>", 3},
        {"<div title='/>'><div title=\"</div>\"><div>", 3},
        // A tag without an end, a declaration and a stray '<'.
        {"<!DOCTYPE html><div>a < b<div", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const NoteShape shape = ShapeOf(Rebuilt(QString::fromUtf8(c.page)));
        EXPECT_TRUE(shape.fault.isEmpty()) << shape.fault.toStdString();
        EXPECT_EQ(shape.depth, c.depth);
    }
    EXPECT_EQ(Rebuilt(QStringLiteral("<html><style>b{}</style><!-- c --><p>Notes</p> <b>1.0</b></html>")),
        "<p>Notes</p> <b>1.0</b>");
}

// Past each bound the elements give their text: blocks and rows end their line, cells are
// parted by a space.
TEST(ReleaseNoteHtml, ElementsPastTheBoundsGiveTheirText)
{
    struct Case {
        const char* name;
        QString page;
        int depth;
        int tables;
        int items;
    };
    const QString item = QStringLiteral("<li>item</li>");
    const Case cases[] = {
        {"divs", Repeat("<div>", 100) + "Deep notes", kMaxPageNesting, 0, 0},
        {"emphasis", Repeat("<b><i>", 100) + "Deep notes", kMaxPageNesting, 0, 0},
        {"tables", Repeat("<table><tr><td>", 10) + "Deep notes", kMaxTableNesting * 3, kMaxTableNesting, 0},
        // Six levels of list, item, table, row and cell, then lists and items to the bound.
        {"tables in lists", Repeat("<ul><li><table><tr><td>", 30) + "Deep notes", kMaxPageNesting, kMaxTableNesting,
            kMaxTableNesting + (kMaxPageNesting - 5 * kMaxTableNesting) / 2},
        {"list items", "<ul>" + Repeat(item, kMaxListItems + 5) + "</ul>Deep notes", 2, 0, kMaxListItems},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = Rebuilt(c.page);
        const NoteShape shape = ShapeOf(html);
        EXPECT_TRUE(shape.fault.isEmpty()) << shape.fault.toStdString();
        EXPECT_EQ(shape.depth, c.depth);
        EXPECT_EQ(shape.tables, c.tables);
        EXPECT_EQ(html.count(QStringLiteral("<li>")), c.items);
        QString text;
        EXPECT_EQ(LaidOutTableNesting(html, &text), c.tables);
        EXPECT_TRUE(text.contains(QStringLiteral("Deep notes")));
    }
    // Tables past the bound: rows are lines, cells are parted.
    const QString deep = Rebuilt(
        Repeat("<table><tr><td>", kMaxTableNesting) + "<table><tr><td>a<td>b<tr><td>c</table>" + Repeat("</table>", 6));
    EXPECT_TRUE(deep.contains(QStringLiteral("<td>a b <br>c <br></td>"))) << deep.toStdString();
    // Items past the bound are lines of their own.
    EXPECT_TRUE(Rebuilt("<ul>" + Repeat(item, kMaxListItems) + "<li>a<li>b</ul>").endsWith("</li>a<br>b<br></ul>"));
}

// The layout's time grows with the number of elements, the cells of a table's full grid and the
// lines of preformatted text, and doubles with each table around them: past their count,
// elements give their text.
TEST(ReleaseNoteHtml, ElementCountIsBounded)
{
    struct Case {
        const char* name;
        QString page;
        int tables;
    };
    const Case cases[] = {
        {"paragraphs", Repeat("<p>x</p>", kMaxNoteElements + 100), 0},
        {"line breaks", Repeat("x<br>", kMaxNoteElements + 100), 0},
        {"preformatted lines", "<pre>" + Repeat("x\n", kMaxNoteElements + 100) + "</pre>", 0},
        {"lists", Repeat("<ul><li>x</ul>", kMaxNoteElements), 0},
        // One long row makes every row as long: 200 x 200 cells are too many, 40 x 40 are not.
        {"wide table", "<table><tr>" + Repeat("<td>x", 200) + Repeat("<tr><td>y", 199) + "</table>", 0},
        {"square table", "<table><tr>" + Repeat("<td>x", 40) + Repeat("<tr><td>y", 39) + "</table>", 1},
        // Each table around doubles the count: 40 x 40 cells five tables deep are too many, 4 x 4
        // are not.
        {"square table five tables deep",
            Repeat("<table><tr><td>", 5) + "<table><tr>" + Repeat("<td>x", 40) + Repeat("<tr><td>y", 39) + "</table>",
            5},
        {"small table five tables deep",
            Repeat("<table><tr><td>", 5) + "<table><tr>" + Repeat("<td>x", 4) + Repeat("<tr><td>y", 3) + "</table>", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString html = Rebuilt(c.page);
        const NoteShape shape = ShapeOf(html);
        EXPECT_TRUE(shape.fault.isEmpty()) << shape.fault.toStdString();
        EXPECT_EQ(shape.tables, c.tables);
        const qsizetype elements = html.count(u'<') - html.count(QStringLiteral("</")) + html.count(u'\n');
        EXPECT_LE(elements, kMaxNoteElements);
        if (c.tables > 0) {
            EXPECT_EQ(LaidOutTableNesting(html), c.tables);
        }
    }
}

// The text is cut at the page size cap; a run of text without a break is given invisible breaks,
// so that no line costs the layout more than a short one, and a long block of text is parted
// where a line may break, so that no block holds the window up while it is laid out.
TEST(ReleaseNoteHtml, TextIsBounded)
{
    const QString html = Rebuilt(Repeat(QStringLiteral("word "), kMaxPageBytes / 4));
    EXPECT_EQ(html.size() - html.count(QChar::ParagraphSeparator), kMaxPageBytes);
    const QString run = Rebuilt(QString(2500, u'x') + QStringLiteral(" <b>") + QString(10, u'y') + "</b>");
    EXPECT_EQ(run,
        QString(1000, u'x') + QChar(0x200B) + QString(1000, u'x') + QChar(0x200B) + QString(500, u'x') + " <b>"
            + QString(10, u'y') + "</b>");

    const QString words = Repeat(QStringLiteral("word "), 2400);
    const QString parted = Rebuilt("<p><b>" + words + "</b></p><pre>" + words + "</pre>");
    EXPECT_EQ(QString(parted).remove(QChar::ParagraphSeparator), "<p><b>" + words + "</b></p><pre>" + words + "</pre>");
    QTextDocument document;
    document.setHtml(parted);
    EXPECT_EQ(document.blockCount(), 6);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        EXPECT_LE(block.length(), 5001);
    EXPECT_EQ(document.toPlainText().simplified(), (words + words).simplified());
}

// Pages that cost the parser time or memory out of all proportion are given up by the count of
// its work, never by the clock.
TEST(ReleaseNoteHtml, PagesTooCostlyToReadAreGivenUp)
{
    const auto distinctAttributes = [](const QString& prefix, int n) {
        QString list;
        for (int k = 0; k < n; ++k)
            list += QStringLiteral(" %1%2").arg(prefix).arg(k);
        return list;
    };
    const struct {
        const char* name;
        QString page;
    } cases[] = {
        {"a hundred thousand open divs", Repeat("<div>", 100000)},
        {"hundreds of distinct formatting elements reopened in every paragraph",
            [] {
                QString page;
                for (int k = 0; k < 300; ++k)
                    page += QStringLiteral("<p><b id=%1>").arg(k);
                return page;
            }() + Repeat("<p>x", 20000)},
        // Each character looks through the open elements for the formatting element.
        {"text in a formatting element under thousands of divs", Repeat("<div>", 10000) + "<b>" + QString(500000, u'x')},
        {"text in a formatting element under thousands of tables",
            Repeat("<table><tr><td>", 2000) + "<b>" + QString(500000, u'x')},
        // Each attribute name is compared with all before it.
        {"a tag of twenty thousand attributes", "<p" + distinctAttributes("a", 20000) + ">x"},
        {"a tag repeating one of a thousand attributes",
            "<p" + distinctAttributes("a", 1000) + Repeat(" a999", 100000) + ">x"},
        // Every html tag's attributes are compared with all the page's html element has gathered.
        {"html tags gathering attributes", [&] {
             QString page;
             for (int k = 0; k < 400; ++k)
                 page += "<html" + distinctAttributes(QStringLiteral("h%1_").arg(k), 100) + ">x";
             return page;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteReading reading = ReadReleaseNote(c.page);
        EXPECT_EQ(reading.result, NoteRead::TooCostly);
        EXPECT_GT(reading.work, kNoteReadWork);
        EXPECT_TRUE(reading.html.isEmpty());
    }
}

// A megabyte of ordinary release notes, and pages nested as deep as the attacks on the layout
// go, are read well within the budget.
TEST(ReleaseNoteHtml, OrdinaryPagesFitTheBudget)
{
    const QString section = QStringLiteral(
        "<h2>Korva 1.0.%1</h2><p>Contours are <b>faster</b>; see the <a href=\"manual.html#c\">manual</a>.</p>"
        "<ul><li>Import of <i>large</i> files</li><li>Export to GIF</li></ul>"
        "<table border=1><tr><th>Format</th><th>Since</th></tr><tr><td>AVI</td><td>1.0.2</td></tr></table>"
        "<pre>korva --print doc.Korva</pre>\n");
    QString megabyte;
    for (int k = 0; megabyte.size() < kMaxPageBytes - 400; ++k)
        megabyte += section.arg(k);
    const struct {
        const char* name;
        QString page;
        qint64 most;
    } cases[] = {
        {"a megabyte of release notes", megabyte, kNoteReadWork / 4},
        {"3,000 nested tables", Repeat("<table><tr><td>", 3000) + "Deep notes", kNoteReadWork * 3 / 4},
        {"3,000 nested lists", Repeat("<ul><li>", 3000) + "Deep notes", kNoteReadWork / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteReading reading = ReadReleaseNote(c.page);
        EXPECT_EQ(reading.result, NoteRead::Done);
        EXPECT_LT(reading.work, c.most);
    }
}

// The clock is a backstop only: a reading held past it is given up as too slow.
TEST(ReleaseNoteHtml, BackstopEndsAReadingHeldPastIt)
{
    NoteReadLimits limits;
    limits.backstopMs = 50;
    limits.pace = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    const NoteReading reading = ReadReleaseNote(Repeat("<p>Notes</p>", 1000), {}, limits);
    EXPECT_EQ(reading.result, NoteRead::TooSlow);
    EXPECT_LT(reading.work, kNoteReadWork);
}

} // namespace
