#pragma once
// What korva-manual adds to the PDF that Qt writes: a bookmark outline of the chapters and
// sections, and link annotations for the contents and the cross-references. Both go into an
// incremental update appended to the file, so Qt's own objects stay as they are.
#include <QRectF>
#include <QString>

#include <vector>

namespace korva {

// A place on a page: the page from 1 and the height above the page's lower edge, in points.
struct PdfPlace {
    int page = 1;
    double top = 0;
};

struct PdfOutlineItem {
    int level = 1; // 1 a chapter, 2 a section of the chapter before it
    QString title;
    PdfPlace place;
};

// A clickable area: its page, its rectangle in points (origin at the page's lower left corner)
// and the place it leads to, named by the heading there.
struct PdfLink {
    int page = 1;
    QRectF rect;
    PdfPlace target;
    QString title;
};

// Appends the outline and the links to the PDF at path; false with the reason in error.
bool AddOutlineAndLinks(const QString& path, const std::vector<PdfOutlineItem>& outline,
    const std::vector<PdfLink>& links, QString& error);

// A text as a PDF string: UTF-16BE with a byte-order mark, written in hexadecimal, safe for any
// title.
QByteArray PdfText(const QString& text);

} // namespace korva
