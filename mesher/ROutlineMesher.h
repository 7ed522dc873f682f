#pragma once
// The outline mesher: a boundary-fitted triangle mesh of the drawing an editor holds, made by
// driving the point-set triangulation (coarse mesh, boundary recovery, refinement, smoothing).
#include "mesher/RMeshEditor.h"
#include "plots/RDelaunay.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace korva {

// One vertex of a polygon left by boundary recovery, with what lies outside the polygon edge
// that ends at it.
struct RPoly {
    int node = -1;
    int neighbor = -1;
    int opposite = -1;
    int constraint = -1;
};

// One named integration table of the outline mesher.
struct RIntegral {
    QString name;
    std::vector<int> items;
};

// Answers what ROutlineMesher::enclosePath answers for many points without walking every
// path for each: the path pieces are filed in rows by height, and a point is placed by the
// crossings of the pieces its row holds, with the angles of those close to it (see CloseWinds).
// Only a point the crossings cannot place (on two pieces of a path, or a sum of angles within its
// rounding of a half turn) gets a path's full angle sum. Made over the outlines instead, it
// answers RMeshEditor::isInbound for each outline the same way. The editor's paths (or outlines)
// must not change while it is in use.
class RPathIndex {
public:
    enum class Loops { Paths, Outlines };
    explicit RPathIndex(const RMeshEditor& editor, Loops loops = Loops::Paths);
    // Over the closed paths given instead of the editor's, which must outlive the index.
    RPathIndex(const RMeshEditor& editor, const std::vector<RPath>& paths);
    // Over the paths: how many wind around (x, y).
    int enclosePath(double x, double y) const;
    // Over the outlines: of those around (x, y), the one of least size (below 1e30), the first of
    // equal ones; -1 when none is.
    int innermostOutline(double x, double y) const;
    // The work done so far: pieces looked at, and of them those of the full angle sums; and how
    // many full angle sums were taken.
    long long work() const { return work_; }
    long long fullTests() const { return fullTests_; }

private:
    struct Piece {
        double x0, y0, x1, y1;
        int path;
        bool closing = false; // the gap from where the walk ended back to where it began
    };
    void Build();
    // Calls visit(loop) for each loop around (x, y), in no particular order.
    template <typename Visit> void Around(double x, double y, Visit visit) const;
    // The full angle sum of one loop: the path check's, or the outline test's.
    bool FullTest(size_t loop, double x, double y) const;
    int RowOf(double y) const;
    // What the full test answers for a path that comes near the point, found from the row's
    // pieces: 1 winds, 0 does not, -1 only the full test can tell.
    int CloseWinds(size_t path, int row, double x, double y) const;
    const RMeshEditor& editor_;
    const std::vector<RPath>& paths_;
    std::vector<Piece> pieces_;
    // Per path: how many pieces, and where the walk began and ended (an arc's last division
    // point can miss the point it closes at by a rounding).
    std::vector<size_t> pathPieces_;
    std::vector<Piece> gap_;
    bool closeByCrossings_ = false;
    double scale_ = 0.0;
    std::vector<int> rowStart_; // pieces of row r: rowPieces_[rowStart_[r] .. rowStart_[r + 1])
    std::vector<int> rowPieces_;
    double yLow_ = 0.0;
    double yHigh_ = 0.0;
    double rowHeight_ = 1.0;
    double near_ = 0.0;
    bool plain_ = false; // every point gets the full test
    Loops loops_ = Loops::Paths;
    // Outlines whose list does not chain, so that only the full test can tell.
    std::vector<int> unwalked_;
    mutable std::vector<int> winding_;
    mutable std::vector<char> close_;
    mutable std::vector<char> seen_;
    mutable std::vector<int> touched_;
    mutable long long work_ = 0;
    mutable long long fullTests_ = 0;
};

class ROutlineMesher {
public:
    // The triangulation must work on the editor's mesh.
    ROutlineMesher(RMeshEditor& editor, RDelaunay& delaunay);
    ROutlineMesher(const ROutlineMesher&) = delete;
    ROutlineMesher& operator=(const ROutlineMesher&) = delete;

