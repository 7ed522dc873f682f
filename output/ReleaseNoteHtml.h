#pragma once
// The update site's release-note page made fit for the text layout. The page is outside input:
// the layout recurses into nested elements and tables and slows down steeply with their number,
// so the layout is never given the site's own markup, only a page rebuilt from it.
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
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
// How much work reading a page may take, counted in the parser's steps, a step being one look at
// an open element. The parser handles each byte of the page and each block it allocates at a cost
// of about kByteSteps, and looks through its open elements and through the attributes of the tag
// it reads for nearly each of them, so a page costs (its bytes + the parser's allocations) x
// (kByteSteps + its deepest nesting + kAttributeSteps x the most attributes of one element). The
// count is the same on every machine, so whether a page is shown never depends on the machine's
// speed or load. The budget lets pages of ordinary nesting through up to the size cap (a megabyte
// of release notes costs a fifth of it) and stops a page nested thousands deep within its first
// elements; the costliest page within it takes a few seconds to read.
inline constexpr qint64 kNoteReadWork = 4'000'000'000;
inline constexpr int kByteSteps = 500;
// A look at an attribute costs the parser about as much as this many looks at open elements.
inline constexpr int kAttributeSteps = 25;
// The clock is only a backstop for what the count does not foresee, far above what any page
// within the budget takes.
inline constexpr int kNoteReadBackstopMs = 60000;

enum class NoteRead {
    Done,
    TooCostly, // over the work budget
    TooSlow, // past the backstop
    Stopped, // the reader stopped waiting
};

struct NoteReadLimits {
    qint64 work = kNoteReadWork;
    int backstopMs = kNoteReadBackstopMs;
    // Set by the reader when it no longer wants the page.
    const std::atomic<bool>* stop = nullptr;
    // Called at each block the parser allocates and each stretch of the rebuild (tests slow the
    // reading down or hold it with it).
    std::function<void()> pace;
};

struct NoteReading {
    NoteRead result = NoteRead::Done;
    QString html; // the rebuilt page, when done
    qint64 work = 0; // the steps counted
};

// The page read as HTML and rebuilt from paragraphs, line breaks, headings, emphasis, lists,
// preformatted text and tables; a link becomes its underlined text followed by its address
// (resolved against base) and cannot be followed. Everything else is left out (scripts, styles,
// the head, comments) or gives only its content. An element nested deeper than kMaxPageNesting,
// a table deeper than kMaxTableNesting, items past kMaxListItems and elements past
// kMaxNoteElements give only their text. The text is cut at kMaxPageBytes characters, each table
// around a character doubling its count; long runs and blocks of text are parted invisibly where
// a line may break, so that no line or block costs the layout much.
// Runs on the caller's thread; gives up a page whose reading would cost more than the limits
// allow, or more memory than a page of that size should.
NoteReading ReadReleaseNote(const QString& page, const QUrl& base = {}, const NoteReadLimits& limits = {});

// The rebuilt page, or nothing when it was given up.
std::optional<QString> ReleaseNoteHtml(const QString& page, const QUrl& base = {}, const NoteReadLimits& limits = {});

} // namespace korva
