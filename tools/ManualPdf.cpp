/*
 * Adds a bookmark outline and clickable link annotations to an existing PDF by appending an
 * incremental update, so the original bytes are kept as they are. ReadPdfFacts scans the file as
 * text for the last trailer, the catalog, the page list and each page's indirect annotation array.
 * AddOutlineAndLinks numbers new objects from the old trailer /Size upward and builds outline
 * items, link annotations, rewritten annotation arrays and a new catalog. It then appends them
 * with a cross-reference section whose trailer points back to the previous one. PdfText and Number
 * format the strings and coordinates those objects contain.
 */
#include "ManualPdf.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace korva {

namespace {

// What the appended update needs to know about the existing file; -1 marks an object number or
// offset that was not found.
struct PdfFacts {
    int rootObject = -1;
    int infoObject = -1;
    // /Size of the last trailer, one more than the highest object number, so it is the first free
    // number for new objects.
    int size = 0;
    // Byte offset of the previous cross-reference section, written as /Prev in the new trailer.
    qint64 startXref = -1;
    std::vector<int> pages; // the page objects, in page order
    std::vector<int> annots; // each page's array of annotations, -1 when it has none
    std::map<int, QByteArray> annotsBody; // the arrays as Qt wrote them, without brackets
    // The catalog dictionary without its << and >>, so that keys can be appended to it.
    QByteArray catalogBody;
};

// The body of every object, between "N 0 obj" and "endobj", by its number; the last one of a
// number wins, as in an updated file. Streams are kept whole: only dictionaries and arrays are
// read from them.
std::map<int, QString> ObjectBodies(const QByteArray& pdf)
{
    std::map<int, QString> bodies;
    // Only generation 0 objects whose header starts a line are found.
    static const QRegularExpression head(QStringLiteral("(?:^|\\n)(\\d+) 0 obj\\s*"));
    // Latin-1 maps each byte to one character, so positions in text equal byte positions in the
    // file, and toLatin1 gives the bytes back unchanged.
    const QString text = QString::fromLatin1(pdf);
    QRegularExpressionMatchIterator it = head.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype end = text.indexOf(QStringLiteral("endobj"), m.capturedEnd());
        // An object with no endobj after it ends the scan; the objects found before it are kept.
        if (end < 0)
            break;
        bodies[m.captured(1).toInt()] = text.mid(m.capturedEnd(), end - m.capturedEnd()).trimmed();
    }
    return bodies;
}

bool ReadPdfFacts(const QByteArray& pdf, PdfFacts& facts)
{
    // The last trailer and startxref belong to the newest update, whose /Root and /Size cover the
    // whole file.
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
    // /Info may be absent, but without a root, a size or an offset the update cannot be chained.
    if (facts.rootObject < 0 || facts.size <= 0 || facts.startXref < 0)
        return false;

    const std::map<int, QString> bodies = ObjectBodies(pdf);
    auto body = [&](int number) {
        const auto it = bodies.find(number);
        return it == bodies.end() ? QString() : it->second;
    };
    const QString catalog = body(facts.rootObject);
    if (!catalog.startsWith(QStringLiteral("<<")) || !catalog.endsWith(QStringLiteral(">>")))
        return false;
    facts.catalogBody = catalog.mid(2, catalog.size() - 4).toLatin1();
    const QRegularExpressionMatch pagesRef = QRegularExpression(QStringLiteral("/Pages\\s+(\\d+)\\s+0\\s+R")).match(catalog);
    if (!pagesRef.hasMatch())
        return false;
    const QRegularExpressionMatch kids
        = QRegularExpression(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]")).match(body(pagesRef.captured(1).toInt()));
    if (!kids.hasMatch())
        return false;
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("(\\d+)\\s+0\\s+R")).globalMatch(kids.captured(1));
    while (it.hasNext())
        facts.pages.push_back(it.next().captured(1).toInt());
    static const QRegularExpression annotsRef(QStringLiteral("/Annots\\s+(\\d+)\\s+0\\s+R"));
    for (const int page : facts.pages) {
        // Only an indirect /Annots reference is recognized; a page with inline annotations, or
        // with none, gets -1.
        const QRegularExpressionMatch annots = annotsRef.match(body(page));
        const int array = annots.hasMatch() ? annots.captured(1).toInt() : -1;
        facts.annots.push_back(array);
        if (array < 0)
            continue;
        const QString inside = body(array);
        // A referenced object that is not a plain array makes the whole read fail.
        if (!inside.startsWith(u'[') || !inside.endsWith(u']'))
            return false;
        facts.annotsBody[array] = inside.mid(1, inside.size() - 2).trimmed().toLatin1();
    }
    return !facts.pages.empty();
}

