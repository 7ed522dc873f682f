#pragma once
// Container of a triangle mesh: nodes, cells and the distance tolerance. The point-set
// triangulation fills it through RDelaunay; the outline mesher and its editor (mesher/) keep
// their geometry and tables in classes of their own that refer to it.
#include "platform/DynamicArray.h"

#include <QString>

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
    // What a walk through the cells reads comes first, together in one stretch of memory.
    int node[3] = {-1, -1, -1};
    int neighbor[3] = {-1, -1, -1};
    int opposite[3] = {-1, -1, -1};
    int constraint[3] = {-1, -1, -1}; // < 0 free edge, >= 0 constrained (never flipped)
    double refineKey = 1e35;
    int refineEdge = -1; // listed in the refinement list exactly while >= 0
    int region = -1;
    int state = 0;
    // Which corner the node is (0..2), -1 none.
    int corner(int n) const
    {
        for (int k = 0; k < 3; ++k)
            if (node[k] == n)
                return k;
        return -1;
    }
};

class RTriangleMesh {
public:
    RTriangleMesh();
    ~RTriangleMesh();
    RTriangleMesh(const RTriangleMesh&) = delete;
    RTriangleMesh& operator=(const RTriangleMesh&) = delete;

    // Distance below tolerance (strictly).
    bool isSamePt(double x1, double y1, double x2, double y2) const;
    // Projection strictly inside the segment and distance from its line below tolerance.
    bool isOnSimpleLine(double x, double y, double x1, double y1, double x2, double y2) const;
    // The same with the tolerance given.
    static bool isSamePt(double x1, double y1, double x2, double y2, double tol);
    static bool isOnSimpleLine(double x, double y, double x1, double y1, double x2, double y2, double tol);

    // Nodes and cells grow one entry at a time during a triangulation, so they are plain
    // growable vectors rather than the copy-on-resize arrays of the plot records.
    std::vector<RGridPoint> gridPoint;
    std::vector<RCellTriangle> cell;
    double tolerance = 1e-10;
};

} // namespace korva
