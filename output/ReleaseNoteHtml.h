#pragma once
// The update site's release-note page made fit for the text layout. The page is outside input:
// the layout recurses into nested elements and tables and slows down steeply with their number,
// so the layout is never given the site's own markup, only a page rebuilt from it.
#include <QString>
#include <QUrl>

#include <optional>

namespace korva {

// The deepest nesting of elements in a rebuilt page.
inline constexpr int kMaxPageNesting = 64;
// The deepest nesting of tables: laying out each level costs several times the one inside it
// (a page full of 6-deep tables lays out in about a second, 20 deep takes minutes).
inline constexpr int kMaxTableNesting = 6;
// The most elements a rebuilt page holds, a table counting one per cell of its full grid and a
// preformatted text one per line; the layout takes about a second for this many. Each table
// around an element doubles its count: the layout goes over a table's content twice.
inline constexpr int kMaxNoteElements = 10000;
// The most items of one list; the layout's cost grows with the square of a list's length.
inline constexpr int kMaxListItems = 1000;
// How long reading a page may take before it is given up.
inline constexpr int kNoteReadMs = 3000;

// The page read as HTML and rebuilt from paragraphs, line breaks, headings, emphasis, lists,
// preformatted text and tables; a link becomes its underlined text followed by its address
// (resolved against base) and cannot be followed. Everything else is left out (scripts, styles,
// the head, comments) or gives only its content. An element nested deeper than kMaxPageNesting,
// a table deeper than kMaxTableNesting, items past kMaxListItems and elements past
// kMaxNoteElements give only their text. The text is cut at kMaxPageBytes characters, each table
// around a character doubling its count.
// Nothing when reading the page would take longer than timeLimitMs or more memory than a page
// of that size should.
std::optional<QString> ReleaseNoteHtml(const QString& page, const QUrl& base = {}, int timeLimitMs = kNoteReadMs);

} // namespace korva
