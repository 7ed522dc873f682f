#!/usr/bin/env python3
"""Longest arrow, in page millimetres, of the contour-grid example's vector frame drawn over
other node sets: each set is written as the example's data file (value x + y, the vector
(1, 0.5) at every node, so that every arrow is as long as the longest), its first page is
exported as PostScript by korva-render, and the arrows drawn whole are read back from the
PostScript. One column per build's tools folder, to set builds side by side.

usage: arrow_lengths.py TOOLSDIR [TOOLSDIR ...] [--only PART-OF-A-SET'S-NAME] [--ratio R]
"""
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.environ.get("KORVA_EXAMPLES", os.path.join(HERE, "..", "examples"))


# The sets: grids as they are, with noise and turned and rounded; random, polar and ring sets;
# rows near a line (within the page's tolerance, 1e-8 of the box's larger side, and just
# outside it), thin strips, a line with one node off it, near and far, and a decimal line.
def row(n, angle_deg, half_width_in_tol, seed=5):
    """n nodes at random along a unit line at the angle, spread +-half_width_in_tol times the
    page's tolerance (1e-8 of the larger range) across it."""
    a = math.radians(angle_deg)
    c, s = math.cos(a), math.sin(a)
    tol = 1e-8 * max(abs(c), abs(s))
    r = random.Random(seed)
    nodes = []
    for _ in range(n):
        along = r.random()
        off = half_width_in_tol * tol * (2 * r.random() - 1)
        nodes.append((0.5 + along * c - off * s, 0.5 + along * s + off * c))
    return nodes


def strip(n, angle_deg, half_width, seed=5):
    a = math.radians(angle_deg)
    c, s = math.cos(a), math.sin(a)
    r = random.Random(seed)
    nodes = []
    for _ in range(n):
        along = r.random()
        off = half_width * (2 * r.random() - 1)
        nodes.append((0.5 + along * c - off * s, 0.5 + along * s + off * c))
    return nodes


def line_plus_one(n):
    """n - 1 nodes on the line (i, 2i) and one well off it."""
    nodes = [(float(i), 2.0 * i) for i in range(n - 1)]
    nodes.append((0.6 * (n - 1), 0.4 * (n - 1)))
    return nodes


def exact_line_near_one(n):
    """n - 1 nodes on the line (i, 2i), exact in doubles, and one 1e-3 off its middle."""
    nodes = [(float(i), 2.0 * i) for i in range(n - 1)]
    mid = (n - 1) // 2
    nodes.append((float(mid), 2.0 * mid + 1e-3))
    return nodes


def row_and_node_off(n, off):
    """n - 1 nodes evenly along a unit row and one off its middle."""
    return [(k / (n - 2), 0.0) for k in range(n - 1)] + [(0.5, off)]


def decimal_line(n):
    """n - 1 nodes on the line (k 0.1, k 0.2), whose coordinates carry rounding, and one 1e-3
    off its middle."""
    nodes = [(k * 0.1, k * 0.2) for k in range(n - 1)]
    mid = (n - 1) // 2
    nodes.append((mid * 0.1, mid * 0.2 + 1e-3))
    return nodes


def grid(w, turn_deg=0.0, noise=0.0, digits=None):
    t = math.radians(turn_deg)
    c, s = math.cos(t), math.sin(t)
    nodes = []
    for j in range(w):
        for i in range(w):
            x, y = i / (w - 1), j / (w - 1)
            ex = noise * (((i * 7 + j * 13) % 11) / 5.0 - 1.0)
            ey = noise * (((i * 5 + j * 3) % 7) / 3.0 - 1.0)
            p = [x * c - y * s + ex, x * s + y * c + ey]
            if digits:
                p = [float("%.*g" % (digits, q)) for q in p]
            nodes.append(tuple(p))
    return nodes


def scattered(n, seed=7):
    r = random.Random(seed)
    return [(r.random(), r.random()) for _ in range(n)]


def polar(rings, per_ring):
    nodes = []
    for k in range(rings):
        radius = k / (rings - 1)
        for i in range(per_ring):
            nodes.append((radius * math.cos(2 * math.pi * i / per_ring), radius * math.sin(2 * math.pi * i / per_ring)))
    return nodes


def annulus():
    """The manual's ring: 216 nodes on six circles of radius 0.5 to 1."""
    nodes = []
    for k in range(6):
        radius = 0.5 + 0.1 * k
        for i in range(36):
            a = 2 * math.pi * i / 36
            nodes.append((radius * math.cos(a), radius * math.sin(a)))
    return nodes


