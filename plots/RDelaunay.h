#pragma once
// Delaunay triangulation of a point set by incremental insertion with Lawson edge flips,
// starting from a super triangle around all points. Works on an RTriangleMesh it does not own;
// the outline mesher (mesher/) drives it through point location, insertion, flips and the walks
// around a node.
//
// The work is spread over three files: RDelaunay.cpp builds a point set's triangulation (the
// order of insertion, the nodes taken, the hull, the cells kept), DelaunayLocate.cpp finds where
// a point lies, DelaunayFlip.cpp splits cells at a new node and flips edges.
#include "plots/InsertionOrder.h"
#include "plots/RRefineList.h"
#include "plots/RTriangleMesh.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace korva {

// What a point location found, and how it was decided.
struct Location {
    // The codes of WhereIsThisPt.
    enum Where { Outside = -1, InCell = 0, OnNode = 1, OnEdge = 2, OnConstrainedEdge = -2 };
    enum How {
        // By the tolerance tests, as the scan of all nodes and then all cells in number order
        // answers: its first match.
        Scan,
        // Inside a cell farther from each of its edges than any tolerance reaches, where the
        // scan's answer is that cell.
        Deep,
        // By exact orientation alone: where splitting at the scan's answer would turn a cell over
        // or leave one without area, the point goes where it lies.
        Exact,
    };
    Where where = Outside;
    How how = Scan;
    int cell = -1; // the cell found, or the first of the edge's two cells
    int otherCell = -1; // the cell across the edge
    int node = -1; // the node found, or the corner of `cell` opposite the edge
    int otherNode = -1; // the corner of `otherCell` opposite the edge
};

// The corners of the triangle that encloses the box from (xMin, yMin) to (xMax, ...) for a
// width w and a height h: apex 2.1 heights above its bottom, base 0.03 heights below it and
// 0.6 widths beyond either side.
inline void EnclosingTriangle(double xMin, double xMax, double yMin, double w, double h, double at[3][2])
{
    at[0][0] = (xMax + xMin) * 0.5;
    at[0][1] = yMin + 2.1 * h;
    at[1][0] = xMin - 0.6 * w;
    at[1][1] = yMin - 0.03 * h;
    at[2][0] = xMax + 0.6 * w;
    at[2][1] = yMin - 0.03 * h;
}

class RDelaunay {
public:
    explicit RDelaunay(RTriangleMesh* mesh);
    ~RDelaunay();
    RDelaunay(const RDelaunay&) = delete;
    RDelaunay& operator=(const RDelaunay&) = delete;

    // Triangulates the n points into the mesh, replacing its nodes and cells. Nodes 0..2 are the
    // super triangle; node k >= 3 is the (k-2)-th accepted input point, in input order. A point
    // within the tolerance of an earlier accepted point, or not finite, is not accepted. The
    // cells cover the convex hull of the accepted points, each of which is a corner of a cell,
    // unless they all lie within the tolerance of one line (then there is no cell).
    void CreateMeshByPoint(int n, const double* x, const double* y);
    // After CreateMeshByPoint: the least width of the cells' hull (the least distance between
    // two parallel lines that hold it), in node coordinates; -1 when it made no cell.
    double HullWidth() const { return hullWidth_; }

    // Point location: 1 on an existing node (node = otherNode = it), 0 inside cell, 2 / -2 on a
    // free / constrained edge of cell (otherCell across it, node and otherNode the corners
    // opposite the edge on either side), -1 outside every cell. The answer is the one a scan of
    // all nodes and then all cells in number order gives; it is found through a walk and a local
    // search where it can be.
    int WhereIsThisPt(double x, double y, int& cell, int& otherCell, int& node, int& otherNode);
    // The same answer as a record.
    Location Find(double x, double y);
    // Where the next point location's walk starts (a cell near the point makes it short); the
    // answer does not depend on it.
    void StartSearchAt(int cell) { lastCell_ = cell; }
    // The plain scan itself; the reference for the indexed search.
    int WhereIsThisPtScan(double x, double y, int& cell, int& otherCell, int& node, int& otherNode) const;
    Location Scan(double x, double y) const;

    // 0 when the node was inserted, 1 when not (coincident node, constrained or missing edge,
    // outside every cell, non-finite position).
    int MeshInsertPoint(double x, double y, int segment, int kind, int outline, double size);
    // Nodes numbered from `first` on are made already but not yet in the triangulation: point
    // location passes over them until InsertNode puts them in. A later call starts anew.
    void HoldNodes(int first);
    // Puts a held node into the triangulation where MeshInsertPoint would put a new node at its
    // place: 0 when inserted, 1 when not (it stays held).
    int InsertNode(int node);

