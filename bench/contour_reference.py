"""Reference timings for the contour benchmark; prints the best time in seconds.

delaunay DATA REPEATS: scipy.spatial.Delaunay of the points in DATA (little-endian x, y, v doubles)
as a script calls it, tri = Delaunay(points), the triangulation held until the next one is made;
after one untimed run, prints the median and the best seconds of REPEATS runs of the call alone.
contour DATA WIDTH HEIGHT DPI OUT REPEATS LEVELS...: matplotlib Triangulation, tricontourf,
tricontour and clabel of the same points to a PNG of WIDTH x HEIGHT pixels.
"""
import sys
import time

import numpy as np


def load(path):
    return np.fromfile(path, dtype="<f8").reshape(-1, 3)


def delaunay(path, repeats):
    from scipy.spatial import Delaunay

    data = load(path)
    points = np.ascontiguousarray(data[:, :2])
    times = []
    tri = None
    for run in range(repeats + 1):  # run 0 warms up
        start = time.perf_counter()
        made = Delaunay(points)
        seconds = time.perf_counter() - start
        # Dropping each result at once, as a bare Delaunay(points) statement does, hands its
        # memory back to the system and makes every call fault it in afresh: that doubles
        # the time of a call, which no script that keeps its triangulation pays.
        tri = made
        if run > 0:
            times.append(seconds)
    del tri, made
    times.sort()
    n = len(times)
    median = times[n // 2] if n % 2 else (times[n // 2 - 1] + times[n // 2]) / 2
    return median, times[0]


def contour(path, width, height, dpi, out, repeats, levels):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import matplotlib.tri as mtri

    data = load(path)
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
        # The same frame on the page as the contour page: (40, 30) - (250, 190) of 297 x 210.
        ax = fig.add_axes([40 / 297, 30 / 210, 210 / 297, 160 / 210])
        ax.set_aspect("equal")
        tri = mtri.Triangulation(data[:, 0], data[:, 1])
        ax.tricontourf(tri, data[:, 2], levels=levels, cmap="jet", extend="both")
        lines = ax.tricontour(tri, data[:, 2], levels=levels, colors="black", linewidths=0.5)
        ax.clabel(lines, fontsize=5)
        fig.savefig(out, dpi=dpi)
        plt.close(fig)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    mode = sys.argv[1]
    if mode == "delaunay":
        median, best = delaunay(sys.argv[2], int(sys.argv[3]))
        print(f"{median:.6f} {best:.6f}")
    else:
        path, width, height, dpi, out, repeats = sys.argv[2:8]
        levels = [float(v) for v in sys.argv[8:]]
        print(f"{contour(path, int(width), int(height), float(dpi), out, int(repeats), levels):.6f}")


if __name__ == "__main__":
    main()
