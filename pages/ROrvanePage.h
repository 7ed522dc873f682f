#pragma once
// One drawing page: its display list, the flag that says the list is finished, the pen and font
// tables it draws with, and the entries of its replays onto a canvas or into PostScript (each
// replay keeps its own state). The page owns its view (tab, scroll bars, zoom, pan, selection),
// which the main window's side makes and which keeps what the user does on it.
#include "pages/DisplayList.h"
#include "platform/Canvas.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdio>
#include <vector>

namespace korva {

// One pen of the pen table: width in points, colour 0x00BBGGRR.
struct SPenEntry {
    double width = 0.5;
    int color = 0;
};

// One font of the font table.
struct SFontEntry {
    bool italic = false;
    int weight = 400;
    QString faceName; // screen font, at most 31 characters
    QString psFont; // PostScript font name
};

// Number of entries of the pen and font tables.
inline constexpr int kPlotTableSize = 10;

// Page-to-pixel transform of one replay.
struct ROrvaneCoord {
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
    double zoom = 100;
    double unitPixels = 96.0 / 25.4;
    double factor = 1;
    double originX = 0;
    double originY = 0;

    int PX(double x) const;
    int PY(double y) const;
};

struct SPoint {
    double x = 0;
    double y = 0;
};

struct SPath {
    int flag = 0;
    std::vector<SPoint> points;
};

// Fill-path buffer of one replay: rings of fill points, the last ring the current one.
struct TRegionBuffer {
    int count = 0;
    std::vector<SPath> paths {1};

    void AddPoint(double x, double y)
    {
        paths.back().points.push_back(SPoint {x, y});
        ++count;
    }
    // Closes the current ring on its first point (an empty ring gets none) and starts a new one.
    void CloseRing(int flag)
    {
        SPath& ring = paths.back();
        if (!ring.points.empty()) {
            ring.points.push_back(ring.points.front());
            ++count;
        }
        ring.flag = flag;
        paths.emplace_back();
    }
};

// Conversion to int cutting towards zero, saturated to +-2^30 (NaN gives 0), so that values
// from a broken display list cannot overflow the pixel arithmetic.
inline int TruncSaturated(double v)
{
    constexpr double limit = 1073741824.0;
    if (!(v == v))
        return 0;
    if (v >= limit)
        return static_cast<int>(limit);
    if (v <= -limit)
        return -static_cast<int>(limit);
    return static_cast<int>(v);
}

// Pixels per page unit at the given resolution; false for a unit the display list cannot hold
// ("MM", "CM", "IN", "FT", "M", any letter case).
bool UnitPixelsFor(const QString& unit, double dpi, double& pixels);

class ROrvanePage {
public:
    explicit ROrvanePage(int index);
    // Frees the display list and the page's view (its tab with every control on it).
    ~ROrvanePage() { delete view.data(); }
    ROrvanePage(const ROrvanePage&) = delete;
    ROrvanePage& operator=(const ROrvanePage&) = delete;

    // Replays the whole display list (TCanvasReplay); 0 when the end record was reached, 1 when
    // no further record could be read. Targets replay through ReplayPage, which sets the canvas up.
    int DrawCanvas(TCanvas* canvas, int reserved, int scrollX, int scrollY, double dpi, double zoom);
    // Appends the PostScript text of the page to the file (TPostScriptReplay); 0 after the end
    // record, 1 when no further record could be read.
    int PSDraw(int reserved, FILE* file, int pageNumber);

    void ClearRegion(TRegionBuffer* buffer) const;
    void getBezierControlPoint(
        double cx, double cy, double r0, double r1, double a, double da, double* xs, double* ys) const;
    double AngleDiff(double a, double b, double direction) const;

    // The complete flag is set by the writer after the end record (release) and read by every
    // replay (acquire), so a reader that sees it sees the whole list.
    bool IsComplete() const { return complete.load(std::memory_order_acquire); }
    void MarkComplete() { complete.store(true, std::memory_order_release); }

    int index;
    const SPenEntry* pens = nullptr; // the main window's pen table, kPlotTableSize entries
    const SFontEntry* fonts = nullptr; // the main window's font table, kPlotTableSize entries
    double unitPixels = 96.0 / 25.4;
    QString unit;
    std::atomic<bool> complete {false};
    double pageWidth = 0;
    double pageHeight = 0;
    TDisplayList stream;
    // The page's tab in the main window, made and used on the user-interface thread only.
    QPointer<QObject> view;
};

} // namespace korva
