#pragma once
// Delaunay triangulation of a point set by incremental insertion with Lawson edge flips,
// starting from a super triangle around all points. Works on an RTriangleMesh it does not own;
// the outline mesher adds its boundary recovery and refinement to this class.
#include "plots/RTriangleMesh.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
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

// Cells ordered by refinement key, equal keys in the order they were listed. Only the first is
// ever taken, so the cells are kept in a binary heap with each entry's place remembered: listing,
// removing and renaming a cell cost log n.
class RRefineList {
public:
    bool empty() const { return heap_.empty(); }
    size_t size() const { return heap_.size(); }
    int front() const { return heap_.front().cell; }
    void clear();
    void add(int cell, double key);
    // Removes the cell's entry (of those with key `key`, the first, when a cell stands twice).
    void remove(int cell, double key);
    // remove(cell, oldKey) followed by add(cell, newKey).
    void rekey(int cell, double oldKey, double newKey);
    // The cell's entry now names `to`, in the same place.
    void rename(int from, int to, double key);
    // The cells in order.
    std::vector<int> cells() const;

private:
    struct Entry {
        double key = 0.0;
        std::uint64_t seq = 0;
        int cell = -1;
        int slot = -1; // slots_[slot] is the entry's place in the heap
        bool operator<(const Entry& o) const { return key < o.key || (key == o.key && seq < o.seq); }
    };
    // Detaches the entry a removal of the cell means from the cell; its slot, -1 none.
    int pick(int cell, double key);
    void own(int cell, int slot);
    void put(size_t at, const Entry& e);
    void up(size_t at);
    void down(size_t at);
    std::vector<Entry> heap_;
    std::vector<size_t> slots_;
    std::vector<int> freeSlots_;
    std::vector<int> handle_; // each listed cell's slot, -1 none
    std::multimap<int, int> extra_; // slots of a cell listed more than once
    std::uint64_t next_ = 1;
};

// One named integration table of the outline mesher.
struct RIntegral {
    QString name;
    std::vector<int> items;
};

class RDelaunay {
public:
    explicit RDelaunay(RTriangleMesh* mesh);
    ~RDelaunay();
    RDelaunay(const RDelaunay&) = delete;
    RDelaunay& operator=(const RDelaunay&) = delete;

    // Triangulates the n points into the mesh, replacing its nodes and cells. Nodes 0..2 are the
    // super triangle; node k >= 3 is the (k-2)-th accepted input point. Cells touching a super
    // node are removed at the end.
    void CreateMeshByPoint(int n, const double* x, const double* y);

    // Point location: 1 on an existing node (node = otherNode = it), 0 inside cell, 2 / -2 on a
    // free / constrained edge of cell (otherCell across it, node and otherNode the corners
    // opposite the edge on either side), -1 outside every cell. The answer is the one a scan of
    // all nodes and then all cells in number order gives; during CreateMeshByPoint it is found
    // through a walk and a local search instead of the scan.
    int WhereIsThisPt(double x, double y, int& cell, int& otherCell, int& node, int& otherNode);
    // Where the next point location's walk starts (a cell near the point makes it short); the
    // answer does not depend on it.
    void StartSearchAt(int cell) { lastCell_ = cell; }
    // The plain scan itself; the reference for the indexed search.
    int WhereIsThisPtScan(double x, double y, int& cell, int& otherCell, int& node, int& otherNode) const;

    // 0 when the node was inserted, 1 when not (coincident node, constrained or missing edge,
    // outside every cell, non-finite position).
    int MeshInsertPoint(double x, double y, int segment, int kind, int outline, double size);

    void swapTriangle();
    void searchPoint(int node, int cell, int& opposite, int& neighbor);
    void deleteTriangle(int cell);

    void getMaxAngle(int cell, double& key, int& edge);
    void addTriangleSeq(int cell);
    void delTriangleSeq(int cell);
    void changeTriangleSeq(int from, int to);

