// Undo ring of the geometry, and deletion that keeps every table dense.
#include "mesher/RMeshEditor.h"

#include <algorithm>

namespace korva {

RMeshEditor::RMeshEditor(RTriangleMesh& mesh_, int undoDepth_)
    : mesh(mesh_)
    // A ring of one slot would overwrite its only snapshot when undo saves the present state,
    // so a depth of 1 gets a second slot.
    , undoDepth(undoDepth_ == 1 ? 2 : undoDepth_)
{
    if (undoDepth > 0)
        undoRing.resize(static_cast<size_t>(undoDepth));
}

RMeshEditor::~RMeshEditor() = default;

void RMeshEditor::PushFU()
{
    // A mesh made without a ring (the point-cloud triangulation's) has nothing to push into.
    if (undoDepth < 1)
        return;
    const int d = undoDepth;
    if (undoFirst == undoCurrent && undoCount >= d) {
        --undoCount;
        undoFirst = (undoFirst + 1) % d;
    }
    RMeshSnapshot& slot = undoRing[static_cast<size_t>(undoCurrent)];
    slot.points = points;
    slot.segments = segments;
    slot.outlines = outlines;
    slot.paths = paths;
    slot.groupCount = groupCount;
    undoCurrent = (undoCurrent + 1) % d;
    undoCount = undoCurrent - undoFirst;
    if (undoCount <= 0)
        undoCount += d;
    redoCount = 0;
}

void RMeshEditor::PopFU(int slot)
{
    const RMeshSnapshot& s = undoRing[static_cast<size_t>(slot)];
    points = s.points;
    segments = s.segments;
    outlines = s.outlines;
    paths = s.paths;
    groupCount = s.groupCount;
    undoCurrent = slot;
}

bool RMeshEditor::canUndo() const
{
    if (undoDepth < 1)
        return false;
    const bool presentStored = !(redoCount == 0 && undoCurrent == (undoFirst + undoCount) % undoDepth);
    return presentStored ? undoCurrent != undoFirst : undoCount >= 1;
}

bool RMeshEditor::canRedo() const { return undoDepth >= 1 && redoCount > 0; }

void RMeshEditor::UndoFU()
{
    if (!canUndo())
        return;
    const int prev = undoCurrent == 0 ? undoDepth - 1 : undoCurrent - 1;
    if (undoCurrent == (undoCount + undoFirst) % undoDepth)
        PushFU();
    PopFU(prev);
    ++redoCount;
}

void RMeshEditor::RedoFU()
{
    if (!canRedo())
        return;
    int next = undoCurrent + 1;
    if (next == undoDepth)
        next = 0;
    PopFU(next);
    --redoCount;
}

void RMeshEditor::renumberPoint(int newNumber, int oldNumber)
{
    if (newNumber == oldNumber)
        return;
    std::replace(pointList.begin(), pointList.end(), oldNumber, newNumber);
    for (RSegment& s : segments) {
        if (s.start == oldNumber)
            s.start = newNumber;
        if (s.end == oldNumber)
            s.end = newNumber;
    }
}

void RMeshEditor::renumberSegment(int newNumber, int oldNumber)
{
    if (newNumber == oldNumber)
        return;
    std::replace(segmentList.begin(), segmentList.end(), oldNumber, newNumber);
    // Every entry: an outline lists a bridge segment twice.
    for (ROutline& o : outlines)
        std::replace(o.segments.begin(), o.segments.end(), oldNumber, newNumber);
    const RSegment& s = segments[static_cast<size_t>(oldNumber)];
    for (const int p : {s.start, s.end}) {
        std::vector<int>& list = points[static_cast<size_t>(p)].segments;
        const auto it = std::find(list.begin(), list.end(), oldNumber);
        if (it != list.end())
            *it = newNumber;
    }
}

// A flood fill over the segment graph, with its own stack so that a large group cannot exhaust
// the call stack.
void RMeshEditor::renumberGroup(int group, int point)
{
    if (points[static_cast<size_t>(point)].group == group)
        return;
    points[static_cast<size_t>(point)].group = group;
    std::vector<int> pending {point};
    while (!pending.empty()) {
        const int p = pending.back();
        pending.pop_back();
        for (const int number : points[static_cast<size_t>(p)].segments) {
            const RSegment& s = segments[static_cast<size_t>(number)];
            const int other = s.start + s.end - p;
            if (points[static_cast<size_t>(other)].group != group) {
                points[static_cast<size_t>(other)].group = group;
                pending.push_back(other);
            }
        }
    }
}

void RMeshEditor::deletePoint(int point)
{
    const int last = static_cast<int>(points.size()) - 1;
    renumberPoint(point, last);
    if (point != last)
        points[static_cast<size_t>(point)] = std::move(points[static_cast<size_t>(last)]);
    points.pop_back();
}

void RMeshEditor::deleteSegment(int segment)
{
    std::vector<int> found;
    for (size_t i = 0; i < outlines.size(); ++i) {
        const auto& list = outlines[i].segments;
        if (std::find(list.begin(), list.end(), segment) != list.end())
            found.push_back(static_cast<int>(i));
    }
    const RSegment s = segments[static_cast<size_t>(segment)];
    bool bridge = false;
    if (found.size() == 1) {
        const auto& list = outlines[static_cast<size_t>(found[0])].segments;
        bridge = std::count(list.begin(), list.end(), segment) > 1;
    }

    // The merge of two outlines is traced from a segment of one that the other lacks. When the
    // first lies wholly in the second (an island the enclosing outline lists in full), the
    // second one's rule and entries are used.
    bool merge = false;
    int a = -1, entry = -1, exit = -1, dir = 1, attribute = 0;
    if (found.size() == 2) {
        for (int pass = 0; pass < 2 && !merge; ++pass) {
            const ROutline& first = outlines[static_cast<size_t>(found[pass == 0 ? 0 : 1])];
            const ROutline& second = outlines[static_cast<size_t>(found[pass == 0 ? 1 : 0])];
            const auto& list = first.segments;
            for (size_t k = 0; k < list.size(); ++k) {
                if (std::find(second.segments.begin(), second.segments.end(), list[k]) != second.segments.end())
                    continue;
                a = list[k];
                const RSegment& sa = segments[static_cast<size_t>(a)];
                const RSegment& sb = segments[static_cast<size_t>(list[(k + 1) % list.size()])];
                const bool atStart = sa.start == sb.start || sa.start == sb.end;
                const bool atEnd = sa.end == sb.start || sa.end == sb.end;
                exit = atStart ? sa.start : sa.end;
                if (atStart && atEnd) {
                    // A loop of two segments between the same points: the side a is left by
                    // is the one that walks the outline the way its area says.
                    std::vector<int> walk(list.begin() + static_cast<std::ptrdiff_t>(k), list.end());
                    walk.insert(walk.end(), list.begin(), list.begin() + static_cast<std::ptrdiff_t>(k));
                    exit = (arcArea(walk, sa.start) > 0.0) == (first.area > 0.0) ? sa.end : sa.start;
                }
                entry = sa.start + sa.end - exit;
                dir = first.area > 0.0 ? 1 : -1;
                merge = true;
                break;
            }
        }
        attribute = std::min(
            outlines[static_cast<size_t>(found[0])].attribute, outlines[static_cast<size_t>(found[1])].attribute);
    }

    for (size_t k = 0; k < found.size(); ++k) {
        const int slot = found[k];
        const int last = static_cast<int>(outlines.size()) - 1;
        if (slot != last)
            outlines[static_cast<size_t>(slot)] = std::move(outlines[static_cast<size_t>(last)]);
        outlines.pop_back();
        for (size_t later = k + 1; later < found.size(); ++later)
            if (found[later] == last)
                found[later] = slot;
    }

    for (const int p : {s.start, s.end}) {
        std::vector<int>& list = points[static_cast<size_t>(p)].segments;
        const auto it = std::find(list.begin(), list.end(), segment);
        if (it != list.end()) {
            *it = list.back();
            list.pop_back();
        }
    }

    if (merge) {
        std::vector<int>& list = dir > 0 ? closedPathPlus : closedPathMinus;
        double& area = dir > 0 ? closedAreaPlus : closedAreaMinus;
        list.clear();
        area = 0.0;
        if (searchClosedPath(entry, a, exit, dir) < 0) {
            ShowLostOutlineMessage();
        } else {
            ROutline o;
            o.segments = list;
            // As when an outline is made: a loop that encloses nothing by its chords is
            // measured by its arcs, so that its orientation stays known.
            o.area = area != 0.0 ? area : arcArea(list, entry);
            listHandle(o.segments, o.handleX, o.handleY);
            o.attribute = attribute;
            o.selected = true;
            outlines.push_back(std::move(o));
        }
    }

    // The owner's list must not go on naming a segment that is gone (or the one moved into its
    // number).
    segmentList.erase(std::remove(segmentList.begin(), segmentList.end(), segment), segmentList.end());
    const int last = static_cast<int>(segments.size()) - 1;
    renumberSegment(segment, last);
    if (segment != last)
        segments[static_cast<size_t>(segment)] = std::move(segments[static_cast<size_t>(last)]);
    segments.pop_back();

    // A segment on no loop (or a bridge its outline walked both ways) alone joined its two ends.
    if (found.empty() || bridge) {
        renumberGroup(groupCount, s.end);
        ++groupCount;
    }
}

} // namespace korva
