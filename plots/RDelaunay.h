#pragma once
// Delaunay triangulation of a point set by incremental insertion with Lawson edge flips,
// starting from a super triangle around all points. Works on an RTriangleMesh it does not own;
// the outline mesher (mesher/) drives it through point location, insertion, flips and the walks
// around a node.
#include "plots/RTriangleMesh.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace korva {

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
    // While on, a point the walk finds off the mesh is answered -1 without the scan when it is
    // clear of the mesh's rim and outside it. The caller promises that only insertions change
    // the mesh meanwhile (the rim is then known from the cell and node counts).
    bool outsideShortcut = false;

private:
    // Point location for an insertion: 0 inside cell c, 2 on the free edge between c and d
    // that can be split; any other answer refuses the point.
    int Locate(double x, double y, int& c, int& d, int& n1, int& n2);
    void Split(int p, int r, int c, int d, int n1, int n2);
    // Whether splitting cell c (r 0), or c and the cell across its edge opposite n1 whose far
    // corner is n2 (r 2), at the point leaves no cell turned over, decided exactly: every new
    // cell is counter-clockwise or, when `flat` is given, flat along its outer edge where the
    // flips that follow take it away (*flat is then set).
    bool SplitKeepsOrientation(double x, double y, int r, int c, int n1, int n2, bool* flat = nullptr) const;
    // Where the point lies by exact orientation, walking from cell c: 0 inside cell c, 2 on the
    // free edge between c and d (n1, n2 the corners opposite it), -1 anywhere else.
    int PlaceExactly(double x, double y, int& c, int& d, int& n1, int& n2);
    // The scan's verdict on one cell: -100 when the point does not match it.
    int MatchCell(int c, double x, double y, int& cell, int& otherCell, int& node, int& otherNode) const;
    int LocateIndexed(double x, double y, int& cell, int& otherCell, int& node, int& otherNode);
    bool DeepInside(int home, double x, double y) const;
    int LocateNear(double x, double y, int& cell, int& otherCell, int& node, int& otherNode);
    bool ClearlyOutside(double x, double y);
    template <class Point>
    int SearchFrom(
        int home, const Point* g, double m, double x, double y, int& cell, int& otherCell, int& node, int& otherNode);
    void Push(int c);
    void SetRefinement(int c);
    // Remembers c as a cell of each of its nodes.
    void NoteCell(int c);
    // Fills fan_ with the cells around the node when they close into a ring (1); 0 when the
    // fan is open, -1 when the remembered cell or the links cannot tell.
    int FanOf(int node);
    void Relink(int neighbour, int nodeInNeighbour, int newOpposite, int newNeighbour);
    bool FlipKeepsOrientation(int c, int i, int p) const;
    // Whether the cell's corners lie on one line, decided exactly.
    bool IsFlat(int c) const;
    void Flip(int c, int i, int d, int p);
    // The in-circle flips of the swap stack, while the budget lasts.
    void SwapWithin(long long& budget);
    // Flips the outer edge of the flat cell a split left, when it is still there; whether it did.
    bool TurnFlatCell();
    void FinestBucket(double x, double y, int& i, int& j) const;
    int Bucket(int level, int i, int j) const;
    int Walk(int start, double x, double y);
    // The edge a walk tries first, drawn at random so that no walk can circle for ever.
    int RandomEdge()
    {
        random_ ^= random_ << 13;
        random_ ^= random_ >> 17;
        random_ ^= random_ << 5;
        return static_cast<int>(random_ % 3u);
    }
    // Where the walk towards (x, y) starts: the hint of the finest bucket that has one.
    int StartCell(double x, double y) const;
    // Asks the memory for what the walk towards (x, y) will read first, one stage of the chain
    // at a time: 0 the finest bucket, 1 the start cell, 2 (once that is near) its nodes.
    void PrefetchStart(double x, double y, int stage) const;
    // Asks for the cells across the cell's edges and the nodes across them.
    void PrefetchAround(int c) const;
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
    // The last point location answered from a cell the point lies deep inside.
    bool deepInside_ = false;
    // The split being made leaves a flat cell for the flips to take away; that cell, -1 none.
    bool flatSplit_ = false;
    int flatCell_ = -1;
};

} // namespace korva