    // Outline mesher (defined in mesher/).
    // Counts what keeps the drawing from being meshed (0: it can be), selecting the items at
    // fault; rebuilds the mesh's closed paths and freePoints.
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
    void setAgainstTriangle(int a, int b);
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
    // The lowest-numbered cell with both nodes as corners, or -1.
    int FirstCellWith(int a, int b);
    void deleteGridPoint(int node);
    // Whether some node lies closer than the mesh's tolerance to (x, y).
    bool NodeNear(double x, double y);
    // While on, NodeNear looks only at the nodes filed near the point in a bucket grid; nodes
    // added at the end are filed as they come, and a node moved by smoothing is filed anew.
    void IndexNodes(bool on);
    // The closing phase of the refinements.
    void removeThreeCellNodes();

    std::vector<RPoly> leftPolygon;
    std::vector<RPoly> rightPolygon;
    std::vector<RIntegral> boundaryTables;
    std::vector<RIntegral> regionTables;
    double maxEdgeLength = 0.0;
    // Pieces of segments the mesher could not make (a point it could not insert, an edge it
    // could not recover); each was also reported as a message.
    int meshProblems = 0;
    // Optional: the phase in words and its progress.
    std::function<void(const QString&)> statusSink;
    std::function<void(int)> progressSink;

    // Geometry points on no segment that lie inside the domain, in point order.
    std::vector<int> freePoints;
    // Set by another thread to ask a running mesher to stop at its next check.
    std::atomic<int> stopRequest {0};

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

    // Forces the plain scans in CreateMeshByPoint and in the outline mesher's point location,
    // neighbourhood and near-node searches (tests compare both).
    bool scanLocate = false;

private:
    // The scan's verdict on one cell: -100 when the point does not match it.
    int MatchCell(int c, double x, double y, int& cell, int& otherCell, int& node, int& otherNode) const;
    int LocateIndexed(double x, double y, int& cell, int& otherCell, int& node, int& otherNode);
    int LocateNear(double x, double y, int& cell, int& otherCell, int& node, int& otherNode);
    template <class Point>
    int SearchFrom(
        int home, const Point* g, double m, double x, double y, int& cell, int& otherCell, int& node, int& otherNode);
    void Push(int c);
    void SetRefinement(int c);
    // Remembers c as a cell of each of its nodes.
    void NoteCell(int c);
    // The lowest-numbered cell that has the node as a corner, or -1.
    int FirstCellOf(int node);
    // Fills fan_ with the cells around the node when they close into a ring (1); 0 when the
    // fan is open, -1 when the remembered cell or the links cannot tell.
    int FanOf(int node);
    void Relink(int neighbour, int nodeInNeighbour, int newOpposite, int newNeighbour);
    bool FlipKeepsOrientation(int c, int i, int p) const;
    void Flip(int c, int i, int d, int p);
    void FinestBucket(double x, double y, int& i, int& j) const;
    int Bucket(int level, int i, int j) const;
    int Walk(int start, double x, double y);
    struct XY {
        double x, y;
    };
    // Node position: from the compact copy while the locator runs, else from the mesh.
    XY Pos(int node) const
    {
        if (locatorOn_)
            return xy_[static_cast<size_t>(node)];
        const RGridPoint& g = mesh->gridPoint[static_cast<size_t>(node)];
        return {g.x, g.y};
    }

    // Locator used while CreateMeshByPoint runs: bucket grids over the points' box whose
    // entries name a cell near the last node inserted into the bucket.
    bool locatorOn_ = false;
    int levels_ = 0;
    double bucketW_ = 0.0;
    double bucketH_ = 0.0;
    double margin_ = 0.0;
    int lastCell_ = 0;
    std::uint32_t random_ = 0x9e3779b9u;
    std::vector<int> hint_;
    std::vector<XY> xy_; // node positions packed for the walks while the locator runs
    std::vector<int> visit_;
    // Per node, a cell recently seen with it as a corner (checked before use).
    std::vector<int> nodeCell_;
    std::vector<int> fan_;
    std::vector<int> ring_;
    std::vector<int> ringCells_;
    // Bucket grid of NodeNear.
    void FileNode(int node);
    int NodeBucket(double x, double y) const;
    int BucketCoord(double v, double origin) const;
    bool nodeIndexOn_ = false;
    int gridSide_ = 0;
    double gridX0_ = 0.0;
    double gridY0_ = 0.0;
    double gridW_ = 1.0;
    size_t filed_ = 0; // nodes 0..filed_-1 are in the grid
    std::vector<std::vector<int>> nodeBuckets_;
    std::vector<int> nodeBucketOf_;
};

} // namespace korva
