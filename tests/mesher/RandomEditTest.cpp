// Thousands of random edits as an owner makes them (checked additions, moves, deletions, undo
// and redo), with the rules between the records checked after every step.
#include "MeshTestSupport.h"
#include "support/ScriptedUiServices.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace korva;
using korva::testing::CheckEditorRules;
using korva::testing::FirstNode;
using korva::testing::TestEditor;

namespace {

double ChordArea(const RMeshEditor& m, const std::vector<int>& list)
{
    double area = 0.0;
    int v = FirstNode(m, list);
    for (const int s : list) {
        const RSegment& r = m.segments[static_cast<size_t>(s)];
        const int w = r.start + r.end - v;
        const RPoint& a = m.points[static_cast<size_t>(v)];
        const RPoint& b = m.points[static_cast<size_t>(w)];
        area += (b.x - a.x) * (a.y + b.y) / 2.0;
        v = w;
    }
    return area;
}

// Outlines are traced along chords, so a drawing whose chords cross (an arc curving round a
// point that its chord passes on the wrong side) is beyond the tracing. The owner here keeps to
// drawings whose chords are as clean as their arcs.
bool ChordsClear(const RMeshEditor& m, const RSegment& s, int exclude)
{
    TestEditor chords(0);
    chords.points = m.points;
    chords.segments = m.segments;
    for (RSegment& r : chords.segments)
        r.radius = 0.0;
    RSegment chord = s;
    chord.radius = 0.0;
    return chords.SegmentTotalCheck(&chord, exclude);
}

// Outlines are measured along chords too, so the owner also keeps every arc's cap (between the
// arc's pieces and its chord) free of points: a point there would sit on the other side of the
// chord from where the arc takes the outline.
bool InCap(const RMeshEditor& m, const RSegment& s, double x, double y)
{
    if (s.radius == 0.0)
        return false;
    const auto cap = m.segmentPieces(s); // closed by the chord from the last point to the first
    bool inside = false;
    for (size_t i = 0, j = cap.size() - 1; i < cap.size(); j = i++) {
        const auto [xi, yi] = cap[i];
        const auto [xj, yj] = cap[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

bool CapsClear(const RMeshEditor& m)
{
    for (const RSegment& s : m.segments)
        if (s.radius != 0.0)
            for (size_t p = 0; p < m.points.size(); ++p)
                if (static_cast<int>(p) != s.start && static_cast<int>(p) != s.end
                    && InCap(m, s, m.points[p].x, m.points[p].y))
                    return false;
    return true;
}

class RandomEditor {
public:
    explicit RandomEditor(unsigned seed)
        : rng_(seed)
    {
    }

    // One edit; returns its name for the failure message.
    const char* Step()
    {
        const int op = Uniform(0, 99);
        if (op < 22)
            return AddPoint() ? "add point" : "refused point";
        if (op < 57)
            return AddSegment() ? "add segment" : "refused segment";
        if (op < 67)
            return Move() ? "move" : "refused move";
        if (op < 77)
            return DeleteSegment() ? "delete segment" : "no segment";
        if (op < 82)
            return DeletePoint() ? "delete point" : "no free point";
        if (op < 93) {
            if (!m.canUndo())
                return "no undo";
            m.UndoFU();
            return "undo";
        }
        if (!m.canRedo())
            return "no redo";
        m.RedoFU();
        return "redo";
    }

    TestEditor m {6};

private:
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double Coordinate() { return Uniform(0, 12) * 0.5; }

    bool AddPoint()
    {
        const double x = Coordinate(), y = Coordinate();
        if (m.points.size() >= 40 || m.existingPt(x, y, -1) || m.isOnline(x, y))
            return false;
        for (const RSegment& s : m.segments)
            if (InCap(m, s, x, y))
                return false;
        m.PushFU();
        RPoint p;
        p.x = x;
        p.y = y;
        p.group = m.groupCount++;
        m.points.push_back(p);
        return true;
    }

    bool AddSegment()
    {
        const int n = static_cast<int>(m.points.size());
        if (n < 2)
            return false;
        RSegment s;
        s.start = Uniform(0, n - 1);
        s.end = Uniform(0, n - 1);
        if (Uniform(0, 1) == 0) {
            // Mostly a near neighbour, so that loops close often.
            const RPoint& a = m.points[static_cast<size_t>(s.start)];
            std::vector<std::pair<double, int>> near;
            for (int i = 0; i < n; ++i)
                if (i != s.start)
                    near.emplace_back(
                        std::hypot(m.points[static_cast<size_t>(i)].x - a.x, m.points[static_cast<size_t>(i)].y - a.y),
                        i);
            std::sort(near.begin(), near.end());
            s.end = near[static_cast<size_t>(Uniform(0, std::min(3, n - 2)))].second;
        }
        if (s.start == s.end)
            return false;
        const RPoint& a = m.points[static_cast<size_t>(s.start)];
        const RPoint& b = m.points[static_cast<size_t>(s.end)];
        if (Uniform(0, 9) == 0) {
            const double chord = std::hypot(b.x - a.x, b.y - a.y);
            s.radius = (Uniform(0, 1) ? 1 : -1) * chord * (0.55 + Uniform(0, 10) * 0.15);
            // An even number of equal divisions puts a division point at the handle, so that
            // the handle lies on the pieces that the checks keep clear.
            s.divisions = 2 * Uniform(1, 2);
        }
        if (RepeatsSegment(m, s))
            return false;
        RMeshEditor::segmentHandle(a.x, a.y, b.x, b.y, s.radius, s.handleX, s.handleY);
        if (!m.SegmentTotalCheck(&s, -1) || !ChordsClear(m, s, -1))
            return false;
        for (size_t p = 0; p < m.points.size(); ++p)
            if (static_cast<int>(p) != s.start && static_cast<int>(p) != s.end
                && InCap(m, s, m.points[p].x, m.points[p].y))
                return false;
        m.PushFU();
        const int number = static_cast<int>(m.segments.size());
        m.segments.push_back(s);
        m.points[static_cast<size_t>(s.start)].segments.push_back(number);
        m.points[static_cast<size_t>(s.end)].segments.push_back(number);
        m.NewConnection(s.start, s.end, Uniform(0, 3));
        return true;
    }

    // The owner keeps handles and areas current after a move, and takes back a move that
    // turns a region inside out.
    bool Move()
    {
        if (m.points.empty())
            return false;
        const int p = Uniform(0, static_cast<int>(m.points.size()) - 1);
        m.PushFU();
        if (!m.PointTotalCheck(Coordinate(), Coordinate(), p, 0)) {
            RestorePushed();
            return false;
        }
        m.points[static_cast<size_t>(p)].mark = 0;
        if (!CapsClear(m)) {
            RestorePushed();
            return false;
        }
        for (const int s : m.points[static_cast<size_t>(p)].segments) {
            if (!ChordsClear(m, m.segments[static_cast<size_t>(s)], s)) {
                RestorePushed();
                return false;
            }
            RSegment& r = m.segments[static_cast<size_t>(s)];
            const RPoint& a = m.points[static_cast<size_t>(r.start)];
            const RPoint& b = m.points[static_cast<size_t>(r.end)];
            RMeshEditor::segmentHandle(a.x, a.y, b.x, b.y, r.radius, r.handleX, r.handleY);
        }
        for (size_t o = 0; o < m.outlines.size(); ++o) {
            const double area = ChordArea(m, m.outlines[o].segments);
            if (area * m.outlines[o].area <= 0.0) {
                RestorePushed();
                return false;
            }
            m.outlines[o].area = area;
            m.getPathHandle(static_cast<int>(o));
        }
        return true;
    }

    // Puts back the geometry of the snapshot just pushed, leaving the ring as the push left it.
    void RestorePushed()
    {
        const int slot = (m.undoCurrent + m.undoDepth - 1) % m.undoDepth;
        m.PopFU(slot);
        m.undoCurrent = (slot + 1) % m.undoDepth;
    }

    bool DeleteSegment()
    {
        if (m.segments.empty())
            return false;
        m.PushFU();
        m.deleteSegment(Uniform(0, static_cast<int>(m.segments.size()) - 1));
        return true;
    }

    bool DeletePoint()
    {
        std::vector<int> free;
        for (size_t i = 0; i < m.points.size(); ++i)
            if (m.points[i].segments.empty())
                free.push_back(static_cast<int>(i));
        if (free.empty())
            return false;
        m.PushFU();
        m.deletePoint(free[static_cast<size_t>(Uniform(0, static_cast<int>(free.size()) - 1))]);
        return true;
    }

    std::mt19937 rng_;
};

TEST(MeshRandomEdits, RulesHoldAfterEveryStep)
{
    for (const unsigned seed : {1u, 2u, 3u, 2024u}) {
        SCOPED_TRACE(seed);
        ScriptedUiServices ui;
        RandomEditor editor(seed);
        int outlinesSeen = 0;
        long outlineSteps = 0;
        for (int step = 0; step < 2500; ++step) {
            const char* what = editor.Step();
            const RMeshEditor& m = editor.m;
            const std::string broken = CheckEditorRules(m);
            ASSERT_EQ(broken, "") << "step " << step << " (" << what << ")";
            ASSERT_FALSE(ui.Texts().contains("Please contact VALDO support."))
                << "step " << step << " (" << what << ")";
            for (size_t o = 0; o < m.outlines.size(); ++o) {
                const double area = ChordArea(m, m.outlines[o].segments);
                if (area != 0.0) {
                    ASSERT_NEAR(m.outlines[o].area, area, 1e-9)
                        << "outline " << o << " at step " << step << " (" << what << ")";
                }
            }
            outlinesSeen = std::max(outlinesSeen, static_cast<int>(m.outlines.size()));
            outlineSteps += m.outlines.empty() ? 0 : 1;
        }
        // The walk met real drawings, not only scattered points.
        EXPECT_GE(outlinesSeen, 4);
        EXPECT_GE(outlineSteps, 1000);
    }
}

} // namespace
