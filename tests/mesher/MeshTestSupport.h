#pragma once
// Shared pieces of the mesh editor tests: drawings built from the korva-mesh text format, and
// the rules that must hold between the geometry records after every edit.
#include "mesher/MeshScript.h"
#include "mesher/ROutlineMesher.h"
#include "platform/UiServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace korva::testing {

// An editor together with the triangle mesh it refers to.
struct TriangleMeshHolder {
    RTriangleMesh triangles;
};
struct TestEditor : TriangleMeshHolder, RMeshEditor {
    explicit TestEditor(int undoDepth)
        : RMeshEditor(triangles, undoDepth)
    {
    }
};

// An outline mesher together with the triangulation it drives; its messages go to the installed
// UI services, where the tests read them.
struct TriangulationHolder {
    RDelaunay triangulation;
};
struct TestMesher : TriangulationHolder, ROutlineMesher {
    explicit TestMesher(RMeshEditor& editor)
        : TriangulationHolder {RDelaunay(&editor.mesh)}
        , ROutlineMesher(editor, triangulation)
    {
        messageSink = [](const QString& text) { UiServices::Instance().ShowMessage(text); };
    }
};

// Runs a script that must run without errors; returns the editor's messages.
inline QStringList Build(RMeshEditor& mesh, const QString& script)
{
    const TMeshScriptResult r = RunMeshScript(mesh, script);
    EXPECT_EQ(r.errors, 0) << r.log.join('\n').toStdString();
    return r.log;
}

inline const char* kUnitSquare = // counter-clockwise: right, up, left, down
    "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\n"
    "line 0 1\nline 1 2\nline 2 3\nline 3 0\n";

// A circle of four arcs with a hole of two arcs.
inline const char* kCircleWithHole = "point 3 0\npoint 0 3\npoint -3 0\npoint 0 -3\n"
                                     "arc 0 1 -3 div=40\narc 1 2 -3 div=40\narc 2 3 -3 div=40\narc 3 0 -3 div=40\n"
                                     "point 1 0\npoint -1 0\narc 4 5 -1 div=30\narc 5 4 -1 div=30\n";

inline int FirstNode(const RMeshEditor& m, const std::vector<int>& list) { return m.outlineStart(list); }

// The smallest angle of any cell, in degrees.
inline double SmallestAngle(const RTriangleMesh& m)
{
    double smallest = 180.0;
    for (const RCellTriangle& t : m.cell)
        for (int k = 0; k < 3; ++k) {
            const RGridPoint& a = m.gridPoint[static_cast<size_t>(t.node[k])];
            const RGridPoint& b = m.gridPoint[static_cast<size_t>(t.node[(k + 1) % 3])];
            const RGridPoint& c = m.gridPoint[static_cast<size_t>(t.node[(k + 2) % 3])];
            smallest = std::min(smallest,
                std::fabs(RMeshEditor::getAngle(a.x, a.y, b.x, b.y, a.x, a.y, c.x, c.y)) * 180.0 / M_PI);
        }
    return smallest;
}

// Refines a coarse mesh with variant 1, 2 or 3.
inline void Refine(ROutlineMesher& mesher, int variant)
{
    if (variant == 1)
        mesher.smallMesh_type1();
    else if (variant == 2)
        mesher.smallMesh_type2();
    else
        mesher.smallMesh_type3();
}

// Scales a drawing built through the editor about the origin and then moves it by (dx, dy), past
// the editor's checks (which would refuse points closer than its tolerance).
inline void MoveDrawing(RMeshEditor& m, double scale, double dx, double dy)
{
    for (RPoint& p : m.points) {
        p.x = p.x * scale + dx;
        p.y = p.y * scale + dy;
    }
    for (RSegment& s : m.segments) {
        s.radius *= scale;
        s.handleX = s.handleX * scale + dx;
        s.handleY = s.handleY * scale + dy;
    }
    for (ROutline& o : m.outlines) {
        o.area *= scale * scale;
        o.handleX = o.handleX * scale + dx;
        o.handleY = o.handleY * scale + dy;
    }
}

