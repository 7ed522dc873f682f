// The bundled examples are the first pages a user sees: each shows what its title says, and the
// manual's pictures of them are what korva-render draws of them.
#include "manual/ManualSource.h"
#include "plots/GraphPages.h"
#include "plots/GraphTestSupport.h"
#include "plots/LoaderPageStore.h"
#include "support/ImportedExample.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace korva;
using namespace korva::test;

namespace {

// The example's page of one frame, built as a page worker builds it.
struct ExamplePage {
    ExamplePage(const char* document, int frame)
        : example(document)
        , store(*example.store)
    {
        context.DataLoader = &store;
        context.FrameSetting = example.document.FrameSetting;
        context.ScalarName = example.document.ScalarName;
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        const int kind = context.FrameSetting[frame].plotType;
        EXPECT_EQ(kind == 0 ? CreateNormalGraph(context, frame, page) : CreateParametricPlot(context, frame, page), 0);
        items = std::make_unique<PageItems>(Decode(page->stream));
    }
    TestHost host;
    ImportedExample example;
    TLoaderPageStore store;
    TPageBuildContext context;
    std::unique_ptr<PageItems> items;
};

// normal.Korva names each of its curves after its variable and its time, so that the legend and
// the names under the axes tell the curves apart, and draws the grid lines of one axis only.
TEST(BundledExamples, NormalPageNamesItsCurvesApartAndDrawsOneSetOfGridLines)
{
    ExamplePage normal("normal.Korva", 0);
    const SGraphSetting& graph = normal.context.FrameSetting[0].graph;
    std::set<QString> names;
    int curves = 0;
    for (const SVaxisScalar& u : graph.verticals) {
        const QString variable = GetScalarName(normal.context, u.variable);
        for (int s = 0; s < u.selectionCount; ++s) {
            const QString name = u.selections[s].format.label;
            ++curves;
            names.insert(name);
            EXPECT_TRUE(name.startsWith(variable + u' '))
                << name.toStdString() << " does not name " << variable.toStdString();
            // Under the axes, and in the legend or above the curve.
            EXPECT_EQ(normal.items->TextsOf(name).size(), 2u) << name.toStdString();
        }
    }
    EXPECT_EQ(curves, 6);
    EXPECT_EQ(names.size(), size_t(curves)) << "two curves of one name";

    // Grid lines across the frame, from 80 to 220 wide and 50 to 180 high: the horizontal ones
    // stand at equal steps, as the ticks of one axis do.
    std::vector<double> rows;
    int columns = 0;
    for (const std::vector<double>& dash : normal.items->dashes) {
        if (std::fabs(dash[1] - dash[3]) < 1e-9 && std::fabs(dash[0] - 80) < 1e-6 && std::fabs(dash[2] - 220) < 1e-6)
            rows.push_back(dash[1]);
        else if (std::fabs(dash[0] - dash[2]) < 1e-9)
            ++columns;
    }
    std::sort(rows.begin(), rows.end());
    ASSERT_GE(rows.size(), 3u);
    EXPECT_GT(columns, 0);
    for (size_t i = 2; i < rows.size(); ++i)
        EXPECT_NEAR(rows[i] - rows[i - 1], rows[1] - rows[0], 1e-6)
            << "grid lines at " << rows[i - 1] << " and " << rows[i];
}

// The parametric example's "first quarter", y = sin 2t against x = cos t for t from 0 to pi/2,
// runs from (1, 0) to the origin: its range takes in the data's last t of the quarter, 1.5708.
TEST(BundledExamples, ParametricFirstQuarterReachesTheOrigin)
{
    ExamplePage quarter("parametric.Korva", 1);
    EXPECT_EQ(quarter.context.FrameSetting[1].title, "Parametric plot: first quarter");
    // The frame spans 80 to 220 and 50 to 180, both axes from 0: the origin is its lower left corner,
    // (1, 0) its lower right one.
    // A piece of the curve is drawn slanting; the frame, the ticks and the grid lines are not.
    auto reaches = [&](double x, double y) {
        return std::any_of(quarter.items->lines.begin(), quarter.items->lines.end(), [&](const PageLine& l) {
            const bool slanting = std::fabs(l.xb - l.xa) > 1e-6 && std::fabs(l.yb - l.ya) > 1e-6;
            return slanting && (std::hypot(l.xa - x, l.ya - y) < 0.05 || std::hypot(l.xb - x, l.yb - y) < 0.05);
        });
    };
    EXPECT_TRUE(reaches(220, 50)) << "the curve does not begin at (1, 0)";
    EXPECT_TRUE(reaches(80, 50)) << "the curve does not reach the origin";
}

// The manual's pictures of the examples' pages, each as korva-render draws it: the whole page or
// a part of it at a resolution.
TEST(BundledExamples, TheManualsPicturesAreTheRenderedPages)
{
    struct Picture {
        const char* file;
        const char* document;
        int dpi;
        QRect part; // empty: the whole page
    };
    const Picture pictures[] = {
        {"normal-page.png", "normal.Korva", 120, {}},
        {"axis-names.png", "normal.Korva", 130, QRect(156, 624, 390, 416)},
        {"contour-page.png", "contour-grid.Korva", 60, {}},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.file);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QString errors;
        ASSERT_EQ(RunKorvaTool(QStringLiteral("korva-render"),
                      {QStringLiteral("--dpi"), QString::number(p.dpi),
                          QStringLiteral(KORVA_SOURCE_DIR "/examples/") + QString::fromLatin1(p.document), dir.path()},
                      errors),
            0)
            << errors.toStdString();
        QImage page(dir.filePath("page-1.png"));
        ASSERT_FALSE(page.isNull());
        if (!p.part.isEmpty())
            page = page.copy(p.part);
        const QImage picture(QStringLiteral(KORVA_SOURCE_DIR "/doc/manual/images/") + QString::fromLatin1(p.file));
        EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), page.convertToFormat(QImage::Format_RGB32))
            << "korva-render draws the page otherwise now: make the picture again";
    }
}

} // namespace
