// Fuzzes the reading and rebuild of release-note pages. Whatever the page, it must be read or
// given up by the count of the parser's work (the clock is only a backstop far above what the
// count lets through, so a page that reaches it shows a cost the count misses), and the rebuilt
// page must be in the rebuild's own small form (known tags, every element closed, tables whole,
// text escaped), nest no deeper than the bounds, and lay out in a text document whose tables
// nest no deeper either.
#include "FuzzSupport.h"
#include "output/ReleaseNoteHtml.h"
#include "tests/output/ReleaseNoteShape.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace korva;

namespace {

[[noreturn]] void Fault(const char* what, const QString& detail)
{
    std::fprintf(stderr, "releasenote fuzz: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureGuiApplication();
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const NoteReading reading = ReadReleaseNote(page, QUrl(QStringLiteral("https://notes.example/korva/")));
    if (reading.result == NoteRead::TooSlow)
        Fault("read past the backstop, after counting work", QString::number(reading.work));
    if (reading.result != NoteRead::Done)
        return 0; // given up: too costly to read
    const QString& html = reading.html;
    const test::NoteShape shape = test::ShapeOf(html);
    if (!shape.fault.isEmpty())
        Fault("not the rebuild's own form:", shape.fault);
    if (shape.depth > kMaxPageNesting)
        Fault("nested too deep:", QString::number(shape.depth));
    if (shape.tables > kMaxTableNesting)
        Fault("tables nested too deep:", QString::number(shape.tables));
    const int laidOut = test::LaidOutTableNesting(html);
    if (laidOut > kMaxTableNesting)
        Fault("the layout nests tables too deep:", QString::number(laidOut));
    return 0;
}
