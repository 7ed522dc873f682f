/*
 * Fixtures shared by the graph page tests. FakeStore answers the page builder's store queries from
 * plain vectors of variables and values. Small builders make fixed axes, line formats, verticals
 * and selections. PagesFixture wires a store into a one-frame build context, builds a page, and
 * decodes its stream into lines and texts. CurveLines, ExpectTitle and ExpectMessage then check
 * those decoded items against the frame box and the fixed places of the title and of a message.
 */
#pragma once
// Graph pages built from a small in-memory store: the store, frame and style builders, and the
// checks of title and message pages.
#include "GraphTestSupport.h"
#include "plots/GraphPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korva::test {

// The array is sized before copying, so an empty vector gives a zero-length array.
inline DynamicArray<RParam> ToArray(const std::vector<RParam>& items)
{
    DynamicArray<RParam> a(static_cast<int>(items.size()));
    std::copy(items.begin(), items.end(), a.begin());
    return a;
}

// A store of a few variables whose values sit on explicit t, x, y coordinates.
class FakeStore : public TPageStore {
public:
    // One stored value. Its position in values is the index that RParam entries carry and that
    // GetScalar reads back.
    struct Value {
        int variable;
        double coord[3]; // -1 where the value has no such parameter
        double value;
    };

    // Returns the new variable's id, which is its position in variables, so the ids run 0, 1, 2 in
    // the order of the calls.
    int AddVariable(int parameters, int tGrid, int xGrid, int number)
    {
        SScalarTable info;
        info.number = number;
        info.parameters = parameters;
        info.tGrid = tGrid;
        info.xGrid = xGrid;
        variables.push_back(info);
        return static_cast<int>(variables.size()) - 1;
    }
    void Add(int variable, double t, double x, double y, double value)
    {
        values.push_back({variable, {t, x, y}, value});
    }

    // Ids outside the list return -1 and leave out untouched, while known ids return 0.
    int GetScalarInfo(int variable, SScalarTable* out) const override
    {
        if (variable < 0 || variable >= static_cast<int>(variables.size()))
            return -1;
        *out = variables[static_cast<size_t>(variable)];
        return 0;
    }
    // Without a selection, mode serves as a coordinate index and only that coordinate is filled.
    // With a selection, mode is a bit mask of coordinates that must lie within 1e-12 of the
    // selection's, and a value whose masked coordinate is -1 is dropped. For example, mode 1 with
    // t = 1 keeps every value whose t lies within 1e-12 of 1.
    int CollectSelectionScalar(
        int variable, int mode, const RParam* selection, DynamicArray<RParam>& out) const override
    {
        std::vector<RParam> found;
        for (size_t i = 0; i < values.size(); ++i) {
            const Value& v = values[i];
            if (v.variable != variable)
                continue;
            RParam q;
            // The index ties each entry back to values, so GetScalar(q.index) returns this value.
            q.index = static_cast<int>(i);
            if (!selection) {
                q.value[mode] = v.coord[mode];
            } else {
                bool match = true;
                for (int k = 0; k < 3; ++k)
                    if ((mode & (1 << k)) != 0
                        && (v.coord[k] < 0 || std::fabs(v.coord[k] - selection->value[k]) > 1e-12))
                        match = false;
                if (!match)
                    continue;
                for (int k = 0; k < 3; ++k)
                    q.value[k] = v.coord[k];
            }
            found.push_back(q);
        }
        out = ToArray(found);
        return 0;
    }
    // Matches on x and y within 1e-12 at any t, giving the values of one element over time. The
    // selection is dereferenced, so it must not be null.
    int CollectSelectionScalarOnElement(int variable, const RParam* selection, DynamicArray<RParam>& out) const override
    {
        std::vector<RParam> found;
        for (size_t i = 0; i < values.size(); ++i) {
            const Value& v = values[i];
            if (v.variable == variable && std::fabs(v.coord[1] - selection->value[1]) <= 1e-12
                && std::fabs(v.coord[2] - selection->value[2]) <= 1e-12) {
                RParam q;
                q.value[0] = v.coord[0];
                q.value[1] = v.coord[1];
                q.value[2] = v.coord[2];
                q.index = static_cast<int>(i);
                found.push_back(q);
            }
        }
        out = ToArray(found);
        return 0;
    }
    // No range check is made, so the index must come from an entry that one of the collect calls
    // produced.
    double GetScalar(int index) const override { return values[static_cast<size_t>(index)].value; }

    std::vector<SScalarTable> variables;
    std::vector<Value> values;
};

