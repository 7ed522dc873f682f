// korva-manual: turns the manual's Markdown chapters into one A4 PDF with a contents page,
// page numbers and a bookmark outline.
//
//   korva-manual OUTPUT.PDF CHAPTER.md...
//
// The chapters are read in the order given; each first-level heading starts a new page.
// Pictures are looked up relative to the first chapter's folder. Exit status 0 when the PDF
// was written, 1 when a chapter could not be read or the PDF not written, 2 for a usage error.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr int kDpi = 300;
// Page margins and the footer band, in millimetres.
constexpr double kMarginMm = 20.0;
constexpr double kFooterMm = 10.0;

// Text in code blocks, and how far a wrapped code line goes on indented, in characters.
constexpr double kCodePointSize = 8.5;
constexpr double kCodeHangChars = 4;

double MmToDots(double mm) { return mm * kDpi / 25.4; }

struct Heading {
    int level = 0;
    QString title;
    int page = 0; // from 1, counting the contents pages
    double yPoints = 0; // from the top of the page, in PDF points
};

// Fonts and shapes that the Markdown reader leaves at its plain defaults.
void StyleDocument(QTextDocument& doc)
{
    QFont code = doc.defaultFont();
    code.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    code.setPointSizeF(kCodePointSize);
    const double codeAdvance = QFontMetricsF(code, doc.documentLayout()->paintDevice()).horizontalAdvance(u'x');
    QTextCursor cursor(&doc);
    // One edit for the whole restyling: the layout follows once, not after every change.
    cursor.beginEditBlock();
    bool first = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int level = format.headingLevel();
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        if (level > 0) {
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
        } else if (format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage)
            || format.nonBreakableLines()) {
            // Code lines wrap rather than run off the page; a wrapped line goes on indented past
            // its own start, so that a long command reads as one command and not as two.
            const QString text = block.text();
            qsizetype lead = 0;
            while (lead < text.size() && text[lead] == u' ')
                ++lead;
            const double hang = (static_cast<double>(lead) + kCodeHangChars) * codeAdvance;
            format.setNonBreakableLines(false);
            format.setBackground(QColor(240, 240, 240));
            format.setLeftMargin(format.leftMargin() + 20 + hang);
            format.setTextIndent(-hang);
            cursor.setBlockFormat(format);
            QTextCharFormat chars;
            chars.setFont(code, QTextCharFormat::FontPropertiesSpecifiedOnly);
            cursor.mergeCharFormat(chars);
        }
    }
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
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
}

// Lays the document out on pages of the given size (in dots) and returns its headings with
// their pages counted from firstPage.
std::vector<Heading> FindHeadings(QTextDocument& doc, double pageHeight, int firstPage, double topMarginPoints)
{
    std::vector<Heading> headings;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 1 || level > 2)
            continue;
        const double top = layout->blockBoundingRect(block).top();
        const int pageIndex = static_cast<int>(top / pageHeight);
        Heading h;
        h.level = level;
        h.title = block.text().trimmed();
        h.page = firstPage + pageIndex;
        h.yPoints = topMarginPoints + (top - pageIndex * pageHeight) * 72.0 / kDpi;
        headings.push_back(h);
    }
    return headings;
}

