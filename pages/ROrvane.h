#pragma once
// The drawing-page library: plotter-style recording calls that append records to a page's
// display list, the default pen and font tables, and the library's link to the main window.
#include "pages/ROrvanePage.h"

#include <QString>

#include <vector>

namespace korva {

// The pen and font tables the pages draw with; the main window owns one.
struct PlotTables {
    SPenEntry PlotPen[kPlotTableSize];
    SFontEntry PlotFont[kPlotTableSize];
};

// What the library needs of the main window. The main window implements it; tests plug in a
// plain page list.
class TOrvaneHost {
public:
    virtual ~TOrvaneHost() = default;
    virtual PlotTables& Tables() = 0;
    // The page list; it owns its pages (null entries allowed), unless the host keeps them
    // elsewhere and overrides DeletePagesFrom.
    virtual std::vector<ROrvanePage*>& Pages() = 0;
    // Destroys the pages from index `first` on, with their tabs, and shortens the page list.
    virtual void DeletePagesFrom(int first);
    // Makes a page of the size and unit, appends it to the page list with its tab, gives it the
    // pen and font tables; null for a unit it does not recognise.
    virtual ROrvanePage* NewPage(double width, double height, const QString& unit) = 0;
    virtual void SetPrinterLandscape(bool landscape) = 0;
    virtual void SetPageControlVisible(bool visible) = 0;
    // Called on a worker thread when a page is finished: the implementation hands the cursor
    // change to the user-interface thread.
    virtual void RestoreDefaultCursor() = 0;
};

// The library's pointer to the main window, set by pl_Initialize.
extern TOrvaneHost* OrvaneMainForm;

// Marker figures: up to 20 points each in a unit box; x > 5 marks a pen-up point (stored x + 10).
inline constexpr int mkMaxPTN = 9;
extern const double marker_ptn[mkMaxPTN][20][2];
extern const int marker_iptn[mkMaxPTN];

void pl_Initialize(TOrvaneHost* mainWindow);
void pl_DeleteAllPage();
double pl_TextWidthEx(ROrvanePage* page, const QString& text, int font, double height);

ROrvanePage* plsizeEx(double width, double height, const QString& unit);
void plexitEx(ROrvanePage* page);
void plotEx(ROrvanePage* page, double x, double y, int ipen);
void newpenEx(ROrvanePage* page, int pen);
void plfontEx(ROrvanePage* page, int font);
// n >= 0: the first n characters of text (at most its length); n < 0: marker -n.
void symbolEx(ROrvanePage* page, double x, double y, double height, const QString& text, double angle, int n);
void mdsymbEx(ROrvanePage* page, double x, double y, double height, const QString& text, double angle, int n);
void rtsymbEx(ROrvanePage* page, double x, double y, double height, const QString& text, double angle, int n);
void CenterSymbolEx(ROrvanePage* page, double x, double y, double height, int marker, double angle);
void numberEx(ROrvanePage* page, double x, double y, double height, double value, double angle, int format);
void gentenEx(ROrvanePage* page, double dx, double dy);
void factorEx(ROrvanePage* page, double factor);
void circleEx(ROrvanePage* page, double x, double y, double a0, double a1, double r0, double r1, double d);
void dashEx(ROrvanePage* page, double x1, double y1, double x2, double y2, double dash);
void pladdpEx(ROrvanePage* page, double x, double y);
void plclptEx(ROrvanePage* page, int flag);
void plrgbpEx(ROrvanePage* page, double r, double g, double b, int flag);
void pl_SetRGBEx(ROrvanePage* page, double r, double g, double b);
void pl_SetWidthEx(ROrvanePage* page, double width);

// The text numberEx records for the value and format code.
QString NumberText(double value, int format);

} // namespace korva
