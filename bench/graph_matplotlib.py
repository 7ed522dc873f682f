"""Draws the benchmark's curve with matplotlib to a PNG of the page's size; prints the median time in seconds."""
import sys
import statistics
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def main():
    data_path, width, height, dpi, out, repeats = sys.argv[1:7]
    width, height, dpi, repeats = int(width), int(height), float(dpi), int(repeats)
    data = np.fromfile(data_path, dtype="<f8").reshape(-1, 2)
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
        # The same frame on the page as the graph page: (80, 50) - (220, 180) of 297 x 210.
        ax = fig.add_axes([80 / 297, 50 / 210, 140 / 297, 130 / 210])
        ax.plot(data[:, 0], data[:, 1], linewidth=0.5, color="blue")
        ax.grid(True)
        fig.savefig(out, dpi=dpi)
        plt.close(fig)
        times.append(time.perf_counter() - start)
    print(f"{statistics.median(times):.6f}")


if __name__ == "__main__":
    main()
