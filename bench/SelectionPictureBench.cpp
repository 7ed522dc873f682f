// The selection editor's picture on large grids: opening, painting the visible part at 100%
// and 1000%, answering a click, and "Select" of many picks, for 1e4 and 1e5 elements and a
// 300 x 300 coupled grid. Prints one line per case and the peak memory after 1000%.
//
//   korva_bench_selection_picture            (runs offscreen)
#include "dialogs/ui/TForm4.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/UiServices.h"
#include "platform/ui/KorvaApplication.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using namespace korva;

namespace {

// Milliseconds since `since`. Each timing below takes `start` just before the measured call and
// reads this right after it.
double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Peak resident memory in KiB, taken from the VmHWM line of /proc/self/status. It returns -1 when
// the file does not open or has no such line.
long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // strtol skips the blanks after the six-character "VmHWM:" prefix and stops at the " kB" that
    // follows the number.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// A square of m x m points cut into triangles (elements) or left as a coupled grid, with a t
// grid of two values; one variable.
std::unique_ptr<RKorvaDataLoader> MakeStore(const QString& folder, int m, bool elements)
{
    // The point count comes first, then one "i j" line per point with j in the outer loop. Point
    // number j*m+i+1 (counted from 1) therefore lies at (i, j).
    QByteArray data = QByteArray::number(m * m) + "\n";
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i)
            data += QByteArray::number(i) + " " + QByteArray::number(j) + "\n";
    // Each of the (m-1)^2 squares is cut into two triangles. For m = 72 that gives 2*71*71 = 10082
    // elements; for m = 225 it gives 100352, which matches the "1e4" and "1e5" case names.
    const int cells = 2 * (m - 1) * (m - 1);
    if (elements) {
        data += QByteArray::number(cells) + "\n";
        for (int j = 0; j + 1 < m; ++j)
            for (int i = 0; i + 1 < m; ++i) {
                // a is the square's lower-left point, b its right neighbour, c the point above a
                // and d the point above b. The triangles a-b-d and a-d-c share the diagonal a-d.
                // For example, m = 3, i = 0, j = 0 gives a=1, b=2, c=4, d=5.
                const int a = j * m + i + 1, b = a + 1, c = a + m, d = c + 1;
                data += QByteArray::number(a) + " " + QByteArray::number(b) + " " + QByteArray::number(d) + "\n";
                data += QByteArray::number(a) + " " + QByteArray::number(d) + " " + QByteArray::number(c) + "\n";
            }
    }
    // There is one value per element, or one per grid point for the coupled grid. The first value
    // of each time step shares its line with t, and every value is 1.
    const int values = elements ? cells : m * m;
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < values; ++k)
            data += (k == 0 ? QByteArray::number(t) + " " : QByteArray()) + "1\n";
    // The name carries m and the elements flag (0 or 1), so the three runs in one folder write
    // separate files.
    const QString path = folder + QStringLiteral("/data%1%2.txt").arg(m).arg(elements);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    file.close();
    const QString script = elements
        ? QStringLiteral("$2D\nn1\nrepeat(grid1(x,y)){x,y}:count(n1)\nn2\nrepeat(element){\n  polygon(grid1):count(3)\n"
                         "  }:count(n2)\nrepeat(grid(t)){\n  t\n  repeat(element){\n    repeat(variable){v}:end=feed\n"
                         "    }\n  }:end=eof")
        : QStringLiteral("$2D\nn1\nrepeat(grid1(x,y)){x,y}:count(n1)\nrepeat(grid(t)){\n  t\n  repeat(grid1){\n"
                         "    repeat(variable){v}:end=feed\n    }\n  }:end=eof");
    auto store = std::make_unique<RKorvaDataLoader>(script.split(u'\n'), 5, 10000000, nullptr);
    // Any nonzero status from assembling the script or loading the file prints the loader's
    // message and ends the whole program with status 1.
    if (store->AssembleCode() != 0 || store->LoadData(path) != 0) {
        QString message;
        store->GetLoaderErrorMsg(message);
        std::fprintf(stderr, "import failed: %s\n", qPrintable(message));
        std::exit(1);
    }
    return store;
}

