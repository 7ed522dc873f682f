#pragma once
// The drawing the outline mesher meshes, and its editor: points, segments, outlines and paths
// with the checks that keep them consistent, and an undo ring. The distances are judged with the
// tolerance of the triangle mesh the editor refers to.
#include "plots/RTriangleMesh.h"

#include <QString>

#include <utility>
#include <vector>

namespace korva {

class RMeshGrid;

// Geometry of the outline mesher and its editor. Every reference between items is an index into
// its table; lists are plain vectors so that copying a record (as the undo ring does) copies its
// lists too.
struct RPoint {
    double x = 0.0;
    double y = 0.0;
    std::vector<int> segments; // segments that start or end here, each once
    int attribute = 0;
    int group = 0;
    int mark = 0; // -2: moves with the selection; -1: moved by PointTotalCheck
    bool selected = false;
    int sourceLine = 0; // the line of a drawing's text that made it, from 1; 0 when none
};

struct RSegment {
    double radius = 0.0; // 0 straight; else the shorter arc, centre on the right when positive
    int start = -1;
    int end = -1;
    int kind = 0; // 1 boundary path, 0 inner line
    int divisions = 1;
    int attribute = 0;
    int visited = 0;
    double handleX = 0.0;
    double handleY = 0.0;
    double ratio = 0.0;
    bool selected = false;
    QString name;
    int sourceLine = 0; // the line of a drawing's text that made it, from 1; 0 when none
};

struct ROutline {
    double handleX = 0.0;
    double handleY = 0.0;
    double area = 0.0; // chord polygon, positive when the list runs clockwise
    int attribute = 0;
    bool selected = false;
    std::vector<int> segments; // walking order; a bridge may stand twice
    QString name;
};

struct RPath {
    std::vector<int> segments;
};

// One slot of the undo ring: copies of the four geometry tables and the group count. The counts
// are the lengths of the copies.
struct RMeshSnapshot {
    std::vector<RPoint> points;
    std::vector<RSegment> segments;
    std::vector<ROutline> outlines;
    std::vector<RPath> paths;
    int groupCount = 0;
    int pointCount() const { return static_cast<int>(points.size()); }
    int segmentCount() const { return static_cast<int>(segments.size()); }
    int outlineCount() const { return static_cast<int>(outlines.size()); }
    int pathCount() const { return static_cast<int>(paths.size()); }
};

class RMeshEditor {
public:
    // The editor's message for a state that consistent geometry never reaches: an outline walk
    // that did not close, or a cutting segment that lies in no outline.
    static constexpr const char* kLostOutlineMessage = "Please contact VALDO support.";
    // Shows it.
    static void ShowLostOutlineMessage();

    // Indices passed to the operations must name existing entries.
    RMeshEditor(RTriangleMesh& mesh, int undoDepth);
    ~RMeshEditor();
    RMeshEditor(const RMeshEditor&) = delete;
    RMeshEditor& operator=(const RMeshEditor&) = delete;

    void deselect(int mask);

    // Segment geometry.
    static void segmentCenter(double x1, double y1, double x2, double y2, double radius, double& cx, double& cy);
    static void segmentHandle(double x1, double y1, double x2, double y2, double radius, double& hx, double& hy);
    static void segmentLength(double x1, double y1, double x2, double y2, double radius, double& length);
    static double arccos(double c);
    static double getAngle(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    static double calcGridPoint(double t, double ratio);
    double calcDeltaLength(int k, int segment) const;
    bool isInbound(double x, double y, int outline) const;
    // The point a walk over an outline's list starts from: the end of its first segment that the
    // second does not touch, or, when both ends are shared, the one the whole list walks from.
    int outlineStart(const std::vector<int>& list) const;
    // Division points 0..divisions of an arc (just the two ends for a straight segment), from
    // start to end; an arc with no divisions gives none.
    std::vector<std::pair<double, double>> segmentPieces(const RSegment& s) const;

    // Point and segment checks.
    static bool crossCheck(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    int isConnect(int p1, int p2) const;
    bool existingPt(double x, double y, int exclude) const;
    bool isOnline(double x, double y) const;
    bool isOnlineBySeg(int segment, double x, double y) const;
    bool isOnSegment(const RSegment* s, double x, double y) const;
    // The same two with the tolerance given.
    bool isOnline(double x, double y, double tol) const;
    bool isOnSegment(const RSegment* s, double x, double y, double tol) const;
    bool isCrossingSegment(const RSegment* a, const RSegment* b) const;
    // Whether an arc's radius reaches half its chord (a straight segment always fits).
    bool RadiusFits(const RSegment& s) const;
    void countConnection(int point, int& total, int& kindOne) const;
    bool SegmentTotalCheck(const RSegment* s, int exclude);
    bool PointTotalCheck(double x, double y, int point, int flip);
    void NewConnection(int p1, int p2, int attribute);

    // Outlines.
    void createOutline(int segment, int attribute);
    int searchClosedPath(int goal, int segment, int point, int direction);
    double getAngleByIP(int a, int b, int c, int d) const;
    static int checkClosedPt(int a, int b, int c);
    void getPathHandle(int outline);
    // Signed area of a closed walk over the list from point start, arcs followed closely.
    double arcArea(const std::vector<int>& list, int start) const;
    // Chord-weighted handle of a list of segments.
    void listHandle(const std::vector<int>& list, double& hx, double& hy) const;

    // Undo ring, renumbering and deletion.
    void PushFU();
    void PopFU(int slot);
    void UndoFU();
    void RedoFU();
    // Whether UndoFU / RedoFU have a state to go to.
    bool canUndo() const;
    bool canRedo() const;
    void renumberPoint(int newNumber, int oldNumber);
    void renumberSegment(int newNumber, int oldNumber);
    void renumberGroup(int group, int point);
    void deletePoint(int point);
    void deleteSegment(int segment);

    std::vector<int> closedPathPlus;
    std::vector<int> closedPathMinus;
    double closedAreaPlus = 0.0;
    double closedAreaMinus = 0.0;
    std::vector<RPoint> points;
    std::vector<RSegment> segments;
    std::vector<ROutline> outlines;
    std::vector<RPath> paths;
    int groupCount = 0;
    std::vector<int> pointList;
    std::vector<int> segmentList;
    std::vector<RMeshSnapshot> undoRing;
    int undoFirst = 0;
    int undoCurrent = 0;
    int undoCount = 0;
    int redoCount = 0;

    RTriangleMesh& mesh;
    int undoDepth = 0;
    // Optional: while set, existingPt, isOnline and SegmentTotalCheck look only at what the grid
    // files near the place in question (same answers, same first refusal), and NewConnection
    // merges groups through its member lists. The one who sets it keeps it current with every
    // other change of the tables.
    RMeshGrid* grid = nullptr;
};

} // namespace korva
