/*
 * Writes one data file in the chosen layout, then one document per curve count that names that
 * file and selects its first time points. WriteManyCurves picks the writer by layout and writes
 * the data once; every document then shares it. Files go through Open and Close, which report
 * failures on stderr. Time values go through Number in both the data and the selections, so each
 * selected t matches a stored one.
 */
#include "ManyCurves.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace korva::bench {
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The returned handle closes itself with fclose when destroyed; on failure it is null and a
// message is already printed.
File Open(const QString& path)
{
    File file(std::fopen(QFile::encodeName(path).constData(), "wb"), std::fclose);
    if (!file)
        std::fprintf(stderr, "cannot write %s\n", QFile::encodeName(path).constData());
    return file;
}

bool Close(File file, const QString& path)
{
    // Flushing first makes buffered write errors show up here; the handle itself is closed by its
    // deleter when the parameter goes out of scope.
    if (std::fflush(file.get()) == 0 && !std::ferror(file.get()))
        return true;
    std::fprintf(stderr, "cannot write %s\n", QFile::encodeName(path).constData());
    return false;
}

// Numbers are written the same way in the data file and in the selections, so that a selected
// t reads back as the stored one.
void Number(std::FILE* file, double v, char after) { std::fprintf(file, "%.9g%c", v, after); }

// Time points are 0.25 apart, e.g. k = 4 gives t = 1.0.
double TimeAt(int k) { return k * 0.25; }

// The wave at x of time point k, and a second variable beside it.
double Wave(int k, double x)
{
    const double frequency = 1.0 + 0.002 * k;
    const double damping = std::exp(-0.001 * k);
    return damping * std::sin(frequency * x) + 0.05 * std::cos(37.0 * x);
}
// Uses the same damping and frequency as Wave's first term, with cosine in place of sine.
double Slope(int k, double x) { return std::exp(-0.001 * k) * std::cos((1.0 + 0.002 * k) * x); }

bool WriteSharedGridData(const QString& path, const ManyCurvesShape& shape)
{
    File file = Open(path);
    if (!file)
        return false;
    std::FILE* f = file.get();
    constexpr int kPerLine = 10;
    // Spreads the points evenly over 0..10, e.g. 5000 points put j = 4999 at 10; the max keeps a
    // single point at x = 0 rather than dividing by zero.
    auto xAt = [&](int j) { return 10.0 * j / std::max(shape.points - 1, 1); };
    // The count comes first because the script reads it as n1 and then reads that many x values.
    std::fprintf(f, "%d\n", shape.points);
    for (int j = 0; j < shape.points; ++j)
        Number(f, xAt(j), (j + 1) % kPerLine == 0 || j + 1 == shape.points ? '\n' : ' ');
    for (int k = 0; k < shape.times; ++k) {
        Number(f, TimeAt(k), '\n');
        for (int j = 0; j < shape.points; ++j)
            std::fprintf(f, "%.6f%c", Wave(k, xAt(j)), (j + 1) % kPerLine == 0 || j + 1 == shape.points ? '\n' : ' ');
    }
    return Close(std::move(file), path);
}

bool WriteGridPerTimeData(const QString& path, const ManyCurvesShape& shape)
{
    File file = Open(path);
    if (!file)
        return false;
    std::FILE* f = file.get();
    for (int k = 0; k < shape.times; ++k) {
        // The script skips "STEP", the number and "TIME", then reads t; the next "STEP" ends the
        // previous block's inner repeat.
        std::fprintf(f, "STEP %d TIME ", k + 1);
        Number(f, TimeAt(k), '\n');
        // The solver's nodes drift a little from step to step.
        const double shift = 0.001 * k;
        for (int j = 0; j < shape.points; ++j) {
            // The shift gives every step its own x values, e.g. step k = 2 lies 0.002 to the
            // right.
            const double x = 10.0 * j / std::max(shape.points - 1, 1) + shift;
            std::fprintf(f, "%.9g %.6f %.6f\n", x, Wave(k, x), Slope(k, x));
        }
    }
    return Close(std::move(file), path);
}