// Messages go to stderr; the picture's paths ask no question.
class SilentUi final : public WindowlessUiServices {
public:
    void Note(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
};

// Paints what the scroll box shows: its client area over the middle of the picture.
double PaintVisible(TForm4& form)
{
    // The visible rectangle is the viewport's size centred on the paint box, as if the view were
    // scrolled to the middle.
    const QSize client = form.ScrollBox1->viewport()->size();
    const QRect visible(
        QPoint((form.PaintBox1->width() - client.width()) / 2, (form.PaintBox1->height() - client.height()) / 2),
        client);
    // The image is allocated before the clock starts, so its cost is not counted.
    QImage image(form.PaintBox1->size().boundedTo(QSize(4096, 4096)), QImage::Format_RGB32);
    const auto start = std::chrono::steady_clock::now();
    QPainter painter(&image);
    // The translation puts the visible rectangle's top-left corner at the image origin, and the
    // clip limits painting to that rectangle.
    painter.translate(-visible.topLeft() + QPoint(0, 0));
    painter.setClipRect(visible);
    form.PaintBox1Paint(painter, visible);
    return Ms(start);
}

void Run(const char* name, const QString& folder, int m, bool elements)
{
    auto store = MakeStore(folder, m, elements);
    DynamicArray<RFrameSetting> working(1);
    working[0].graph.horizontalParameter = 0;
    working[0].graph.verticals.SetLength(1);
    working[0].graph.verticals[0].variable = 0;

    // The open time covers both constructing the form and FormShow.
    auto start = std::chrono::steady_clock::now();
    TForm4 form(nullptr, store.get(), working, 0, 0);
    form.HorizontalBit = 1;
    // A form that fails to open skips only this case; the later cases still run.
    if (!form.FormShow()) {
        std::fprintf(stderr, "%s: the editor did not open\n", name);
        return;
    }
    const double open = Ms(start);
    const int candidates = elements ? form.ElementCount : form.ValueCount1;

    const double paint100 = PaintVisible(form);
    const RCoord& c = *form.Coord;
    start = std::chrono::steady_clock::now();
    const int clicks = 1000;
    for (int k = 0; k < clicks; ++k) {
        // Clicks are spread over a 1000-step lattice across the data range, offset by 0.3 and 0.2
        // so they fall off the grid points. For example, k = 1 and m = 72 give x = 0.919*71 + 0.3
        // = 65.549.
        const double x = (k * 7919 % 1000) / 1000.0 * (m - 1) + 0.3;
        const double y = (k * 104729 % 1000) / 1000.0 * (m - 1) + 0.2;
        // Data coordinates are turned into pixels through the form's Coord before each mouse-up.
        form.PaintBox1MouseUp(c.calcPX(x), c.calcPY(y));
    }
    const double click = Ms(start) / clicks;

    // Index 6 is the setting this line reports as zoom 1000%; ComboBox4Click applies it and is
    // timed as the zoom.
    form.ComboBox4->setCurrentIndex(6);
    start = std::chrono::steady_clock::now();
    form.ComboBox4Click();
    const double zoom = Ms(start);
    const double paint1000 = PaintVisible(form);
    // Peak memory is read right after the high-zoom paint.
    const long peak = PeakKiB();

    // "Select" of 10,000 picks (the clicks above are picked too).
    for (int k = 0; k < candidates && form.Picked.size() < 10000; k += 3)
        if (form.PointState[static_cast<size_t>(k)] == 0) {
            // Every third candidate still in state 0 is marked and added, until 10000 picks or the
            // candidates run out; picks left by the clicks count toward the 10000. With 10082
            // elements, k = 0, 3, …, 10080 adds at most 3361.
            form.PointState[static_cast<size_t>(k)] = 1;
            form.Picked.push_back(k);
        }
    const size_t picks = form.Picked.size();
    start = std::chrono::steady_clock::now();
    form.SpeedButton3Click();
    const double select = Ms(start);

    // peak / 1024 is integer division, so a missing reading of -1 prints as 0 MiB.
    std::printf("%-22s candidates %7d  open %8.1f ms  paint 100%% %7.1f ms  click %7.3f ms  zoom 1000%% %7.1f ms  "
                "paint 1000%% %7.1f ms  select %zu %7.1f ms  peak %ld MiB\n",
        name, candidates, open, paint100, click, zoom, paint1000, picks, select, peak / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 leaves an already set QT_QPA_PLATFORM as it is.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    KorvaApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    SilentUi ui;
    // The folder and its data files are removed when main returns.
    QTemporaryDir folder;
    Run("elements 1e4", folder.path(), 72, true);
    Run("elements 1e5", folder.path(), 225, true);
    // The coupled grid has 90000 points and no element list.
    Run("coupled grid 300x300", folder.path(), 300, false);
    return 0;
}