    // Counts what keeps the drawing from being meshed (0: it can be), selecting the items at
    // fault; rebuilds the mesh's closed paths (FindBoundaryLoops) and freePoints.
    int CheckPath();
    // How many closed paths wind around (x, y).
    int enclosePath(double x, double y) const;
    // Deletes every cell whose centroid lies inside an even number of closed paths.
    void removeOuterTriangle();
    static int getSubScr(const int* nodes, int node);
    // Coarse boundary-fitted mesh of the drawing checked by CheckPath.
    void roughMesh();
    // Makes a-b an edge marked with the segment's number.
    void forceBoundary(int a, int b, int side, int segment);
    void dividePolygon(std::vector<int> cells, int a, int b, int side);
    int getDirection(int A, int B, int C) const;
    void linkNextTriangle(int cell);
    // Links the first two cells from number `from` on that share the edge a-b.
    void setAgainstTriangle(int a, int b, size_t from = 0);
    int AddIntegTable1(const QString& name, int table, int node);
    int AddIntegTable2(const QString& name, int fallback, int cell);
    void SetInteg2Grid();
    void SetConnNorm();

    // Refinement of the coarse mesh: a lattice, boundary cells and midpoints, or edge splits;
    // each then smooths the refinement nodes and removes nodes that only three cells meet at.
    void smallMesh_type1();
    void smallMesh_type2();
    void smallMesh_type3();
    double getNeighborhood(int node, std::vector<int>& nodes, std::vector<int>& cells);
    double correctInnerPoint(int node);
    int checkCorrectPoint(const std::vector<int>& ring, double x, double y) const;
    void CheckMaxAngle(int cell, double& value, int& vertex) const;
    void deleteGridPoint(int node);
    // Whether some node lies closer than tol to (x, y).
    bool NodeNear(double x, double y, double tol);
    // While on, NodeNear looks only at the nodes filed near the point in squares about as wide
    // as the shortest piece of a segment; nodes added at the end are filed as they come, and a
    // node moved by smoothing is filed anew.
    void IndexNodes(bool on);
    // The closing phase of the refinements.
    void removeThreeCellNodes();
    // Counts the cells whose nodes run clockwise as problems, says so, and answers how many;
    // the coarse mesh and every refinement end with it, so no turned-over mesh passes as made.
    int ReportTurnedOverCells();
    // The distance below which the mesher takes two positions for one and a point for lying on
    // an edge: the mesh's tolerance, but never above a ten-billionth of the extent of the
    // drawing's box (as the coarse mesh last found it), so that a drawing of a few tolerances
    // across meshes as it would at unit size; and never below four units in the last place of
    // the box's largest coordinate, so that a drawing away from the origin meshes as it would at it.
    double MeshingTolerance() const;
    // The range the mesher computes in: beyond it the products its tests and its refinement are
    // made of overflow, or vanish below the smallest double.
    static constexpr double kLargestCoordinate = 1e100; // of a division point, in size
    static constexpr double kSmallestExtent = 1e-60; // of the drawing's box, its wider side
    // Why the mesher cannot compute with the drawing's coordinates, as a message that names the
    // limit; empty when it can, or when there is no segment. roughMesh refuses such a drawing
    // with this message, counted as a problem, and makes no node and no cell.
    QString RangeFault() const;
    // The point of division k of a segment, where the coarse mesh puts its node.
    static void DivisionPoint(const RMeshEditor& m, const RSegment& s, int k, double& x, double& y);

    std::vector<RPoly> leftPolygon;
    std::vector<RPoly> rightPolygon;
    std::vector<RIntegral> boundaryTables;
    std::vector<RIntegral> regionTables;
    double maxEdgeLength = 0.0;
    // Pieces of segments the mesher could not make (a point it could not insert, an edge it
    // could not recover); each was also reported as a message.
    int meshProblems = 0;
    // Why roughMesh made no mesh of the drawing (beyond the range it computes in, or points it
    // cannot tell apart), as its message says; empty when it made one.
    QString refusal;
    // Cells that still wanted a split when the edge splits ran out of attempts; 0 when the last
    // refinement finished. A mesh left so is coarser than its boundary asks and may hold slivers.
    int unfinishedCells = 0;
    // Node-piece pairs the coarse mesh's check for nodes near a piece has tested, lattice points
    // the last lattice refinement offered, and nodes that NodeNear's squares held for a point:
    // the work they did.
    long long pieceTests = 0;
    long long latticePoints = 0;
    long long nearNodeTests = 0;
    // Path pieces looked at to tell inside from outside by the path check and the removal of
    // cells outside the paths.
    long long pathPieceTests = 0;
    // Outline pieces looked at to find the outline each refinement node lies in (its attribute),
    // over all refinements run.
    long long regionPieceTests = 0;
    // Lets the edge splits run until no cell wants one; for tests and benchmarks of the
    // splitting itself, never for a user's mesh.
    bool unboundedSplits = false;
    // Optional: the phase in words, its progress, and the messages a user should see.
    std::function<void(const QString&)> statusSink;
    std::function<void(int)> progressSink;
    std::function<void(const QString&)> messageSink;