    void swapTriangle();
    // Turns the free edge opposite corner i of the cell into the other diagonal of its two
    // cells, when that keeps both cells counter-clockwise, and then tests the cells around it
    // as an insertion does. Whether it turned.
    bool FlipEdge(int cell, int i);
    void searchPoint(int node, int cell, int& opposite, int& neighbor);
    // The last cell takes the place of the deleted one.
    void deleteTriangle(int cell);
    // Deletes every cell with a corner among the three super nodes.
    void RemoveSuperCells();

    void getMaxAngle(int cell, double& key, int& edge);
    void addTriangleSeq(int cell);
    void delTriangleSeq(int cell);
    void changeTriangleSeq(int from, int to);

    // The lowest-numbered cell that has the node as a corner, or -1; also -1 when the walk around
    // the node finds it on the rim of the mesh (its cells do not close around it).
    int FirstCellOf(int node);
    // The lowest-numbered cell with both nodes as corners, or -1.
    int FirstCellWith(int a, int b);
    // The last node takes the place of `node`, which no cell may name any more: its record, and
    // its name in the cells around it and in those across their outer edges.
    void ReplaceByLastNode(int node);

    // Swap stack: cells awaiting the in-circle test, the top being the last pushed. It grows as
    // an insertion needs; swapCount is its height.
    int swapCount = 0;
    std::vector<int> swapStack;
    // Cells in ascending order of refineKey.
    RRefineList refineList;
    double xMax = -1e30;
    double yMax = -1e30;
    double xMin = 1e30;
    double yMin = 1e30;
    double minEdgeLength = 0.0; // target edge length of the outline mesher
    RTriangleMesh* mesh = nullptr;

    // Forces the plain scans in point location and in the walks around a node (tests compare
    // both); the outline mesher's near-node search follows it.
    bool scanLocate = false;
    // Point locations the local search could not answer and the plain scan did.
    long long fullScans = 0;
    // Cells the local searches around a point's cell have visited, and cells the walks towards
    // a point have passed.
    long long searchVisits = 0;
    long long walkSteps = 0;
    // Looks at an edge that crosses a missing hull edge while the hull is completed.
    long long hullEdgeLooks = 0;
    // Point-set insertions given up for input order's choice of points within the tolerance of
    // one another, and how many nodes each had put in before it stopped.
    long long remakes = 0;
    long long nodesBeforeRemake = 0;
    // While on, a point the walk finds off the mesh is answered -1 without the scan when it is
    // clear of the mesh's rim and outside it. The caller promises that only insertions change
    // the mesh meanwhile (the rim is then known from the cell and node counts).
    bool outsideShortcut = false;

    // The share of the squared circumradius within which a node across an edge makes the edge
    // flip: a node on the circle, or inside it by less than 1e-5 of the squared radius, does not.
    static constexpr double kCircleRatio = 0.99999;

private:
    // --- point location (DelaunayLocate.cpp) ---
    // Where to split for an insertion: InCell or OnEdge with both cells, such that every new cell
    // turns counter-clockwise; any other answer refuses the point.
    Location LocateForInsertion(double x, double y);
    // The point placed by exact orientation alone, walking from cell `from`.
    Location LocateExactly(double x, double y, int from);
    // Whether splitting at the location gives cells that all turn counter-clockwise.
    bool SplitIsSound(const Location& at, double x, double y) const;
    // The scan's verdict on one cell; Outside when the point does not match it.
    Location MatchCell(int c, double x, double y) const;
    Location FindIndexed(double x, double y);
    // The point set's search margin: the tolerance, and what the tolerance tests' rounding can
    // add to it.
    double PointSetMargin() const;
    bool DeepInside(int home, double x, double y) const;
    Location FindNear(double x, double y);
    bool ClearlyOutside(double x, double y);
    template <class Point> Location SearchFrom(int home, const Point* g, double m, double x, double y);
    int Walk(int start, double x, double y);
    // The edge a walk tries first, drawn at random so that no walk can circle for ever.
    int RandomEdge()
    {
        random_ ^= random_ << 13;
        random_ ^= random_ >> 17;
        random_ ^= random_ << 5;
        return static_cast<int>(random_ % 3u);
    }
    // Asks for the cells across the cell's edges and the nodes across them.
    void PrefetchAround(int c) const;

