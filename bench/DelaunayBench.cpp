// Delaunay triangulation of uniform random nodes (1e4, 1e5, 1e6 by default) in their given
// order, beside scipy.spatial.Delaunay (python3-scipy) and, when it was found at configure time,
// CGAL's Delaunay_triangulation_2 (libcgal-dev) on the same nodes; best of a few rounds each.
// A round runs each program once in turn, so that a busy machine slows all of them alike.
//
//   delaunay_bench [N ...]
#include "plots/RDelaunay.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

using namespace korva;

namespace {

// Runs a reference program and reads the seconds it prints; a negative value when it fails.
double Reference(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1.0;
    double seconds = -1.0;
    if (std::fscanf(pipe, "%lf", &seconds) != 1)
        seconds = -1.0;
    return pclose(pipe) == 0 ? seconds : -1.0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    const std::string data = "/tmp/korva_delaunay_bench_" + std::to_string(getpid()) + ".bin";
    std::printf("%-9s %10s %10s %10s %10s %9s %9s\n", "nodes", "cells", "korva s", "scipy s", "cgal s", "vs scipy",
        "vs cgal");
    for (const int n : sizes) {
        std::mt19937_64 random(12345);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n)), raw;
        raw.reserve(3 * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            x[static_cast<size_t>(i)] = uniform(random);
            y[static_cast<size_t>(i)] = uniform(random);
            raw.insert(raw.end(), {x[static_cast<size_t>(i)], y[static_cast<size_t>(i)], 0.0});
        }
        FILE* out = std::fopen(data.c_str(), "wb");
        if (!out || std::fwrite(raw.data(), sizeof(double), raw.size(), out) != raw.size()) {
            std::fprintf(stderr, "cannot write %s\n", data.c_str());
            return 1;
        }
        std::fclose(out);
        const int rounds = n >= 1000000 ? 3 : 5;
        double korva = 1e300;
        size_t cells = 0;
        // The best of the rounds; a failed run (negative) counts only when no run succeeds.
        auto best = [](double sofar, double seconds) {
            return seconds < 0.0 ? sofar : (sofar < 0.0 ? seconds : std::min(sofar, seconds));
        };
        double scipy = -1.0, cgal = -1.0;
        for (int r = 0; r < rounds; ++r) {
            {
                RTriangleMesh mesh;
                RDelaunay delaunay(&mesh);
                QElapsedTimer timer;
                timer.start();
                delaunay.CreateMeshByPoint(n, x.data(), y.data());
                korva = std::min(korva, timer.nsecsElapsed() / 1e9);
                cells = mesh.cell.size();
            }
            scipy = best(scipy, Reference(std::string(KORVA_BENCH_PYTHON) + " " + KORVA_BENCH_DIR
                + "/contour_reference.py delaunay " + data + " 1"));
#ifdef KORVA_CGAL_BENCH
            cgal = best(cgal, Reference(std::string(KORVA_CGAL_BENCH) + " " + data + " 1 2>/dev/null"));
#endif
        }
        auto ratio = [&](double other) { return other > 0.0 ? other / korva : 0.0; };
        std::printf("%-9d %10zu %10.4f %10.4f %10.4f %8.2fx %8.2fx\n", n, cells, korva, scipy, cgal, ratio(scipy),
            ratio(cgal));
        std::fflush(stdout);
    }
    std::remove(data.c_str());
#ifndef KORVA_CGAL_BENCH
    std::printf("CGAL was not found when configuring (libcgal-dev): no CGAL figures\n");
#endif
    return 0;
}
