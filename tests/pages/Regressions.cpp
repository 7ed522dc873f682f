// Inputs that went wrong in use or under fuzzing: labels found right to left and a huge title.
#include "PagesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korva;
using korva::test::Decode;
using korva::test::Replay;
using korva::test::TestHost;

// Labels along curves and contour lines running right to left (past a quarter turn) were drawn upside down.
TEST(Regression, CentredLabelsAtAnglesPastAQuarterTurn)
{
    TestHost host;
    const double h = 2;
    const struct {
        double angle;
        double recorded;
        double dx, dy; // anchor moved by
    } cases[] = {
        {0, 0, 0, 0},
        {45, 45, 0, 0},
        {90, 90, 0, 0},
        {-90, -90, 0, 0},
        {270, 270, 0, 0},
        {180, 0, 0, -h},
        {-180, 0, 0, -h},
        {135, -45, -h * std::sin(135 * M_PI / 180), h * std::cos(135 * M_PI / 180)},
        {-120, 60, -h * std::sin(-120 * M_PI / 180), h * std::cos(-120 * M_PI / 180)},
        {500, -40, -h * std::sin(140 * M_PI / 180), h * std::cos(140 * M_PI / 180)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        mdsymbEx(page, 100, 50, h, "0.5", c.angle, 3);
        const auto records = Decode(page->stream);
        ASSERT_EQ(records.back().code, kRecTextCentre);
        const std::vector<double>& v = records.back().values;
        EXPECT_NEAR(v[0], 100 + c.dx, 1e-9);
        EXPECT_NEAR(v[1], 50 + c.dy, 1e-9);
        EXPECT_EQ(v[2], h);
        EXPECT_NEAR(v[3], c.recorded, 1e-9);
    }
}

// A 20 MB frame title took over 35 s of text shaping every time its page was drawn.
TEST(Regression, TwentyMegabyteFrameTitle)
{
    TestHost host;
    const struct {
        QString text;
        QString drawn;
    } cases[] = {
        {QString(4096, u'a'), QString(4096, u'a')},
        {QString(5'000'000, u'b'), QString(4096, u'b')},
        // The cut never splits a surrogate pair.
        {QString(4095, u'c') + QString::fromUtf16(u"\U0001F600") + "d", QString(4095, u'c')},
    };
    for (const auto& c : cases) {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        const size_t before = page->stream.Size();
        symbolEx(page, 10, 10, 5, c.text, 0, static_cast<int>(c.text.size()));
        EXPECT_EQ(page->stream.Size() - before, 42u + 2u * static_cast<size_t>(c.text.size())) << "kept whole";
        plexitEx(page);
        const QStringList calls = Replay(page, {TCanvasOp::TextOut});
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0], "TextOut 10 195 " + c.drawn);
    }
}
