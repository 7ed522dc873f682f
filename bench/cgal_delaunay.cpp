// Reference for delaunay_bench: CGAL's 2D Delaunay triangulation of the points in a file of
// little-endian x, y, v doubles (range insertion, as CGAL is normally used); after one untimed
// run, prints the median and the best time in seconds of REPEATS runs of the insertion alone,
// and the median count of page faults of a run.
// Each triangulation is held until the next one is made, as a program that keeps its result
// holds it, and then freed. The freed memory goes back to the system (malloc_trim) before the
// next run, as delaunay_bench does between Korva's runs: otherwise every run after the first
// would build in heap pages already faulted in, where Korva's runs fault theirs in afresh.
//   cgal_delaunay DATA REPEATS
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Triangulation = CGAL::Delaunay_triangulation_2<Kernel>;

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<double> raw;
    double v[3];
    while (in.read(reinterpret_cast<char*>(v), sizeof v))
        raw.insert(raw.end(), v, v + 3);
    std::vector<Kernel::Point_2> points;
    points.reserve(raw.size() / 3);
    for (size_t i = 0; i + 2 < raw.size(); i += 3)
        points.emplace_back(raw[i], raw[i + 1]);
    const int repeats = std::atoi(argv[2]);
    if (repeats < 1)
        return 2;
    auto minorFaults = [] {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_minflt);
    };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    std::vector<double> times, faults;
    size_t faces = 0;
    Triangulation held;
    for (int r = 0; r <= repeats; ++r) { // run 0 warms up
        malloc_trim(0);
        const double faulted = minorFaults();
        {
            const auto start = std::chrono::steady_clock::now();
            Triangulation t;
            t.insert(points.begin(), points.end());
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (r > 0) {
                times.push_back(seconds);
                faults.push_back(minorFaults() - faulted);
            }
            faces = t.number_of_faces();
            held.swap(t);
        } // the previous result goes here
    }
    std::fprintf(stderr, "cgal faces %zu\n", faces);
    std::printf("%.6f %.6f %.0f\n", median(times), *std::min_element(times.begin(), times.end()), median(faults));
    return 0;
}