// The first broken rule, or empty.
inline std::string CheckEditorRules(const RMeshEditor& m)
{
    const int np = static_cast<int>(m.points.size());
    const int ns = static_cast<int>(m.segments.size());
    auto valid = [](int i, int n) { return i >= 0 && i < n; };
    for (int s = 0; s < ns; ++s) {
        const RSegment& r = m.segments[static_cast<size_t>(s)];
        if (!valid(r.start, np) || !valid(r.end, np) || r.start == r.end)
            return "segment " + std::to_string(s) + " has bad end points";
        for (const int p : {r.start, r.end}) {
            const auto& list = m.points[static_cast<size_t>(p)].segments;
            if (std::count(list.begin(), list.end(), s) != 1)
                return "segment " + std::to_string(s) + " not once in the list of point " + std::to_string(p);
        }
    }
    for (int p = 0; p < np; ++p)
        for (const int s : m.points[static_cast<size_t>(p)].segments)
            if (!valid(s, ns)
                || (m.segments[static_cast<size_t>(s)].start != p && m.segments[static_cast<size_t>(s)].end != p))
                return "point " + std::to_string(p) + " lists a foreign segment";

    // Groups are the connected components.
    std::vector<int> component(static_cast<size_t>(np), -1);
    for (int p = 0; p < np; ++p) {
        const int g = m.points[static_cast<size_t>(p)].group;
        if (g < 0 || g >= m.groupCount)
            return "point " + std::to_string(p) + " has group " + std::to_string(g) + " of "
                + std::to_string(m.groupCount);
        if (component[static_cast<size_t>(p)] >= 0)
            continue;
        std::vector<int> stack {p};
        component[static_cast<size_t>(p)] = p;
        while (!stack.empty()) {
            const int q = stack.back();
            stack.pop_back();
            if (m.points[static_cast<size_t>(q)].group != g)
                return "points " + std::to_string(p) + " and " + std::to_string(q)
                    + " are joined but in different groups";
            for (const int s : m.points[static_cast<size_t>(q)].segments) {
                const RSegment& r = m.segments[static_cast<size_t>(s)];
                const int o = r.start + r.end - q;
                if (component[static_cast<size_t>(o)] < 0) {
                    component[static_cast<size_t>(o)] = p;
                    stack.push_back(o);
                }
            }
        }
    }
    // One component per group number.
    std::vector<int> componentOfGroup(static_cast<size_t>(std::max(m.groupCount, 0)), -1);
    for (int p = 0; p < np; ++p) {
        int& c = componentOfGroup[static_cast<size_t>(m.points[static_cast<size_t>(p)].group)];
        if (c < 0)
            c = component[static_cast<size_t>(p)];
        else if (c != component[static_cast<size_t>(p)])
            return "point " + std::to_string(p) + " shares a group with points it is not joined to";
    }
    std::vector<std::set<int>> onOutlines(static_cast<size_t>(ns));
    for (size_t o = 0; o < m.outlines.size(); ++o) {
        const auto& list = m.outlines[o].segments;
        const std::string name = "outline " + std::to_string(o);
        if (list.size() < 2)
            return name + " has fewer than two segments";
        for (const int s : list)
            if (!valid(s, ns))
                return name + " lists a bad segment";
        const int first = FirstNode(m, list);
        int v = first;
        for (const int s : list) {
            const RSegment& r = m.segments[static_cast<size_t>(s)];
            if (r.start != v && r.end != v)
                return name + " does not run on at segment " + std::to_string(s);
            v = r.start + r.end - v;
            onOutlines[static_cast<size_t>(s)].insert(static_cast<int>(o));
        }
        if (v != first)
            return name + " does not close";
    }
    // Two faces never have the same boundary: the other side of a lone loop is unbounded.
    std::set<std::vector<int>> boundaries;
    for (size_t o = 0; o < m.outlines.size(); ++o) {
        std::vector<int> sorted = m.outlines[o].segments;
        std::sort(sorted.begin(), sorted.end());
        if (!boundaries.insert(sorted).second)
            return "outline " + std::to_string(o) + " has the boundary of another";
    }
    for (int s = 0; s < ns; ++s)
        if (onOutlines[static_cast<size_t>(s)].size() > 2)
            return "segment " + std::to_string(s) + " is on more than two outlines";
    for (const int p : m.pointList)
        if (!valid(p, np))
            return "point list holds a bad number";
    for (const int s : m.segmentList)
        if (!valid(s, ns))
            return "segment list holds a bad number";
    return {};
}

} // namespace korva::testing
