// Delaunay triangulation of node sets of 1e4, 1e5 and 1e6 nodes (by default) as simulation
// results give them: uniform random nodes, a square grid, the same grid turned, nodes on a
// circle, a polar grid of rings, and two parallel lines, each in the order a file would list
// them (row by row, ring by ring, line after line); and hostile sets, where a triangulation can
// come to cost the square of its size: a line plus one node off it, a decimal line plus a node
// 1e-3 off, a grid and random nodes far from the origin compared with their spacing, a 1e60 x 1
// box, a row of nodes within the tolerance of a line and a 1e-60 square. Korva triangulates
// them as a contour page does (tolerance 1e-8 of the larger range), beside
// scipy.spatial.Delaunay (python3-scipy) and, when it was found at configure time, CGAL's
// Delaunay_triangulation_2 (libcgal-dev). Each set other than random is also set against Korva
// on random nodes of the same count ("xrandom", "MBxrand": time and memory over random's).
// Every side is timed the same way: in its own warm process, one untimed run and then the same
// number of timed runs, each result held until the next is made and then freed, and the freed
// memory handed back to the system (malloc_trim) before the next run, so that Korva and CGAL
// both fault in fresh pages on every run ("flt/run", thousands of page faults a timed run).
// The median and the best of the runs are reported; "MB" is the rise of the resident memory
// over the first run, which no held result precedes. A peer that takes more than five minutes
// for the runs of one set is left out of that kind's larger sets (its figures print as -1).
//
//   delaunay_bench [--sets NAME,...] [--korva-only] [--runs R] [N ...]
#include "plots/RDelaunay.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace korva;

namespace {

struct Timing {
    double median = -1.0; // negative: the side did not run
    double best = -1.0;
    double faults = -1.0; // median page faults of a timed run, negative when not known
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long MinorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Resident memory now and at its peak since the last reset, in kB, from /proc/self/status.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
    return -1;
}

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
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
    char line[256] = {};
    if (!std::fgets(line, sizeof line, pipe)
        || std::sscanf(line, "%lf %lf %lf", &timing.median, &timing.best, &timing.faults) < 2)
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
    // The hostile sets. n - 1 nodes on a slanted line, exact in doubles, and one node well off it.
    {"line-plus-one",
        [](int n) {
            Nodes p;
            for (int i = 0; i < n - 1; ++i)
                p.Add(i, 2.0 * i);
            p.Add(0.6 * (n - 1), 0.4 * (n - 1));
            return p;
        }},
    // The same on a line whose coordinates carry rounding, the odd node 1e-3 off its middle.
    {"decimal-line",
        [](int n) {
            Nodes p;
            for (int k = 0; k < n - 1; ++k)
                p.Add(k * 0.1, k * 0.2);
            const int mid = (n - 1) / 2;
            p.Add(mid * 0.1, mid * 0.2 + 1e-3);
            return p;
        }},
    // A grid 0.25 apart at (1e15, -1e15), where a unit in the last place is 0.125.
    {"far-grid",
        [](int n) {
            const int w = static_cast<int>(std::lround(std::sqrt(n)));
            Nodes p;
            for (int j = 0; j < w; ++j)
                for (int i = 0; i < w; ++i)
                    p.Add(1e15 + i * 0.25, -1e15 + j * 0.25);
            return p;
        }},
    {"far-random",
        [](int n) {
            std::mt19937_64 random(12345);
            std::uniform_real_distribution<double> uniform(0.0, 1000.0);
            Nodes p;
            for (int i = 0; i < n; ++i) {
                const double x = 1e15 + uniform(random);
                p.Add(x, 1e15 + uniform(random));
            }
            return p;
        }},
    // A box 1e60 wide and 1 high, its corners and random nodes in it: all within the tolerance
    // of one line, so no cell.
    {"box-1e60-by-1",
        [](int n) {
            std::mt19937_64 random(12345);
            std::uniform_real_distribution<double> uniform(0.0, 1.0);
            Nodes p;
            p.Add(0.0, 0.0);
            p.Add(1e60, 0.0);
            p.Add(1e60, 1.0);
            p.Add(0.0, 1.0);
            for (int i = 4; i < n; ++i) {
                const double x = 1e60 * uniform(random);
                p.Add(x, uniform(random));
            }
            return p;
        }},
    // A row of nodes along y = 0.5, each up to 4e-9 off it: all within the tolerance of the
    // line, so no cell, but with cells too thin for doubles to judge while it is triangulated.
    {"tolerance-row",
        [](int n) {
            std::mt19937_64 random(12345);
            std::uniform_real_distribution<double> off(-4e-9, 4e-9);
            Nodes p;
            for (int i = 0; i < n; ++i)
                p.Add(static_cast<double>(i) / (n - 1), 0.5 + off(random));
            return p;
        }},
    // Random nodes in a square of side 1e-60, its corners included.
    {"square-1e-60",
        [](int n) {
            std::mt19937_64 random(12345);
            std::uniform_real_distribution<double> uniform(0.0, 1.0);
            Nodes p;
            p.Add(0.0, 0.0);
            p.Add(1e-60, 0.0);
            p.Add(1e-60, 1e-60);
            p.Add(0.0, 1e-60);
            for (int i = 4; i < n; ++i) {
                const double x = uniform(random);
                p.Add(x * 1e-60, uniform(random) * 1e-60);
            }
            return p;
        }},
};

