#pragma once
// Pages without a window, for the developer tools and benchmarks: a page list standing in for
// the main window, and the replay of a page into an image.
#include "output/PageImage.h"
#include "pages/CanvasReplay.h"
#include "pages/ROrvane.h"
#include "platform/FontSubstitutes.h"
#include "platform/PainterCanvas.h"

#include <QGuiApplication>
#include <QImage>

#include <clocale>
#include <cstdlib>
#include <vector>

namespace korva {

class HeadlessHost : public TOrvaneHost {
public:
    HeadlessHost() { pl_Initialize(this); }
    ~HeadlessHost() override
    {
        pl_DeleteAllPage();
        OrvaneMainForm = nullptr;
    }
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    PlotTables& Tables() override { return tables; }
    std::vector<ROrvanePage*>& Pages() override { return pages; }
    ROrvanePage* NewPage(double width, double height, const QString& unit) override
    {
        double pixels = 0;
        if (!UnitPixelsFor(unit, 96, pixels))
            return nullptr;
        auto* page = new ROrvanePage(static_cast<int>(pages.size()) + 1);
        page->pens = tables.PlotPen;
        page->fonts = tables.PlotFont;
        page->unitPixels = pixels;
        page->unit = unit;
        page->pageWidth = width;
        page->pageHeight = height;
        pages.push_back(page);
        return page;
    }
    // The sheet the first page asks of the printer, as the main window keeps it for printing.
    void SetPrinterLandscape(bool value) override { landscape = value; }
    void SetPageControlVisible(bool) override { }
    void RestoreDefaultCursor() override { }

    PlotTables tables;
    std::vector<ROrvanePage*> pages;
    bool landscape = false;
};

// The page replayed at zoom 100 on white, at dpi dots per inch; a null image when the page's
// size cannot be made into one.
inline QImage RenderPage(ROrvanePage* page, double dpi)
{
    int width = 0;
    int height = 0;
    if (!PageImageSize(*page, dpi, width, height))
        return QImage();
    QImage image = NewWhiteImage(width, height);
    if (image.isNull())
        return image;
    {
        PainterCanvas canvas(&image);
        ReplayPage(*page, canvas, TPageTarget(dpi, height));
    }
    return image;
}

// Offscreen application with the C numeric locale, as the program runs.
struct HeadlessApplication {
    HeadlessApplication(int& argc, char** argv)
        : app((setenv("QT_QPA_PLATFORM", "offscreen", 0), argc), argv)
    {
        std::setlocale(LC_NUMERIC, "C");
        InstallFontSubstitutions();
    }
    QGuiApplication app;
};

} // namespace korva
