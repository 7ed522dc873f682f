// Delaunay triangulation of node sets of 1e4, 1e5 and 1e6 nodes (by default) as simulation
// results give them: uniform random nodes, a square grid, the same grid turned, nodes on a
// circle, a polar grid of rings, and two parallel lines, each in the order a file would list
// them (row by row, ring by ring, line after line). Korva triangulates them as a contour page
// does (tolerance 1e-8 of the larger range), beside scipy.spatial.Delaunay (python3-scipy) and,
// when it was found at configure time, CGAL's Delaunay_triangulation_2 (libcgal-dev).
// Every side is timed the same way: in its own warm process, one untimed run and then the same
// number of timed runs, each result held until the next is made; the median and the best of
// them are reported. A peer that takes more than five minutes for the runs of one set is left
// out of that kind's larger sets (its figures print as -1).
//
//   delaunay_bench [--sets NAME,...] [--korva-only] [N ...]
#include "plots/RDelaunay.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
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
// and the best seconds it prints. A peer gets at most kPeerSeconds for all its runs of one set:
// qhull (under scipy) takes time quadratic in the nodes of a circle.
constexpr int kPeerSeconds = 300;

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

struct Nodes {
    std::vector<double> x, y;
    void Add(double px, double py)
    {
        x.push_back(px);
        y.push_back(py);
    }
};

