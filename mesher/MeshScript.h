#pragma once
// A small text description of a drawing, built through the editor's checks: the input of the
// korva-mesh tool and of the tests and fuzzing that drive the editor from text.
#include "mesher/RMeshEditor.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace korva {

struct TMeshScriptLimits {
    int maxItems = 100000; // points and segments each
    int maxDivisions = 1000;
    // Snapshot every change for the caller's undo after the script; when false, only changes
    // that an undo line of the script itself may reach are snapshotted.
    bool keepUndo = true;
};

struct TMeshScriptResult {
    QStringList log; // the editor's messages and the script's errors, in order
    std::vector<int> logLines; // the script line of each entry of the log, from 1
    int errors = 0; // lines that could not be run
};

// The format, one command a line; '#' starts a comment; numbers use '.' as decimal point:
//   point X Y [attr=N]
//   line P1 P2 [kind=K] [div=N] [ratio=R] [attr=N] [region=N]
//   arc P1 P2 RADIUS [kind=K] [div=N] [ratio=R] [attr=N] [region=N]
//   delete-segment S | delete-point P | undo | redo
// Points and segments are numbered from 0 in the order they stand (deletion moves the last one
// into the hole). Defaults: kind 1, div 1, ratio 0, attr 0, region 0 (the attribute of the
// outline a segment closes).
QString MeshScriptFormat();

// Runs the script on the mesh (which should have an undo depth of 2 or more for undo and redo).
// Every change pushes an undo snapshot first (see keepUndo). Messages of the checks go to the log; the
// installed UI services are replaced while the script runs.
TMeshScriptResult RunMeshScript(RMeshEditor& mesh, const QString& script, const TMeshScriptLimits& limits = {});

// Whether another segment joins the same two points along the same line: each one's division
// points lie on the other (the same line, an arc drawn the same way, an arc of one division or
// one too flat to leave the chord). The checks let such a pair stand, since they meet only at
// shared end points, but together they bound nothing.
bool RepeatsSegment(const RMeshEditor& mesh, const RSegment& s);

// The area of an outline as the mesher meshes it, its arcs walked through their division points,
// signed as ROutline::area.
double MeshedOutlineArea(const RMeshEditor& mesh, const std::vector<int>& list);

// The drawing as text: points with their groups, segments, outlines with their meshed areas and
// handles, paths and groups.
QStringList DescribeMesh(const RMeshEditor& mesh);

} // namespace korva
