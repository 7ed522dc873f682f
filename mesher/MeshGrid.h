#pragma once
// A bucket grid over the points and segments of a drawing, so that the editor's checks look only
// at what lies near the place in question. It answers candidates in number order: a superset of
// what the full scans would find, so the checks give the same answers, and the same first
// refusal, as the scans do.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace korva {

class RMeshEditor;

class RMeshGrid {
public:
    explicit RMeshGrid(const RMeshEditor& editor);
    // Files everything anew: after deletion, undo or redo renumber the tables.
    void rebuild();
    // Files the last point or segment of the tables (refiling everything once they have doubled).
    void addPoint(int point);
    void addSegment(int segment);
    // Points, and segments whose division points span a box, that may lie within margin of the box.
    void pointsNear(double x0, double y0, double x1, double y1, double margin, std::vector<int>& out) const;
    void segmentsNear(double x0, double y0, double x1, double y1, double margin, std::vector<int>& out) const;
    // The box of a segment's division points; false for an arc without divisions.
    bool segmentBox(int segment, double box[4]) const;
    // The points of each group, kept current by NewConnection while the grid is set.
    std::vector<std::vector<int>>& groupMembers() { return groups_; }

private:
    void cellRange(double x0, double y0, double x1, double y1, int range[4]) const;
    int cellOf(double v, double origin) const;
    static std::uint64_t Key(int cx, int cy)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cy)) << 32) | static_cast<std::uint32_t>(cx);
    }
    // Cells of the points' squares and how many cells the segments' boxes would cover, for a
    // trial side; picks the side the drawing is filed with.
    void chooseSide(double span);
    void filePoint(int point);
    void fileSegment(int segment);
    template <class F>
    static void forCells(const std::unordered_map<std::uint64_t, std::vector<int>>& cells, const int r[4], F f);

    const RMeshEditor& editor_;
    int side_ = 1;
    double x0_ = 0.0;
    double y0_ = 0.0;
    double width_ = 1.0;
    size_t builtFor_ = 0;
    // Only the cells that hold something: a drawing along a curve leaves most of a fine grid
    // empty, and a coarse one would put long runs of the curve into a few cells.
    std::unordered_map<std::uint64_t, std::vector<int>> points_;
    std::unordered_map<std::uint64_t, std::vector<int>> segments_;
    std::vector<std::vector<int>> groups_;
    std::vector<int> wide_; // segments spanning too many cells to file in each
    mutable std::vector<int> seen_;
    mutable int stamp_ = 0;
};

} // namespace korva
