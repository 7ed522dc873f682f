#pragma once
// Container of a triangle mesh: nodes, cells and the distance tolerance. The point-set
// triangulation fills it through RDelaunay; the outline mesher extends the same class with its
// geometry, index tables and undo store, so the class is defined only here.
#include "platform/DynamicArray.h"

#include <QString>

#include <utility>
#include <vector>

namespace korva {

// One mesh node.
struct RGridPoint {
    double x = 0.0;
    double y = 0.0;
    double normalX = 0.0; // outline mesher only
    double normalY = 0.0; // outline mesher only
    double size = 0.0; // desired edge length at the node
    int outline = 0; // outline tag; -1 for the super nodes
    int segment = -1; // geometry segment the node lies on, -1 none
    int kind = 0; // 0 super node, 2 free point
    DynamicArray<int> connections; // outline mesher only
    unsigned char inserted = 0;
};

// One triangle cell. Edge i is the edge opposite node[i], from node[(i+1)%3] to node[(i+2)%3].
struct RCellTriangle {
    double refineKey = 1e35;
    int refineEdge = -1; // listed in the refinement list exactly while >= 0
    int node[3] = {-1, -1, -1};
    int region = -1;
    int state = 0;
    int opposite[3] = {-1, -1, -1};
    int neighbor[3] = {-1, -1, -1};
    int constraint[3] = {-1, -1, -1}; // < 0 free edge, >= 0 constrained (never flipped)
};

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

class RTriangleMesh {
public:
    explicit RTriangleMesh(int undoDepth);
    ~RTriangleMesh();
    RTriangleMesh(const RTriangleMesh&) = delete;
    RTriangleMesh& operator=(const RTriangleMesh&) = delete;

    // Distance below tolerance (strictly).
    bool isSamePt(double x1, double y1, double x2, double y2) const;
    // Projection strictly inside the segment and distance from its line below tolerance.
    bool isOnSimpleLine(double x, double y, double x1, double y1, double x2, double y2) const;

    // Geometry editor (defined in mesher/). Indices passed in must name existing entries.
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
    static int getSubScr(const int* a, int value);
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
    bool isCrossingSegment(const RSegment* a, const RSegment* b) const;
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

    // Nodes and cells grow one entry at a time during a triangulation, so they are plain
    // growable vectors rather than the copy-on-resize arrays of the plot records.
    std::vector<RGridPoint> gridPoint;
    std::vector<RCellTriangle> cell;
    double tolerance = 1e-10;
    int undoDepth = 0;
};

} // namespace korva
