#pragma once
// Whether a mesh the outline mesher made is sound: what the tool's exit status and the tests rely
// on instead of trusting the mesher to have said so.
#include "mesher/ROutlineMesher.h"

#include <QStringList>

namespace korva {

struct TMeshSoundness {
    // One line per failed check, each beginning "unsound: "; empty for a sound mesh.
    QStringList faults;
    // What the cells cover, and what they must cover: the regions the boundary segments make,
    // through the division points (FindBoundaryLoops), outlines less their holes (an island in a
    // hole counts again).
    double coveredArea = 0.0;
    double domainArea = 0.0;
    bool sound() const { return faults.isEmpty(); }
};

// Checks the mesh of the mesher's drawing, once CheckPath found no problem and roughMesh ran
// (with or without a refinement): the problems the mesher reported, a mesh without cells, a
// region that encloses no area as the nodes follow it, cells turned over or flat, cells whose
// centroid lies outside every outline or in a hole, cell edges that cross a segment or touch it
// between its division points, and the covered area against the domain's. The domain is found
// from the drawing again, not from the paths the mesh was made with. Signs
// are decided exactly; the areas may differ by their rounding only. A drawing beyond the range
// the mesher computes in gets the one line that says so.
TMeshSoundness CheckMeshSoundness(const ROutlineMesher& mesher);

// One line of figures of the mesh: "mesh nodes N cells M min angle A max angle B under 10 C
// under 20 D inverted E area F", the angles of the cells in degrees, C and D the cells whose
// smallest angle is below 10 and 20 degrees, E the cells turned over or flat (by the exact
// orientation, as the soundness check tells them) and F the area the cells cover. N counts the
// mesh's own nodes, as the mesh file lists them: not the three that enclose the drawing.
QString MeshStatistics(const RTriangleMesh& mesh);

} // namespace korva