// Fixed point with two decimals, e.g. 72.5 gives 72.50, so coordinates are never written in
// exponent form.
QByteArray Number(double value) { return QByteArray::number(value, 'f', 2); }

} // namespace

// Encodes text as a PDF hex string in UTF-16BE with a byte order mark. Each UTF-16 code unit
// becomes four uppercase hex digits, so "Hi" gives <FEFF00480069>; characters beyond the basic
// plane come out as their two surrogate units.
QByteArray PdfText(const QString& text)
{
    QByteArray bytes("<FEFF");
    for (QChar c : text)
        bytes += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return bytes + '>';
}

bool AddOutlineAndLinks(
    const QString& path, const std::vector<PdfOutlineItem>& outline, const std::vector<PdfLink>& links, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read ") + path;
        return false;
    }
    const QByteArray pdf = file.readAll();
    file.close();
    PdfFacts facts;
    if (!ReadPdfFacts(pdf, facts)) {
        error = QStringLiteral("cannot find the pages of ") + path;
        return false;
    }
    const int pageCount = static_cast<int>(facts.pages.size());
    auto destination = [&](const PdfPlace& place) {
        // Out-of-range pages are clamped, not rejected: with 10 pages, page 0 goes to page 1 and
        // page 12 to page 10. The null left and zoom in /XYZ keep the viewer's current values, so
        // only the top position changes.
        const int page = std::clamp(place.page, 1, pageCount);
        return "[" + QByteArray::number(facts.pages[size_t(page - 1)]) + " 0 R /XYZ null " + Number(place.top)
            + " null]";
    };

    // Object numbers: the outline root, one per outline item, one per link.
    const int outlineRoot = facts.size;
    auto outlineObject = [&](size_t i) { return outlineRoot + 1 + static_cast<int>(i); };
    auto linkObject = [&](size_t i) { return outlineRoot + 1 + static_cast<int>(outline.size() + i); };
    // With /Size 20, three outline items and two links: root 20, items 21 to 23, links 24 and 25,
    // and a new /Size of 26.
    const int newSize = outlineRoot + 1 + static_cast<int>(outline.size() + links.size());

    // Parent of each item: the outline root for chapters, the chapter before for sections.
    std::vector<int> parent(outline.size(), -1);
    // Any level other than 1 is a section of the most recent level 1 item; a section before the
    // first chapter keeps parent -1.
    int chapter = -1;
    for (size_t i = 0; i < outline.size(); ++i) {
        if (outline[i].level == 1)
            chapter = static_cast<int>(i);
        else
            parent[i] = chapter;
    }
    auto childrenOf = [&](int p) {
        std::vector<int> list;
        for (size_t i = 0; i < outline.size(); ++i) {
            // For the root list only level 1 items qualify, so sections that come before any
            // chapter are in no list and are not written.
            if (parent[i] == p && (p >= 0 || outline[i].level == 1))
                list.push_back(static_cast<int>(i));
        }
        return list;
    };

    std::map<int, QByteArray> objects;
    const std::vector<int> top = childrenOf(-1);
    QByteArray root = "<< /Type /Outlines";
    if (!top.empty()) {
        // The root's /Count is the number of top-level items, which is also the number of visible
        // items because every chapter is written closed.
        root += " /First " + QByteArray::number(outlineObject(size_t(top.front()))) + " 0 R /Last "
            + QByteArray::number(outlineObject(size_t(top.back()))) + " 0 R /Count " + QByteArray::number(top.size());
    }
    objects[outlineRoot] = root + " >>";
    auto writeLevel = [&](const std::vector<int>& list, int parentObject) {
        for (size_t k = 0; k < list.size(); ++k) {
            const PdfOutlineItem& h = outline[size_t(list[k])];
            QByteArray item = "<< /Title " + PdfText(h.title) + " /Parent " + QByteArray::number(parentObject)
                + " 0 R /Dest " + destination(h.place);
            if (k > 0)
                item += " /Prev " + QByteArray::number(outlineObject(size_t(list[k - 1]))) + " 0 R";
            if (k + 1 < list.size())
                item += " /Next " + QByteArray::number(outlineObject(size_t(list[k + 1]))) + " 0 R";
            // Sections never get children, so the outline is at most two levels deep.
            const std::vector<int> kids = h.level == 1 ? childrenOf(list[k]) : std::vector<int>();
            if (!kids.empty()) {
                // A negative /Count marks the chapter as closed, hiding its sections until the
                // reader expands it.
                item += " /First " + QByteArray::number(outlineObject(size_t(kids.front()))) + " 0 R /Last "
                    + QByteArray::number(outlineObject(size_t(kids.back()))) + " 0 R /Count -"
                    + QByteArray::number(kids.size());
            }
            objects[outlineObject(size_t(list[k]))] = item + " >>";
        }
    };
    writeLevel(top, outlineRoot);
    for (int c : top)
        writeLevel(childrenOf(c), outlineObject(size_t(c)));

    // Each link is an annotation of its page; the page's array of annotations is written anew
    // with Qt's entries and the links.
    std::map<int, QByteArray> annots = facts.annotsBody;
    for (size_t i = 0; i < links.size(); ++i) {
        const PdfLink& link = links[i];
        // Links go only on pages that already have an annotation array object, because the update
        // rewrites that array and leaves the page dictionary unchanged.
        if (link.page < 1 || link.page > pageCount || facts.annots[size_t(link.page - 1)] < 0) {
            error = QStringLiteral("page %1 has no room for links").arg(link.page);
            return false;
        }
        const QRectF& r = link.rect;
        // /Border [0 0 0] draws no frame around the clickable area.
        objects[linkObject(i)] = "<< /Type /Annot /Subtype /Link /Rect [" + Number(r.left()) + ' ' + Number(r.top())
            + ' ' + Number(r.right()) + ' ' + Number(r.bottom()) + "] /Border [0 0 0] /Contents " + PdfText(link.title)
            + " /Dest " + destination(link.target) + " >>";
        QByteArray& array = annots[facts.annots[size_t(link.page - 1)]];
        // Appending link object 24 to an array holding "5 0 R" gives "5 0 R 24 0 R".
        array += (array.isEmpty() ? "" : " ") + QByteArray::number(linkObject(i)) + " 0 R";
    }
    for (const auto& [number, body] : annots) {
        // Arrays that got no link are not rewritten.
        if (body != facts.annotsBody[number])
            objects[number] = "[ " + body + " ]";
    }

    QByteArray catalog = facts.catalogBody;
    // Renaming an existing /PageMode keeps the key from appearing twice once /UseOutlines is
    // appended, so the file opens with its bookmarks shown.
    catalog.replace("/PageMode", "/OldPageMode");
    objects[facts.rootObject]
        = "<<" + catalog + " /Outlines " + QByteArray::number(outlineRoot) + " 0 R /PageMode /UseOutlines >>";

    // A newline is added when the file lacks one, so each new object header starts a line.
    QByteArray update = pdf.endsWith('\n') ? QByteArray() : QByteArray("\n");
    std::map<int, qint64> offsets;
    for (const auto& [number, body] : objects) {
        // Offsets count from the start of the whole file, because the appended bytes will sit
        // after the original ones.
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
        // For example, objects 7, 20, 21 and 22 give the subsections "7 1" and "20 3".
        update += QByteArray::number(it->first) + ' ' + QByteArray::number(next - it->first) + '\n';
        for (; it != end; ++it)
            update += QByteArray::number(it->second).rightJustified(10, '0') + " 00000 n \n";
    }
    update += "trailer\n<< /Size " + QByteArray::number(newSize) + " /Root " + QByteArray::number(facts.rootObject)
        + " 0 R";
    if (facts.infoObject >= 0)
        update += " /Info " + QByteArray::number(facts.infoObject) + " 0 R";
    // /Prev chains to the older cross-reference section, where unchanged objects are still found,
    // and startxref points to the section just written.
    update += " /Prev " + QByteArray::number(facts.startXref) + " >>\nstartxref\n" + QByteArray::number(xref)
        + "\n%%EOF\n";

    // Append mode writes the update after the original bytes, which are left as they were.
    if (!file.open(QIODevice::Append) || file.write(update) != update.size() || !file.flush()) {
        error = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}

} // namespace korva