QString ContentsHtml(const std::vector<Heading>& headings)
{
    QString html = QStringLiteral("<h1>Contents</h1><table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
    for (const Heading& h : headings) {
        const QString title = h.title.toHtmlEscaped();
        html += h.level == 1
            ? QStringLiteral("<tr><td style=\"padding-top:8px\"><b>%1</b></td><td align=\"right\" "
                             "style=\"padding-top:8px\"><b>%2</b></td></tr>")
                  .arg(title)
                  .arg(h.page)
            : QStringLiteral("<tr><td style=\"padding-left:18px\">%1</td><td align=\"right\">%2</td></tr>")
                  .arg(title)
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

// --- bookmark outline, added to the finished PDF as an incremental update ----------------------

struct PdfFacts {
    int rootObject = -1;
    int infoObject = -1;
    int size = 0;
    qint64 startXref = -1;
    std::vector<int> pages;
    QByteArray catalogBody;
};

bool ReadPdfFacts(const QByteArray& pdf, PdfFacts& facts)
{
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    const qsizetype start = pdf.lastIndexOf("startxref");
    if (trailer < 0 || start < 0)
        return false;
    const QString tail = QString::fromLatin1(pdf.mid(trailer));
    auto number = [&](const QString& pattern) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(tail);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    facts.rootObject = number(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
    facts.infoObject = number(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    facts.size = number(QStringLiteral("/Size\\s+(\\d+)"));
    const QRegularExpressionMatch xref
        = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(QString::fromLatin1(pdf.mid(start)));
    facts.startXref = xref.hasMatch() ? xref.captured(1).toLongLong() : -1;
    if (facts.rootObject < 0 || facts.size <= 0 || facts.startXref < 0)
        return false;

    const QString text = QString::fromLatin1(pdf);
    const QRegularExpressionMatch catalog
        = QRegularExpression(QStringLiteral("(?:^|\\n)%1 0 obj\\s*<<(.*?)>>\\s*endobj").arg(facts.rootObject),
            QRegularExpression::DotMatchesEverythingOption)
              .match(text);
    if (!catalog.hasMatch())
        return false;
    facts.catalogBody = catalog.captured(1).toLatin1();
    const QRegularExpressionMatch pagesRef
        = QRegularExpression(QStringLiteral("/Pages\\s+(\\d+)\\s+0\\s+R")).match(catalog.captured(1));
    if (!pagesRef.hasMatch())
        return false;
    const QRegularExpressionMatch pagesObject
        = QRegularExpression(QStringLiteral("(?:^|\\n)%1 0 obj\\s*<<(.*?)>>\\s*endobj").arg(pagesRef.captured(1)),
            QRegularExpression::DotMatchesEverythingOption)
              .match(text);
    if (!pagesObject.hasMatch())
        return false;
    const QRegularExpressionMatch kids = QRegularExpression(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"))
                                             .match(pagesObject.captured(1));
    if (!kids.hasMatch())
        return false;
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("(\\d+)\\s+0\\s+R")).globalMatch(kids.captured(1));
    while (it.hasNext())
        facts.pages.push_back(it.next().captured(1).toInt());
    return !facts.pages.empty();
}

QByteArray PdfText(const QString& text)
{
    // UTF-16BE with a byte-order mark, as a hexadecimal string: safe for any title.
    QByteArray bytes("<FEFF");
    for (QChar c : text)
        bytes += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return bytes + '>';
}

bool AddOutline(const QString& path, const std::vector<Heading>& headings, double pageHeightPoints)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pdf = file.readAll();
    file.close();
    PdfFacts facts;
    if (!ReadPdfFacts(pdf, facts))
        return false;

    // Object numbers: the outline root, then one per heading.
    const int outlineRoot = facts.size;
    std::vector<int> objectOf(headings.size());
    for (size_t i = 0; i < headings.size(); ++i)
        objectOf[i] = outlineRoot + 1 + static_cast<int>(i);
    const int newSize = outlineRoot + 1 + static_cast<int>(headings.size());

    // Parent of each heading: the outline root for chapters, the chapter before for sections.
    std::vector<int> parent(headings.size(), -1);
    int chapter = -1;
    for (size_t i = 0; i < headings.size(); ++i) {
        if (headings[i].level == 1)
            chapter = static_cast<int>(i);
        else
            parent[i] = chapter;
    }
    auto childrenOf = [&](int p) {
        std::vector<int> list;
        for (size_t i = 0; i < headings.size(); ++i) {
            if (parent[i] == p && (p >= 0 || headings[i].level == 1))
                list.push_back(static_cast<int>(i));
        }
        return list;
    };

    std::map<int, QByteArray> objects;
    const std::vector<int> top = childrenOf(-1);
    QByteArray root = "<< /Type /Outlines";
    if (!top.empty()) {
        root += " /First " + QByteArray::number(objectOf[size_t(top.front())]) + " 0 R /Last "
            + QByteArray::number(objectOf[size_t(top.back())]) + " 0 R /Count " + QByteArray::number(top.size());
    }
    objects[outlineRoot] = root + " >>";
    auto writeLevel = [&](const std::vector<int>& list, int parentObject) {
        for (size_t k = 0; k < list.size(); ++k) {
            const Heading& h = headings[size_t(list[k])];
            const int page = std::clamp(h.page, 1, static_cast<int>(facts.pages.size()));
            QByteArray item = "<< /Title " + PdfText(h.title) + " /Parent " + QByteArray::number(parentObject)
                + " 0 R /Dest [" + QByteArray::number(facts.pages[size_t(page - 1)]) + " 0 R /XYZ null "
                + QByteArray::number(pageHeightPoints - h.yPoints, 'f', 1) + " null]";
            if (k > 0)
                item += " /Prev " + QByteArray::number(objectOf[size_t(list[k - 1])]) + " 0 R";
            if (k + 1 < list.size())
                item += " /Next " + QByteArray::number(objectOf[size_t(list[k + 1])]) + " 0 R";
            const std::vector<int> kids = h.level == 1 ? childrenOf(list[k]) : std::vector<int>();
            if (!kids.empty()) {
                item += " /First " + QByteArray::number(objectOf[size_t(kids.front())]) + " 0 R /Last "
                    + QByteArray::number(objectOf[size_t(kids.back())]) + " 0 R /Count -"
                    + QByteArray::number(kids.size());
            }
            objects[objectOf[size_t(list[k])]] = item + " >>";
        }
    };
    writeLevel(top, outlineRoot);
    for (int c : top)
        writeLevel(childrenOf(c), objectOf[size_t(c)]);

    QByteArray catalog = facts.catalogBody;
    catalog.replace("/PageMode", "/OldPageMode");
    objects[facts.rootObject]
        = "<<" + catalog + " /Outlines " + QByteArray::number(outlineRoot) + " 0 R /PageMode /UseOutlines >>";

    QByteArray update = pdf.endsWith('\n') ? QByteArray() : QByteArray("\n");
    std::map<int, qint64> offsets;
    for (const auto& [number, body] : objects) {
        offsets[number] = pdf.size() + update.size();
        update += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qint64 xref = pdf.size() + update.size();
    update += "xref\n";
    // One subsection per run of consecutive object numbers.
    for (auto it = offsets.begin(); it != offsets.end();) {
        auto end = it;
        int next = it->first;
        while (end != offsets.end() && end->first == next) {
            ++end;
            ++next;
        }
        update += QByteArray::number(it->first) + ' ' + QByteArray::number(next - it->first) + '\n';
        for (; it != end; ++it)
            update += QByteArray::number(it->second).rightJustified(10, '0') + " 00000 n \n";
    }
    update += "trailer\n<< /Size " + QByteArray::number(newSize) + " /Root " + QByteArray::number(facts.rootObject)
        + " 0 R";
    if (facts.infoObject >= 0)
        update += " /Info " + QByteArray::number(facts.infoObject) + " 0 R";
    update += " /Prev " + QByteArray::number(facts.startXref) + " >>\nstartxref\n" + QByteArray::number(xref)
        + "\n%%EOF\n";

    if (!file.open(QIODevice::Append))
        return false;
    return file.write(update) == update.size() && file.flush();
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
    for (int i = 2; i < argc; ++i) {
        QFile chapter(QString::fromLocal8Bit(argv[i]));
        if (!chapter.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "korva-manual: cannot read %s\n", argv[i]);
            return 1;
        }
        markdown += QString::fromUtf8(chapter.readAll()) + QStringLiteral("\n\n");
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
    const double topMarginPoints = kMarginMm * 72.0 / 25.4;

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
    StyleDocument(manual);

    // The contents come first; their length does not depend on the page numbers they show.
    const std::vector<Heading> draft = FindHeadings(manual, body.height(), 1, topMarginPoints);
    QTextDocument contents;
    prepare(contents);
    contents.setHtml(ContentsHtml(draft));
    const int contentsPages = PageCount(contents);
    const std::vector<Heading> headings = FindHeadings(manual, body.height(), 1 + contentsPages, topMarginPoints);
    contents.setHtml(ContentsHtml(headings));
    if (PageCount(contents) != contentsPages) {
        std::fputs("korva-manual: the contents changed length\n", stderr);
        return 1;
    }

    QPainter painter;
    if (!painter.begin(&writer)) {
        std::fprintf(stderr, "korva-manual: cannot write %s\n", argv[1]);
        return 1;
    }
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
    if (!AddOutline(partial, headings, pageHeightPoints)) {
        std::fprintf(stderr, "korva-manual: cannot add the outline to %s\n", argv[1]);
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