const char* const kSharedGridScript[] = {
    "$1D",
    "n1",
    "repeat(grid1(x)){x}:count(n1)",
    "repeat(grid(t)){",
    "  t",
    "  repeat(grid1){v1}",
    "  }:end=eof",
};
const char* const kGridPerTimeScript[] = {
    "$1D",
    "repeat(grid(t)){",
    "  skip, skip, skip, t",
    "  repeat(grid1(x)){x, v1, v2}:next=('STEP')",
    "  }:end=eof",
};

bool WriteDocument(const QString& path, ManyCurvesLayout layout, int curves)
{
    File file = Open(path);
    if (!file)
        return false;
    std::FILE* f = file.get();
    auto line = [f](const char* text) { std::fprintf(f, "%s\r\n", text); };
    const bool shared = layout == ManyCurvesLayout::SharedGrid;
    // UTF-8 byte order mark, then every line ends in CR LF.
    std::fputs("\xEF\xBB\xBF", f);
    line("$KORVA,01000500");
    line(shared ? "$DATAFILE,./curves.txt" : "$DATAFILE,./steps.txt");
    line("$DATAFILEENCODING,0");
    line("$IMPORTFORMAT");
    if (shared) {
        for (const char* text : kSharedGridScript)
            line(text);
    } else {
        for (const char* text : kGridPerTimeScript)
            line(text);
    }
    line("$END");
    line("$SCALARNAME");
    line("Amplitude");
    if (!shared)
        line("Slope");
    line("$END");
    line("$SCALARINFO,0");
    line("$FRAMESETTING,1");
    std::fprintf(f, "0,\"%d curves over x\",1\r\n", curves);
    line("1,\"Position x\",0,1,3,0,0.2,0.1,5,0,1,0,0,-1E35,1E35,1");
    // The variable over x, one selection per time point fixing t, each in its own colour.
    std::fprintf(f, "0,0,1,0,-1,1,0,0.5,1,Amplitude,0,1,3,0,0.2,0.1,5,0,1,0,%d\r\n", curves);
    for (int k = 0; k < curves; ++k) {
        // Colours cycle through ten, e.g. curve 12 gets colour 2.
        std::fprintf(f, "%d,-999,-999,1,0,0.5,0,-1,-1,-1,", k % 10);
        Number(f, TimeAt(k), ',');
        std::fputs("-1,-1,[undef]\r\n", f);
    }
    return Close(std::move(file), path);
}

const char* BaseName(ManyCurvesLayout layout) { return layout == ManyCurvesLayout::SharedGrid ? "curves" : "steps"; }

} // namespace

QString ManyCurvesDataPath(const QString& dir, ManyCurvesLayout layout)
{
    // E.g. dir "/tmp" with SharedGrid gives "/tmp/curves.txt".
    return dir + QStringLiteral("/%1.txt").arg(QLatin1String(BaseName(layout)));
}

QString ManyCurvesDocumentPath(const QString& dir, int curves, ManyCurvesLayout layout)
{
    // E.g. 100 curves with GridPerTime gives "/tmp/steps-100.Korva".
    return dir + QStringLiteral("/%1-%2.Korva").arg(QLatin1String(BaseName(layout))).arg(curves);
}

bool WriteManyCurves(const QString& dir, const ManyCurvesShape& shape, const std::vector<int>& curveCounts)
{
    const QString data = ManyCurvesDataPath(dir, shape.layout);
    if (!(shape.layout == ManyCurvesLayout::SharedGrid ? WriteSharedGridData(data, shape)
                                                       : WriteGridPerTimeData(data, shape)))
        return false;
    for (int curves : curveCounts) {
        // The file name keeps the requested count while the selections are capped, e.g. 1000
        // curves over 800 times writes "curves-1000.Korva" with 800 selections.
        if (!WriteDocument(ManyCurvesDocumentPath(dir, curves, shape.layout), shape.layout,
                std::min(curves, shape.times)))
            return false;
    }
    return true;
}

} // namespace korva::bench