// About n nodes of each kind.
const struct NodeSet {
    const char* name;
    std::function<Nodes(int)> make;
} kSets[] = {
    {"random",
        [](int n) {
            std::mt19937_64 random(12345);
            std::uniform_real_distribution<double> uniform(0.0, 1.0);
            Nodes p;
            for (int i = 0; i < n; ++i) {
                const double x = uniform(random);
                p.Add(x, uniform(random));
            }
            return p;
        }},
    {"grid",
        [](int n) {
            const int w = static_cast<int>(std::lround(std::sqrt(n)));
            Nodes p;
            for (int j = 0; j < w; ++j)
                for (int i = 0; i < w; ++i)
                    p.Add(i * 0.01, j * 0.01);
            return p;
        }},
    {"rotated-grid",
        [](int n) {
            const int w = static_cast<int>(std::lround(std::sqrt(n)));
            const double c = std::cos(0.3), s = std::sin(0.3);
            Nodes p;
            for (int j = 0; j < w; ++j)
                for (int i = 0; i < w; ++i)
                    p.Add((i * c - j * s) * 0.01, (i * s + j * c) * 0.01);
            return p;
        }},
    {"circle",
        [](int n) {
            Nodes p;
            for (int i = 0; i < n; ++i)
                p.Add(std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n));
            return p;
        }},
    {"polar",
        [](int n) {
            // Rings of radii 1 to 2, as many as a ring has nodes / 20.
            const int perRing = static_cast<int>(std::lround(std::sqrt(20.0 * n)));
            const int rings = std::max(2, n / perRing);
            Nodes p;
            for (int r = 0; r < rings; ++r)
                for (int i = 0; i < perRing; ++i) {
                    const double radius = 1.0 + static_cast<double>(r) / (rings - 1);
                    p.Add(radius * std::cos(2 * M_PI * i / perRing), radius * std::sin(2 * M_PI * i / perRing));
                }
            return p;
        }},
    {"two-lines",
        [](int n) {
            Nodes p;
            for (int line = 0; line < 2; ++line)
                for (int i = 0; i < n / 2; ++i)
                    p.Add(static_cast<double>(i) / (n / 2), line);
            return p;
        }},
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    std::string only;
    bool peers = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--korva-only") == 0) {
            peers = false;
            continue;
        }
        if (std::strcmp(argv[i], "--sets") == 0 && i + 1 < argc) {
            only = std::string(",") + argv[++i] + ",";
            continue;
        }
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || n < 4 || n > 100000000) {
            std::fprintf(stderr, "usage: delaunay_bench [--sets NAME,...] [--korva-only] [N ...]   (each N a count of "
                                 "nodes, 4 or more; sets random, grid, rotated-grid, circle, polar, two-lines)\n");
            return 2;
        }
        sizes.push_back(static_cast<int>(n));
    }
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    const std::string data = "/tmp/korva_delaunay_bench_" + std::to_string(getpid()) + ".bin";
    std::printf("%-13s %-9s %10s %4s %9s %9s %9s %9s %9s %9s %8s %8s\n", "set", "nodes", "cells", "runs", "korva med",
        "best", "scipy med", "best", "cgal med", "best", "scipy/k", "cgal/k");
    for (const NodeSet& set : kSets) {
        if (!only.empty() && only.find(std::string(",") + set.name + ",") == std::string::npos)
            continue;
        bool scipyInTime = true, cgalInTime = true;
        for (const int size : sizes) {
            const Nodes p = set.make(size);
            const int n = static_cast<int>(p.x.size());
            const auto [x0, x1] = std::minmax_element(p.x.begin(), p.x.end());
            const auto [y0, y1] = std::minmax_element(p.y.begin(), p.y.end());
            const double tolerance = 1e-8 * std::max(*x1 - *x0, *y1 - *y0);
            const int runs = n >= 1000000 ? 3 : 7;
            size_t cells = 0;
            std::vector<double> seconds;
            // Each mesh is held until the next one is made, as the peers hold theirs.
            std::unique_ptr<RTriangleMesh> held;
            for (int r = 0; r <= runs; ++r) { // run 0 warms up
                auto mesh = std::make_unique<RTriangleMesh>();
                mesh->tolerance = tolerance;
                RDelaunay delaunay(mesh.get());
                QElapsedTimer timer;
                timer.start();
                delaunay.CreateMeshByPoint(n, p.x.data(), p.y.data());
                if (r > 0)
                    seconds.push_back(timer.nsecsElapsed() / 1e9);
                cells = mesh->cell.size();
                held = std::move(mesh);
            }
            const Timing korva = Summarise(seconds);
            Timing scipy, cgal;
            if (peers && (scipyInTime || cgalInTime)) {
                std::vector<double> raw;
                raw.reserve(3 * static_cast<size_t>(n));
                for (int i = 0; i < n; ++i)
                    raw.insert(raw.end(), {p.x[static_cast<size_t>(i)], p.y[static_cast<size_t>(i)], 0.0});
                FILE* out = std::fopen(data.c_str(), "wb");
                if (!out || std::fwrite(raw.data(), sizeof(double), raw.size(), out) != raw.size()) {
                    std::fprintf(stderr, "cannot write %s\n", data.c_str());
                    return 1;
                }
                std::fclose(out);
                // Built by appending: GCC 12 warns falsely (-Wrestrict) on " " + std::to_string(...).
                std::string repeats(" ");
                repeats += std::to_string(runs);
                const std::string limit = "timeout " + std::to_string(kPeerSeconds) + " ";
                if (scipyInTime)
                    scipy = Reference(limit + KORVA_BENCH_PYTHON + " " + KORVA_BENCH_DIR + "/contour_reference.py delaunay "
                        + data + repeats);
#ifdef KORVA_CGAL_BENCH
                if (cgalInTime)
                    cgal = Reference(limit + KORVA_CGAL_BENCH + " " + data + repeats + " 2>/dev/null");
#endif
                // A peer that ran out of time does not run the larger sets of the kind.
                scipyInTime = scipy.median >= 0.0;
                cgalInTime = cgal.median >= 0.0;
            }
            // Above 1: Korva is faster.
            auto ratio = [](double other, double mine) { return other > 0.0 ? other / mine : 0.0; };
            std::printf("%-13s %-9d %10zu %4d %9.4f %9.4f %9.4f %9.4f %9.4f %9.4f %7.2fx %7.2fx\n", set.name, n, cells,
                runs, korva.median, korva.best, scipy.median, scipy.best, cgal.median, cgal.best,
                ratio(scipy.median, korva.median), ratio(cgal.median, korva.median));
            std::fflush(stdout);
        }
    }
    std::remove(data.c_str());
#ifndef KORVA_CGAL_BENCH
    std::printf("CGAL was not found when configuring (libcgal-dev): no CGAL figures\n");
#endif
    return 0;
}