// Timed runs of a set: 7, or 3 from 1e6 nodes on, unless --runs says.
int gRuns = 0;
int RunsFor(int n) { return gRuns > 0 ? gRuns : n >= 1000000 ? 3 : 7; }

struct KorvaRun {
    Timing timing;
    size_t cells = 0;
    double megabytes = 0.0;
};

// Korva's runs of one node set, timed as a contour page calls the triangulation.
KorvaRun RunKorva(const Nodes& p)
{
    const int n = static_cast<int>(p.x.size());
    const auto [x0, x1] = std::minmax_element(p.x.begin(), p.x.end());
    const auto [y0, y1] = std::minmax_element(p.y.begin(), p.y.end());
    const double tolerance = 1e-8 * std::max(*x1 - *x0, *y1 - *y0);
    const int runs = RunsFor(n);
    KorvaRun result;
    std::vector<double> seconds, faults;
    // Each mesh is held until the next one is made, as the peers hold theirs.
    std::unique_ptr<RTriangleMesh> held;
    for (int r = 0; r <= runs; ++r) { // run 0 warms up
        malloc_trim(0);
        ResetPeakMemory();
        const long before = StatusKb("VmRSS");
        const long faulted = MinorFaults();
        auto mesh = std::make_unique<RTriangleMesh>();
        mesh->tolerance = tolerance;
        {
            RDelaunay delaunay(mesh.get());
            QElapsedTimer timer;
            timer.start();
            delaunay.CreateMeshByPoint(n, p.x.data(), p.y.data());
            if (r > 0) {
                seconds.push_back(timer.nsecsElapsed() / 1e9);
                faults.push_back(static_cast<double>(MinorFaults() - faulted));
            }
        }
        if (r == 0)
            result.megabytes = static_cast<double>(StatusKb("VmHWM") - before) / 1024.0;
        result.cells = mesh->cell.size();
        held = std::move(mesh);
    }
    held.reset();
    malloc_trim(0);
    result.timing = {Median(seconds), *std::min_element(seconds.begin(), seconds.end()), Median(faults)};
    return result;
}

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
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            gRuns = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        if (std::strcmp(argv[i], "--sets") == 0 && i + 1 < argc) {
            only = std::string(",") + argv[++i] + ",";
            continue;
        }
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || n < 4 || n > 100000000) {
            std::fprintf(stderr, "usage: delaunay_bench [--sets NAME,...] [--korva-only] [--runs R] [N ...]   (each N a count of "
                                 "nodes, 4 or more; sets random, grid, rotated-grid, circle, polar, two-lines, line-plus-one, "
                                 "decimal-line, far-grid, far-random, box-1e60-by-1, square-1e-60)\n");
            return 2;
        }
        sizes.push_back(static_cast<int>(n));
    }
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    const std::string data = "/tmp/korva_delaunay_bench_" + std::to_string(getpid()) + ".bin";
    std::printf("%-13s %-9s %9s %4s %9s %9s %7s %7s %7s %7s %9s %9s %9s %7s %8s %8s\n", "set", "nodes", "cells", "runs",
        "korva med", "best", "MB", "flt/run", "xrandom", "MBxrand", "scipy med", "cgal med", "best", "flt/run",
        "scipy/k", "cgal/k");
    // Korva on random nodes, by count, for the other sets to be set against.
    std::map<int, KorvaRun> random;
    auto randomOf = [&](int n) -> const KorvaRun& {
        auto it = random.find(n);
        if (it == random.end())
            it = random.emplace(n, RunKorva(kSets[0].make(n))).first;
        return it->second;
    };
    for (const NodeSet& set : kSets) {
        if (!only.empty() && only.find(std::string(",") + set.name + ",") == std::string::npos)
            continue;
        bool scipyInTime = true, cgalInTime = true;
        for (const int size : sizes) {
            const Nodes p = set.make(size);
            const int n = static_cast<int>(p.x.size());
            const int runs = RunsFor(n);
            const KorvaRun run = RunKorva(p);
            const Timing korva = run.timing;
            if (std::strcmp(set.name, "random") == 0)
                random.emplace(n, run);
            const KorvaRun& same = randomOf(n);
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
            std::printf("%-13s %-9d %9zu %4d %9.4f %9.4f %7.1f %7.1f %6.2fx %6.2fx %9.4f %9.4f %9.4f %7.1f %7.2fx "
                        "%7.2fx\n",
                set.name, n, run.cells, runs, korva.median, korva.best, run.megabytes, korva.faults / 1000.0,
                korva.median / same.timing.median, run.megabytes / std::max(same.megabytes, 0.1), scipy.median,
                cgal.median, cgal.best, cgal.faults / 1000.0, ratio(scipy.median, korva.median),
                ratio(cgal.median, korva.median));
            std::fflush(stdout);
        }
    }
    std::remove(data.c_str());
#ifndef KORVA_CGAL_BENCH
    std::printf("CGAL was not found when configuring (libcgal-dev): no CGAL figures\n");
#endif
    return 0;
}
