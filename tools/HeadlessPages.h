#pragma once
// Pages without a window, for the developer tools and benchmarks: a page list standing in for
// the main window, and the replay of a page into an image.
#include "pages/ROrvane.h"
#include "platform/FontSubstitutes.h"
#include "platform/PainterCanvas.h"

#include <QGuiApplication>
#include <QImage>

#include <clocale>
#include <cmath>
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
        auto* page = new ROrvanePage(static_cast<int>(pages.size()) + 1, &toolMode, 100);
        page->pens = tables.PlotPen;
        page->fonts = tables.PlotFont;
        page->unitPixels = pixels;
        page->unit = unit;
        page->pageWidth = width;
        page->pageHeight = height;
        pages.push_back(page);
        return page;
    }
    void SetPrinterLandscape(bool) override { }
    void SetPageControlVisible(bool) override { }
    void RestoreDefaultCursor() override { }

    PlotTables tables;
    std::vector<ROrvanePage*> pages;
    int toolMode = 0;
};

// The page replayed at zoom 100 on white, at dpi dots per inch; a null image when the page's
// size cannot be made into one.
inline QImage RenderPage(ROrvanePage* page, double dpi)
{
    double pixels = 0;
    if (!UnitPixelsFor(page->unit, dpi, pixels))
        return QImage();
    const double w = std::ceil(page->pageWidth * pixels);
    const double h = std::ceil(page->pageHeight * pixels);
    if (!(w >= 1 && h >= 1 && w <= 32767 && h <= 32767))
        return QImage();
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        PainterCanvas canvas(&image);
        // As the page view replays: texts go on the page without a box behind them.
        canvas.SetBrushStyle(TBrushStyle::Clear);
        page->DrawCanvas(&canvas, 0, 0, 0, dpi, 100);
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
