#!/usr/bin/env bash
# The outline mesher beside Triangle (triangle -q30, Debian package triangle-bin) and Gmsh's 2D
# Delaunay mesher (Debian package gmsh) on the same outlines: Korva's mesh_bench figures (squares,
# the circle with a hole, the 1000:1 strip, then the squares with the bound on edge splits
# lifted, then the circle of 10,000 to 100,000 points and lines, then that circle of 1,000 to
# 10,000 points refined), then each reference mesher's
# time, cells, cell rate and angles. A reference that is
# not installed is skipped with a message.
#   bash bench/run_mesh_bench.sh [BUILD_DIR] [N ...]     (default build/release-bench, 50 100 200 400 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release-bench}
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(50 100 200 400 1000)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_BENCH=ON >/dev/null
cmake --build "$build" --target mesh_bench >/dev/null
"$build/bench/mesh_bench" "${sizes[@]}"
# The bound lifted, from 200 divisions on: the splitting alone, which should grow with the cells.
lifted=()
for n in "${sizes[@]}"; do ((n >= 200)) && lifted+=("$n"); done
((${#lifted[@]})) && "$build/bench/mesh_bench" --lifted "${lifted[@]}"
# A circle of 10,000 to 100,000 points and lines: the path check and the coarse mesh, which
# should grow with the points.
"$build/bench/mesh_bench" --circle 10000 20000 40000 100000
# The same circle of 1,000 to 10,000 points refined by edge splits (and the lattice up to 4,000):
# finding the outline of each new node should cost a few pieces, not the whole circle.
"$build/bench/mesh_bench" --refine 1000 4000 10000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Triangle on the same boundaries: a .poly file per case (holes marked by a point inside).
if ! command -v triangle >/dev/null; then
  echo "triangle is not installed (Debian's non-free triangle-bin): no Triangle figures" >&2
else
  python3 - "$work" "${sizes[@]}" <<'PY'
import math, os, subprocess, sys, time
work, sizes = sys.argv[1], [int(a) for a in sys.argv[2:]]

def loop(points):
    return points

def square(n):
    pts = []
    for side in range(4):
        for k in range(n):
            t = k / n
            pts.append([(t, 0), (1, t), (1 - t, 1), (0, 1 - t)][side])
    return [pts], []

def circle_hole():
    outer = [(3 * math.cos(2 * math.pi * k / 160), 3 * math.sin(2 * math.pi * k / 160)) for k in range(160)]
    inner = [(math.cos(2 * math.pi * k / 60), math.sin(2 * math.pi * k / 60)) for k in range(60)]
    return [outer, inner], [(0.0, 0.0)]

def strip():
    pts = [(k, 0) for k in range(1000)] + [(1000, 0)] + [(1000 - k, 1) for k in range(1000)] + [(0, 1)]
    return [pts], []

def write_poly(path, loops, holes):
    nodes, segs = [], []
    for pts in loops:
        first = len(nodes)
        for i, p in enumerate(pts):
            nodes.append(p)
            segs.append((first + i, first + (i + 1) % len(pts)))
    with open(path, "w") as f:
        f.write(f"{len(nodes)} 2 0 0\n")
        for i, (x, y) in enumerate(nodes):
            f.write(f"{i + 1} {x!r} {y!r}\n")
        f.write(f"{len(segs)} 0\n")
        for i, (a, b) in enumerate(segs):
            f.write(f"{i + 1} {a + 1} {b + 1}\n")
        f.write(f"{len(holes)}\n")
        for i, (x, y) in enumerate(holes):
            f.write(f"{i + 1} {x!r} {y!r}\n")

def stats(base):
    node = {}
    with open(base + ".node") as f:
        rows = [l.split() for l in f if l.strip() and not l.startswith("#")]
    for r in rows[1:]:
        node[r[0]] = (float(r[1]), float(r[2]))
    with open(base + ".ele") as f:
        rows = [l.split() for l in f if l.strip() and not l.startswith("#")]
    small, large, under, total = 180.0, 0.0, 0, 0
    for r in rows[1:]:
        a, b, c = (node[t] for t in r[1:4])
        for p, q, s in ((a, b, c), (b, c, a), (c, a, b)):
            u, v = (q[0] - p[0], q[1] - p[1]), (s[0] - p[0], s[1] - p[1])
            cos = (u[0] * v[0] + u[1] * v[1]) / (math.hypot(*u) * math.hypot(*v))
            ang = math.degrees(math.acos(max(-1.0, min(1.0, cos))))
            small, large = min(small, ang), max(large, ang)
            under += ang < 20.0
            total += 1
    return len(rows) - 1, small, large, 100.0 * under / max(total, 1)

cases = [(f"square {n}", square(n)) for n in sizes] + [("circle+hole", circle_hole()), ("strip 1000:1", strip())]
for name, (loops, holes) in cases:
    base = os.path.join(work, name.replace(" ", "_").replace(":", "_").replace("+", "_"))
    write_poly(base + ".poly", loops, holes)
    start = time.perf_counter()
    subprocess.run(["triangle", "-pq30Q", base + ".poly"], check=True)
    seconds = time.perf_counter() - start
    cells, small, large, under = stats(base + ".1")
    print(f"triangle {name:<14} {seconds:.3f} s, {cells} cells, {cells / seconds:.0f} cells/s, "
          f"angles {small:.2f}..{large:.2f}, under 20: {under:.2f} %")
PY
fi

if ! command -v gmsh >/dev/null; then
  echo "gmsh is not installed (apt-get install gmsh): no Gmsh figures" >&2
  exit 0
fi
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
