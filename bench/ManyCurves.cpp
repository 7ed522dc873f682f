#include "ManyCurves.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace korva::bench {
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File Open(const QString& path)
{
    File file(std::fopen(QFile::encodeName(path).constData(), "wb"), std::fclose);
    if (!file)
        std::fprintf(stderr, "cannot write %s\n", QFile::encodeName(path).constData());
    return file;
}

bool Close(File file, const QString& path)
{
    if (std::fflush(file.get()) == 0 && !std::ferror(file.get()))
        return true;
    std::fprintf(stderr, "cannot write %s\n", QFile::encodeName(path).constData());
    return false;
}

// Numbers are written the same way in the data file and in the selections, so that a selected
// t reads back as the stored one.
void Number(std::FILE* file, double v, char after) { std::fprintf(file, "%.9g%c", v, after); }

double TimeAt(int k) { return k * 0.25; }

bool WriteData(const QString& path, const ManyCurvesShape& shape)
{
    File file = Open(path);
    if (!file)
        return false;
    std::FILE* f = file.get();
    constexpr int kPerLine = 10;
    auto xAt = [&](int j) { return 10.0 * j / std::max(shape.points - 1, 1); };
    std::fprintf(f, "%d\n", shape.points);
    for (int j = 0; j < shape.points; ++j)
        Number(f, xAt(j), (j + 1) % kPerLine == 0 || j + 1 == shape.points ? '\n' : ' ');
    for (int k = 0; k < shape.times; ++k) {
        Number(f, TimeAt(k), '\n');
        const double frequency = 1.0 + 0.002 * k;
        const double damping = std::exp(-0.001 * k);
        for (int j = 0; j < shape.points; ++j) {
            const double v = damping * std::sin(frequency * xAt(j)) + 0.05 * std::cos(37.0 * xAt(j));
            std::fprintf(f, "%.6f%c", v, (j + 1) % kPerLine == 0 || j + 1 == shape.points ? '\n' : ' ');
        }
    }
    return Close(std::move(file), path);
}

bool WriteDocument(const QString& path, int curves)
{
    File file = Open(path);
    if (!file)
        return false;
    std::FILE* f = file.get();
    auto line = [f](const char* text) { std::fprintf(f, "%s\r\n", text); };
    std::fputs("\xEF\xBB\xBF", f);
    line("$KORVA,01000500");
    line("$DATAFILE,./curves.txt");
    line("$DATAFILEENCODING,0");
    line("$IMPORTFORMAT");
    line("$1D");
    line("n1");
    line("repeat(grid1(x)){x}:count(n1)");
    line("repeat(grid(t)){");
    line("  t");
    line("  repeat(grid1){v1}");
    line("  }:end=eof");
    line("$END");
    line("$SCALARNAME");
    line("Amplitude");
    line("$END");
    line("$SCALARINFO,0");
    line("$FRAMESETTING,1");
    std::fprintf(f, "0,\"%d curves over x\",1\r\n", curves);
    line("1,\"Position x\",0,1,3,0,0.2,0.1,5,0,1,0,0,-1E35,1E35,1");
    // The variable over x, one selection per time point fixing t, each in its own colour.
    std::fprintf(f, "0,0,1,0,-1,1,0,0.5,1,Amplitude,0,1,3,0,0.2,0.1,5,0,1,0,%d\r\n", curves);
    for (int k = 0; k < curves; ++k) {
        std::fprintf(f, "%d,-999,-999,1,0,0.5,0,-1,-1,-1,", k % 10);
        Number(f, TimeAt(k), ',');
        std::fputs("-1,-1,[undef]\r\n", f);
    }
    return Close(std::move(file), path);
}

} // namespace

QString ManyCurvesDataPath(const QString& dir) { return dir + QStringLiteral("/curves.txt"); }

QString ManyCurvesDocumentPath(const QString& dir, int curves)
{
    return dir + QStringLiteral("/curves-%1.Korva").arg(curves);
}

bool WriteManyCurves(const QString& dir, const ManyCurvesShape& shape, const std::vector<int>& curveCounts)
{
    if (!WriteData(ManyCurvesDataPath(dir), shape))
        return false;
    for (int curves : curveCounts) {
        if (!WriteDocument(ManyCurvesDocumentPath(dir, curves), std::min(curves, shape.times)))
            return false;
    }
    return true;
}

} // namespace korva::bench