def sets():
    out = [
        ("grid 40x40 exact", grid(40)),
        ("grid 40x40 noise 1e-9", grid(40, noise=1e-9)),
        ("grid 20x20 turned 30, 6 digits", grid(20, 30, digits=6)),
        ("grid 40x40 turned 30, 6 digits", grid(40, 30, digits=6)),
        ("random 1,100", scattered(1100)),
        ("random 2,000", scattered(2000)),
        ("random 20,000", scattered(20000)),
        ("polar 11x200", polar(11, 200)),
        ("ring 216 (manual)", annulus()),
    ]
    for n in (1000, 100000):
        for angle, name in ((0, "x"), (90, "y"), (45, "diagonal"), (-45, "other diagonal"), (30, "30 deg")):
            for f, inside in ((0.4, "inside"), (0.55, "outside")):
                out.append(("row %d along %s, +-%.2f tol (%s)" % (n, name, f, inside), row(n, angle, f)))
            out.append(("strip %d along %s, +-4e-6" % (n, name), strip(n, angle, 4e-6)))
        out.append(("line plus one node, %d" % n, line_plus_one(n)))
        out.append(("decimal line, %d" % n, decimal_line(n)))
        out.append(("exact line, one node 1e-3 off, %d" % n, exact_line_near_one(n)))
    for off in (1e-3, 2.5e-3, 5e-3, 1e-2, 2.5e-2):
        out.append(("row of 1000, one node %g off its middle (%.2f mm on the page)" % (off, off * 210),
                    row_and_node_off(1000, off)))
    out.append(("decimal line, 2,000", decimal_line(2000)))
    out.append(("line plus one node, 5,001", line_plus_one(5001)))
    out.append(("exact line, one node 1e-3 off, 5,001", exact_line_near_one(5001)))
    out.append(("decimal line, 200,000", decimal_line(200000)))
    out.append(("line plus one node, 200,000", line_plus_one(200000)))
    return out


def write_data(path, nodes):
    with open(path, "w") as f:
        f.write("%d\n" % len(nodes))
        for x, y in nodes:
            f.write("%.17g %.17g\n" % (x, y))
        for t in ("0", "0.5", "1"):
            f.write(t + "\n")
            for x, y in nodes:
                f.write("%.17g 1 0.5\n" % (x + y))


NUM = r"(-?[0-9.]+E[-+][0-9]+)"
POINT = re.compile(NUM + r" u +" + NUM + r" u (moveto|lineto)")


def subpaths(ps):
    paths = []
    for line in ps.splitlines():
        m = POINT.search(line)
        if not m:
            continue
        p = (float(m.group(1)), float(m.group(2)))
        if m.group(3) == "moveto":
            paths.append([p])
        elif paths:
            paths[-1].append(p)
    return paths


def arrows(ps):
    """(tail, tip) of every arrow drawn whole: a shaft of two points, then a head of three whose
    middle is the shaft's tip."""
    paths = subpaths(ps)
    found = []
    for a, b in zip(paths, paths[1:]):
        if len(a) == 2 and len(b) == 3 and b[1] == a[1] and a[0] != a[1]:
            found.append((a[0], a[1]))
    return found


def longest_arrow(tools, nodes, ratio):
    folder = tempfile.mkdtemp(prefix="arrows-")
    try:
        for name in ("contour-grid.Korva",):
            text = open(os.path.join(EXAMPLES, name), encoding="utf-8-sig").read()
            if ratio is not None:
                text = text.replace("\n1,1,2,1,0\n", "\n1,1,2,%s,0\n" % ratio)
            with open(os.path.join(folder, name), "w", encoding="utf-8-sig") as f:
                f.write(text)
        write_data(os.path.join(folder, "contour-grid.txt"), nodes)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        run = subprocess.run([os.path.join(tools, "korva-render"), "--export", "ps", "--range", "1-1",
                              os.path.join(folder, "contour-grid.Korva"), os.path.join(folder, "out")],
                             env=env, capture_output=True, text=True)
        # Status 3: every page was written, but one drew "Invalid data" (the example's frame
        # without vectors over nodes that give no cell); the vector page is still there.
        if run.returncode not in (0, 3):
            return None, "status %d: %s" % (run.returncode, run.stderr.strip()[-200:])
        ps = open(os.path.join(folder, "out", "contour-grid.PS")).read()
        found = arrows(ps)
        if not found:
            return None, "no arrow"
        return max(math.dist(t, e) for t, e in found), "%d arrows" % len(found)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    args = sys.argv[1:]
    only = None
    ratio = None
    if "--only" in args:
        i = args.index("--only")
        only = args[i + 1]
        del args[i:i + 2]
    if "--ratio" in args:
        i = args.index("--ratio")
        ratio = args[i + 1]
        del args[i:i + 2]
    tools = args
    print("| set | " + " | ".join(tools) + " |")
    print("|---|" + "---|" * len(tools))
    for name, nodes in sets():
        if only and only not in name:
            continue
        cells = []
        for t in tools:
            length, note = longest_arrow(t, nodes, ratio)
            cells.append("%.2f mm" % length if length is not None else note)
        print("| %s | %s |" % (name, " | ".join(cells)), flush=True)


if __name__ == "__main__":
    main()
