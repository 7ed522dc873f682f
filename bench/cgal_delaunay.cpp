// Reference for delaunay_bench: CGAL's 2D Delaunay triangulation of the points in a file of
// little-endian x, y, v doubles (range insertion, as CGAL is normally used); prints the best
// time in seconds of REPEATS runs.
//   cgal_delaunay DATA REPEATS
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
    double best = 1e300;
    size_t faces = 0;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        Triangulation t;
        t.insert(points.begin(), points.end());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        faces = t.number_of_faces();
        best = std::min(best, seconds);
    }
    std::fprintf(stderr, "cgal faces %zu\n", faces);
    std::printf("%.6f\n", best);
    return 0;
}