    // Geometry points on no segment that lie inside the domain, in point order.
    std::vector<int> freePoints;
    // Geometry points on no segment that lie outside it, in point order: problems of the path
    // check.
    std::vector<int> outsidePoints;
    // Each problem the path check counted, in its order, with the items it found at fault.
    struct PathProblem {
        enum class Kind {
            NoSegment, // the drawing has none
            OpenChain, // points: where the chain stopped, then where it begins
            ChainMeetsItself, // points: its first point; segments: the one it came back to (a guard: where
                              // chains could branch, the regions are traced instead)
            EnclosesNothing, // points: its first point; segments: the chain
            InnerLineOutside, // segments: the line (an inner line, or a boundary segment on no loop)
            PointOutside, // points: the point
        };
        Kind kind;
        std::vector<int> points;
        std::vector<int> segments;
    };
    std::vector<PathProblem> pathProblems;
    // Set by another thread to ask a running mesher to stop at its next check.
    std::atomic<int> stopRequest {0};

    RMeshEditor& editor;
    RDelaunay& delaunay;
    RTriangleMesh& mesh;

private:
    // Holds the mesh's tolerance at MeshingTolerance() while one meshing step runs, and gives
    // the owner's value back after it.
    class MeshingToleranceScope {
    public:
        explicit MeshingToleranceScope(ROutlineMesher& mesher)
            : mesh_(mesher.mesh)
            , saved_(mesher.mesh.tolerance)
        {
            mesh_.tolerance = mesher.MeshingTolerance();
        }
        ~MeshingToleranceScope() { mesh_.tolerance = saved_; }
        MeshingToleranceScope(const MeshingToleranceScope&) = delete;
        MeshingToleranceScope& operator=(const MeshingToleranceScope&) = delete;

    private:
        RTriangleMesh& mesh_;
        double saved_;
    };
    // The box of every segment's ends and arc division points; all 0 without a segment.
    void DrawingBox(double& xMin, double& yMin, double& xMax, double& yMax) const;
    // Shows a message through the sink, when there is one.
    void Message(const QString& text) const;
    // Deletes the cell; the polygons of boundary recovery follow the last cell into its place.
    void DeleteCell(int cell);
    // Counts a piece of the mesh that could not be made, and says so.
    void Report();
    // The recovery of a piece gave up before it changed anything: said as Report says it, or,
    // while holdRefusals_ is set, only noted in refused_ for another try.
    void Refused();
    bool holdRefusals_ = false;
    bool refused_ = false;
    // Makes no mesh of the drawing, and says why.
    void Refuse(const QString& why);
    // Whether a node of the drawing lies within the meshing distance of a piece of a segment (two
    // successive nodes of segmentNodes, segment s from firstOf[s]) that it does not end.
    bool NodeNearPiece(const std::vector<int>& segmentNodes, const std::vector<size_t>& firstOf);
    std::vector<int> ring_;
    std::vector<int> ringCells_;
    // Squares of NodeNear: nodes are filed by the square of side squareSide_ they lie in, kept
    // in a table by the square's numbers, so that only the squares that hold nodes cost
    // anything, however far apart the parts of the drawing lie.
    void FileNode(int node);
    long long SquareCoord(double v) const;
    bool nodeIndexOn_ = false;
    bool squaresMade_ = false;
    double squareSide_ = 1.0;
    size_t filed_ = 0; // nodes 0..filed_-1 are in the squares
    std::unordered_map<std::uint64_t, std::vector<int>> nodeSquares_;
    std::vector<std::uint64_t> nodeSquareOf_;
    std::vector<char> nodeFiled_;
};

// The closed paths that bound a drawing's domain, found from its boundary segments (kind 1)
// alone, whatever the order they were drawn in. Where no point joins more than two of them, the
// paths are their chains, each from its lowest-numbered segment; otherwise the regions they make
// are traced as the outline editor traces its outlines, every one of them is domain, and each
// group of regions joined at points is bounded by the walk round its outside (a chain on its own
// stays its chain). Either way a point lies in the domain when an odd number of paths wind round
// it, so that a group inside a region of another is a hole in it.
struct TBoundaryLoops {
    std::vector<RPath> paths;
    // What keeps them from bounding a domain: chains that end without closing, and loops or
    // regions that enclose no area as the mesh's nodes follow them.
    std::vector<ROutlineMesher::PathProblem> problems;
    // Boundary segments on no loop (the same region on both sides, as a line joining two groups):
    // they bound nothing and are meshed as inner lines are.
    std::vector<int> unbounding;
};
TBoundaryLoops FindBoundaryLoops(const RMeshEditor& editor);

} // namespace korva
