// Delaunay triangulation of uniform random nodes (1e4, 1e5, 1e6 by default) in their given
// order, beside scipy.spatial.Delaunay (python3-scipy) and, when it was found at configure time,
// CGAL's Delaunay_triangulation_2 (libcgal-dev) on the same nodes.
// Every side is timed the same way: in its own warm process, one untimed run and then the same
// number of timed runs; the median and the best of them are reported. Starting a process or
// a library cold is not part of any figure.
//
//   delaunay_bench [N ...]
#include "plots/RDelaunay.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace korva;

namespace {

struct Timing {
    double median = -1.0; // negative: the side did not run
    double best = -1.0;
};

Timing Summarise(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    const size_t n = seconds.size();
    return {n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2, seconds.front()};
}

// Runs a reference program, which does its own warm-up and timed runs, and reads the median
// and the best seconds it prints.
Timing Reference(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    Timing timing;
    if (std::fscanf(pipe, "%lf %lf", &timing.median, &timing.best) != 2)
        timing = {};
    return pclose(pipe) == 0 ? timing : Timing {};
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || n < 3 || n > 100000000) {
            std::fprintf(stderr, "usage: delaunay_bench [N ...]   (each N a count of nodes, 3 or more)\n");
            return 2;
        }
        sizes.push_back(static_cast<int>(n));
    }
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    const std::string data = "/tmp/korva_delaunay_bench_" + std::to_string(getpid()) + ".bin";
    std::printf("%-9s %10s %4s %9s %9s %9s %9s %9s %9s %8s %8s\n", "nodes", "cells", "runs", "korva med", "best",
        "scipy med", "best", "cgal med", "best", "scipy/k", "cgal/k");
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
        const int runs = n >= 1000000 ? 3 : 7;
        size_t cells = 0;
        std::vector<double> seconds;
        for (int r = 0; r <= runs; ++r) { // run 0 warms up
            RTriangleMesh mesh;
            RDelaunay delaunay(&mesh);
            QElapsedTimer timer;
            timer.start();
            delaunay.CreateMeshByPoint(n, x.data(), y.data());
            if (r > 0)
                seconds.push_back(timer.nsecsElapsed() / 1e9);
            cells = mesh.cell.size();
        }
        const Timing korva = Summarise(seconds);
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on " " + std::to_string(...).
        std::string repeats(" ");
        repeats += std::to_string(runs);
        const Timing scipy = Reference(std::string(KORVA_BENCH_PYTHON) + " " + KORVA_BENCH_DIR
            + "/contour_reference.py delaunay " + data + repeats);
#ifdef KORVA_CGAL_BENCH
        const Timing cgal = Reference(std::string(KORVA_CGAL_BENCH) + " " + data + repeats + " 2>/dev/null");
#else
        const Timing cgal;
#endif
        // Above 1: Korva is faster.
        auto ratio = [](double other, double mine) { return other > 0.0 ? other / mine : 0.0; };
        std::printf("%-9d %10zu %4d %9.4f %9.4f %9.4f %9.4f %9.4f %9.4f %7.2fx %7.2fx\n", n, cells, runs, korva.median,
            korva.best, scipy.median, scipy.best, cgal.median, cgal.best, ratio(scipy.median, korva.median),
            ratio(cgal.median, korva.median));
        std::fflush(stdout);
    }
    std::remove(data.c_str());
#ifndef KORVA_CGAL_BENCH
    std::printf("CGAL was not found when configuring (libcgal-dev): no CGAL figures\n");
#endif
    return 0;
}