inline constexpr double kTol = 1e-9;
// Axis 0..10: x maps to 80 + 14 x, y to 50 + 13 y.
inline const RScaleData kTen {0, 2, 1, 5, 0};

// autoScale 0 makes the page use the given scale. Every test axis defaults to kTen, which sets the
// frame box that CurveLines tests against.
inline SAxisSetting FixedAxis(const RScaleData& scale = kTen)
{
    SAxisSetting a;
    a.autoScale = 0;
    a.flags = 0;
    a.scale = scale;
    return a;
}

// markerInterval is always 1, so a marker, when one is set, appears at each point.
inline SLineFormat Format(int color, int lineStyle, int marker, int labelMode, const QString& label = QString())
{
    SLineFormat f;
    f.color = color;
    f.lineStyle = lineStyle;
    f.marker = marker;
    f.markerInterval = 1;
    f.labelMode = labelMode;
    f.label = label;
    return f;
}

// Each vertical gets its own fixed kTen axis, whether or not it owns one on the page.
inline SVaxisScalar Vertical(int variable, int axisOwner, const SLineFormat& format = Format(1, 0, -1, 0))
{
    SVaxisScalar u;
    u.variable = variable;
    u.axisOwner = axisOwner;
    u.format = format;
    u.axis = FixedAxis();
    return u;
}

inline RSelection Selection(double t, double x, double y, const SLineFormat& format)
{
    RSelection r;
    r.format = format;
    r.param.value[0] = t;
    r.param.value[1] = x;
    r.param.value[2] = y;
    return r;
}

template <typename T> inline DynamicArray<T> Array(std::initializer_list<T> items)
{
    DynamicArray<T> a(static_cast<int>(items.size()));
    int i = 0;
    for (const T& item : items)
        a[i++] = item;
    return a;
}

// Curve pieces: free-pen lines strictly inside the frame.
inline std::vector<PageLine> CurveLines(const PageItems& items)
{
    // The strict bounds drop frame edges and ticks, but also any curve segment touching the edge.
    // A curve starting at the corner (80, 50) therefore loses its first segment.
    std::vector<PageLine> found;
    for (const PageLine& l : items.lines)
        if (l.pen == 0 && l.xa > 80 && l.xa < 220 && l.xb > 80 && l.xb < 220 && l.ya > 50 && l.ya < 180 && l.yb > 50
            && l.yb < 180)
            found.push_back(l);
    return found;
}

inline bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// A one-frame context over the fixture's store. Tests either fill Frame() or point DataLoader at a
// store of their own.
struct PagesFixture : ::testing::Test {
    TestHost host;
    FakeStore store;
    TPageBuildContext context;

    PagesFixture()
    {
        context.DataLoader = &store;
        context.FrameSetting.SetLength(1);
        // The title that ExpectTitle looks for.
        context.FrameSetting[0].title = "Frame title";
    }
    RFrameSetting& Frame() { return context.FrameSetting[0]; }

    // Builds a normal graph on an A4 landscape page in millimetres. It expects a return of 0 and a
    // complete page before decoding.
    PageItems BuildNormal()
    {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        EXPECT_EQ(CreateNormalGraph(context, 0, page), 0);
        EXPECT_TRUE(page->IsComplete());
        return PageItems(Decode(page->stream));
    }
    // The return code differs by case: tests pass 1 where the page should become a message and 0
    // otherwise.
    PageItems BuildParametric(int expected)
    {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        EXPECT_EQ(CreateParametricPlot(context, 0, page), expected);
        EXPECT_TRUE(page->IsComplete());
        return PageItems(Decode(page->stream));
    }
};

// A failing ASSERT here returns only from this helper, so the calling test goes on with its
// remaining checks.
inline void ExpectTitle(const PageItems& items)
{
    const std::vector<PageText> title = items.TextsOf("Frame title");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].code, kRecTextCentre);
    EXPECT_NEAR(title[0].x, 150, kTol);
    EXPECT_NEAR(title[0].y, 195, kTol);
    EXPECT_NEAR(title[0].height, 8, kTol);
    EXPECT_EQ(title[0].font, 1);
}

inline void ExpectMessage(const PageItems& items, const QString& message)
{
    // Exactly one such text is required, so a message drawn twice fails as well.
    const std::vector<PageText> m = items.TextsOf(message);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].code, kRecText);
    EXPECT_NEAR(m[0].x, 20, kTol);
    EXPECT_NEAR(m[0].y, 190, kTol);
    EXPECT_NEAR(m[0].height, 5, kTol);
    // No graph on a message page.
    EXPECT_TRUE(items.lines.empty());
}

} // namespace korva::test
