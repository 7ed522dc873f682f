#!/usr/bin/env bash
# The outline mesher beside Gmsh's 2D Delaunay mesher (Debian package gmsh) on the unit square
# with N divisions per side: Korva's mesh_bench figures, then Gmsh's time, cells, cell rate and
# smallest angle for the same outline and edge size, on one thread.
#   bash bench/run_mesh_bench.sh [BUILD_DIR] [N ...]     (default build/release-bench, 50 200)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release-bench}
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(50 200)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_BENCH=ON >/dev/null
cmake --build "$build" --target mesh_bench >/dev/null
"$build/bench/mesh_bench" "${sizes[@]}"
if ! command -v gmsh >/dev/null; then
  echo "gmsh is not installed (apt-get install gmsh): no reference figures" >&2
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in "${sizes[@]}"; do
  cat >"$work/square.geo" <<GEO
h = 1.0 / $n;
Point(1) = {0, 0, 0, h}; Point(2) = {1, 0, 0, h}; Point(3) = {1, 1, 0, h}; Point(4) = {0, 1, 0, h};
Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};
Transfinite Curve{1, 2, 3, 4} = $((n + 1));
Curve Loop(1) = {1, 2, 3, 4}; Plane Surface(1) = {1};
Mesh.Algorithm = 5;
GEO
  start=$(date +%s.%N)
  gmsh -2 -nt 1 -v 0 "$work/square.geo" -o "$work/square.msh" >/dev/null
  end=$(date +%s.%N)
  python3 - "$work/square.msh" "$n" "$start" "$end" <<'PY'
import math, sys
path, n, start, end = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
lines = open(path).read().split("\n")
nodes, cells, smallest = {}, 0, 180.0
i = lines.index("$Nodes") + 2
while lines[i] != "$EndNodes":
    count = int(lines[i].split()[3])
    tags = [int(t) for t in lines[i + 1 : i + 1 + count]]
    for k, tag in enumerate(tags):
        x, y, _ = map(float, lines[i + 1 + count + k].split())
        nodes[tag] = (x, y)
    i += 1 + 2 * count
i = lines.index("$Elements") + 2
while lines[i] != "$EndElements":
    kind, count = int(lines[i].split()[2]), int(lines[i].split()[3])
    if kind == 2:
        for row in lines[i + 1 : i + 1 + count]:
            a, b, c = (nodes[int(t)] for t in row.split()[1:4])
            cells += 1
            for p, q, r in ((a, b, c), (b, c, a), (c, a, b)):
                u, v = (q[0] - p[0], q[1] - p[1]), (r[0] - p[0], r[1] - p[1])
                cos = (u[0] * v[0] + u[1] * v[1]) / (math.hypot(*u) * math.hypot(*v))
                smallest = min(smallest, math.degrees(math.acos(max(-1.0, min(1.0, cos)))))
    i += 1 + count
seconds = end - start
print(f"gmsh square {n}: {seconds:.3f} s, {cells} cells, {cells / seconds:.0f} cells/s, smallest angle {smallest:.1f}")
PY
done
