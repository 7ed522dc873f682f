// Fuzz target: any bytes as a page's display list, replayed onto a recording canvas and a
// painter canvas and written as a PostScript page. Nothing may crash or hang, nothing may be
// drawn before the page's size is known, and no inf or NaN may reach the PostScript text.
#include "FuzzSupport.h"

#include "pages/ROrvane.h"
#include "platform/PainterCanvas.h"
#include "platform/RecordingCanvas.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace korva;

namespace {

class FuzzHost : public TOrvaneHost {
public:
    PlotTables& Tables() override { return tables; }
    std::vector<ROrvanePage*>& Pages() override { return pages; }
    ROrvanePage* NewPage(double, double, const QString&) override { return nullptr; }
    void SetPrinterLandscape(bool) override { }
    void SetPageControlVisible(bool) override { }
    void RestoreDefaultCursor() override { }

    PlotTables tables;
    std::vector<ROrvanePage*> pages;
};

FuzzHost& Host()
{
    static FuzzHost* host = [] {
        auto* h = new FuzzHost;
        pl_Initialize(h);
        return h;
    }();
    return *host;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::EnsureGuiApplication();
    Host();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureGuiApplication();
    FuzzHost& host = Host();
    ROrvanePage page(1);
    page.pens = host.tables.PlotPen;
    page.fonts = host.tables.PlotFont;
    if (size > 0)
        std::memcpy(page.stream.Grow(size), data, size);

    RecordingCanvas recording(1200, 800);
    page.DrawCanvas(&recording, 0, 3, 5, 96, 100);
    bool clipped = false;
    for (const TCanvasCall& call : recording.Calls()) {
        if (call.op == TCanvasOp::SetClipRect)
            clipped = true;
        const bool draws = call.op == TCanvasOp::MoveTo || call.op == TCanvasOp::LineTo
            || call.op == TCanvasOp::PolyBezier || call.op == TCanvasOp::TextOut || call.op == TCanvasOp::FillRect;
        if (draws && !clipped)
            std::abort();
    }

    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        PainterCanvas canvas(&image);
        page.DrawCanvas(&canvas, 0, 0, 0, 5, 100);
    }

    char* buffer = nullptr;
    size_t length = 0;
    FILE* file = open_memstream(&buffer, &length);
    page.PSDraw(0, file, 1);
    std::fclose(file);
    const std::string text(buffer, length);
    std::free(buffer);
    for (const char* bad : {"nan", "inf", "NAN", "INF"})
        if (text.find(bad) != std::string::npos)
            std::abort();
    return 0;
}
