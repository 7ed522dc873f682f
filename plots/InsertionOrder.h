#pragma once
// The order in which a point set's nodes go into the triangulation. In the order a file gives
// them (rows, lines, rings one after another) every new node can make a long fan of cells flip,
// so a large set goes in rounds of doubling size, drawn at random, each round along a Hilbert
// curve over the points' box: every walk is short and the flips per node stay few, whatever the
// file's order.
#include <vector>

namespace korva {

// Up to this many nodes go in as given: the cost is small, and the cells are those the
// insertion in input order makes.
constexpr int kInputOrderUpTo = 1024;

struct NodeXY {
    double x, y;
};

// A permutation of 0..n-1 for the points p[0..n) in the box from (xMin, yMin) of width dx and
// height dy (both positive); the same for the same points on every run.
std::vector<int> InsertionOrder(const NodeXY* p, int n, double xMin, double yMin, double dx, double dy);

// Position along a Hilbert curve through the cells of a 65536 x 65536 grid.
unsigned HilbertIndex(unsigned x, unsigned y);

} // namespace korva