    // --- splits and flips (DelaunayFlip.cpp) ---
    void Split(int p, const Location& at);
    void Push(int c);
    void SetRefinement(int c);
    // Remembers c as a cell of each of its nodes.
    void NoteCell(int c);
    // Fills fan_ with the cells around the node when they close into a ring (1); 0 when the
    // fan is open, -1 when the remembered cell or the links cannot tell.
    int FanOf(int node);
    // The same, also when the scans are forced.
    int Fan(int node);
    void Relink(int neighbour, int nodeInNeighbour, int newOpposite, int newNeighbour);
    // Whether turning the edge opposite corner i of cell c (P the node across it) gives two
    // cells that turn counter-clockwise while the two it replaces do not turn clockwise.
    bool FlipKeepsOrientation(int c, int i, int P) const;
    void Flip(int c, int i, int d, int P);

    // --- the point set (RDelaunay.cpp) ---
    // Inserts the held nodes in the given order, marking in `taken` those that went in.
    void InsertInOrder(const std::vector<int>& order, std::vector<unsigned char>& taken);
    // The same for the first insertion of a point set. Returns, and stops at once when it knows,
    // whether its result must be made again: a node was refused as coincident with a node whose
    // point comes after its own in input order, and input order (`wanted`, then filled, by
    // finite point) takes other points than the insertion did.
    bool InsertInOrder(const std::vector<int>& order, const std::vector<int>& input, std::vector<unsigned char>& taken,
        const std::vector<NodeXY>& points, std::vector<unsigned char>& wanted);
    // Which of the points input order takes: each finite point not within the tolerance of an
    // earlier taken one. `points` lists the finite points in input order.
    std::vector<unsigned char> TakenInInputOrder(const std::vector<NodeXY>& points) const;
    // Turns edges until every edge of the accepted nodes' convex hull is an edge of the mesh,
    // then restores the Delaunay property inside the hull. False when the nodes lie within the
    // tolerance of one line and have no hull to cover.
    bool CompleteHull();
    // Whether the hull (counter-clockwise, nodes on its edges included) lies between two
    // parallel lines nearer together than the tolerance: every node within the tolerance of the
    // line through one of its edges. When not, width receives the least such distance.
    bool ThinnerThanTolerance(const std::vector<int>& hull, double& width) const;
    // Recovers the edge from node u to node v (no node lies between them) by flipping the edges
    // that cross it; the cells it changed are added to `touched`.
    void RecoverEdge(int u, int v, std::vector<int>& touched);
    // Makes the node records of the inserted nodes, numbered in input order, and names them so
    // in the cells. Node k >= 3 was made for finite point input[k]; x and y are the n points.
    void NumberNodesInInputOrder(const std::vector<int>& input, int n, const double* x, const double* y);

    using XY = NodeXY;
    // Node position: from the compact copy while the point set is triangulated, else from the mesh.
    XY Pos(int node) const
    {
        if (pointSet_)
            return xy_[static_cast<size_t>(node)];
        const RGridPoint& g = mesh->gridPoint[static_cast<size_t>(node)];
        return {g.x, g.y};
    }
    bool IsHeld(int node) const { return static_cast<size_t>(node) < held_.size() && held_[static_cast<size_t>(node)]; }

    // On while CreateMeshByPoint inserts: node positions come from xy_, where the nodes are
    // numbered in the order they go in (so that the nodes of nearby cells lie near each other in
    // memory), and every cell is known to turn counter-clockwise.
    bool pointSet_ = false;
    double margin_ = 0.0;
    double hullWidth_ = -1.0;
    int lastCell_ = 0;
    std::uint32_t random_ = 0x9e3779b9u;
    std::vector<XY> xy_; // node positions packed for the walks while the locator runs
    std::vector<int> visit_;
    // SearchFrom's visited cells: cell c is marked when visitMark_[c] equals visitRound_.
    std::vector<std::uint32_t> visitMark_;
    std::uint32_t visitRound_ = 0;
    // The rim of the mesh (node pairs of the edges without a neighbour) for ClearlyOutside, valid
    // for the cell and node counts it was found at; empty when a cell is not counter-clockwise.
    std::vector<std::pair<int, int>> rim_;
    size_t rimCells_ = static_cast<size_t>(-1);
    size_t rimNodes_ = 0;
    bool rimUsable_ = false;
    // Per node, a cell recently seen with it as a corner (checked before use).
    std::vector<int> nodeCell_;
    std::vector<int> fan_;
    // Per node: 1 while it is held out of the triangulation (HoldNodes).
    std::vector<unsigned char> held_;
    // The node a refused insertion found the point on, -1 none.
    int coincident_ = -1;
};

} // namespace korva
