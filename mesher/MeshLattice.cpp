#include "mesher/MeshLattice.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace korva {

namespace {

// Whether the addition that took p to r was rounded to the spacing of the doubles around p and
// left r among them: then the next addition from r is rounded the same way. p must be normal;
// the bound is strict, since a result on it can come from a sum beyond it.
bool SameSpacing(double p, double r)
{
    if (!(std::fabs(p) >= DBL_MIN))
        return false;
    const int e = std::ilogb(p);
    return p > 0.0 ? r < std::ldexp(1.0, e + 1) : r < -std::ldexp(1.0, e);
}

} // namespace

long long AddUntil(double& s, double d, double target)
{
    long long steps = 0;
    // Additions in a row that stayed within one spacing: after one, s is where every further
    // addition there adds the same amount (a sum halfway between two doubles goes to the even
    // one, and from an even one it goes on by the same even amount).
    int settled = 0;
    while (s < target) {
        const double before = s;
        const double next = s + d;
        if (!(next > s))
            return -1;
        s = next;
        ++steps;
        settled = SameSpacing(before, s) ? settled + 1 : 0;
        if (settled < 2 || !(s < target))
            continue;
        const double step = s - before; // exact: both lie within one power of two
        const int e = std::ilogb(s);
        const double bound = s > 0.0 ? std::ldexp(1.0, e + 1) : -std::ldexp(1.0, e);
        // s + n step must stay below the bound, and s + (n - 1) step below the target; each
        // count is taken one lower than its quotient allows, for that quotient's rounding.
        const double byBound = std::ceil((bound - s) / step) - 2.0;
        const double byTarget = std::floor((target - s) / step) - 1.0;
        const double n = std::min(byBound, byTarget);
        if (n >= 1.0) {
            s += n * step; // exact: a multiple of the spacing within the same power of two
            steps += static_cast<long long>(n);
            settled = 1;
        }
    }
    return steps;
}

RMeshLattice::RMeshLattice(
    const RTriangleMesh& mesh, double xMin, double yMin, double xMax, double yMax, double h, double margin)
    : xMin_(xMin)
    , yMin_(yMin)
    , xMax_(xMax)
    , yMax_(yMax)
    , h_(h)
    , dy_(0.866025403784 * h)
    , margin_(margin)
{
    cells_.reserve(mesh.cell.size());
    for (const RCellTriangle& t : mesh.cell) {
        Cell c;
        for (int k = 0; k < 3; ++k) {
            const RGridPoint& g = mesh.gridPoint[static_cast<size_t>(t.node[k])];
            c.x[k] = g.x;
            c.y[k] = g.y;
        }
        c.low = std::min({c.y[0], c.y[1], c.y[2]}) - margin;
        c.high = std::max({c.y[0], c.y[1], c.y[2]}) + margin;
        // A cell off the plane holds no point; nor does the scan ever find a point in it.
        if (std::isfinite(c.low) && std::isfinite(c.high) && std::isfinite(c.x[0]) && std::isfinite(c.x[1])
            && std::isfinite(c.x[2]))
            cells_.push_back(c);
    }
    std::sort(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) { return a.low < b.low; });
}

void RMeshLattice::RowStretches()
{
    stretches_.clear();
    stretch_ = 0;
    const double y0 = y_ - margin_, y1 = y_ + margin_;
    for (const int index : active_) {
        const Cell& c = cells_[static_cast<size_t>(index)];
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        auto take = [&](double x) {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        };
        // The cell's part within the band y0..y1: its corners in the band and where its edges
        // cross the band's sides.
        for (int k = 0; k < 3; ++k) {
            const double ax = c.x[k], ay = c.y[k], bx = c.x[(k + 1) % 3], by = c.y[(k + 1) % 3];
            if (ay >= y0 && ay <= y1)
                take(ax);
            if (ay == by)
                continue;
            for (const double side : {y0, y1}) {
                const double t = (side - ay) / (by - ay);
                if (t > 0.0 && t < 1.0)
                    take(ax + t * (bx - ax));
            }
        }
        if (lo <= hi) {
            // The margin also covers the rounding of the crossings.
            const double slack
                = margin_ + 1e-12 * (std::fabs(c.x[0]) + std::fabs(c.x[1]) + std::fabs(c.x[2]) + hi - lo);
            stretches_.emplace_back(lo - slack, hi + slack);
        }
    }
    std::sort(stretches_.begin(), stretches_.end());
    size_t kept = 0;
    for (const auto& s : stretches_) {
        if (kept > 0 && s.first <= stretches_[kept - 1].second)
            stretches_[kept - 1].second = std::max(stretches_[kept - 1].second, s.second);
        else
            stretches_[kept++] = s;
    }
    stretches_.resize(kept);
}

bool RMeshLattice::NextRow()
{
    for (;;) {
        if (!started_) {
            started_ = true;
            y_ = yMin_ + dy_;
            row_ = 1;
        } else {
            const double next = y_ + dy_;
            if (!(next > y_))
                return false;
            y_ = next;
            ++row_;
        }
        if (!(y_ < yMax_))
            return false;
        // Rows that no cell reaches are passed over in one step.
        active_.erase(std::remove_if(active_.begin(), active_.end(),
                          [&](int c) { return cells_[static_cast<size_t>(c)].high < y_; }),
            active_.end());
        if (active_.empty() && nextCell_ < cells_.size() && y_ < cells_[nextCell_].low) {
            const long long steps = AddUntil(y_, dy_, cells_[nextCell_].low);
            if (steps < 0)
                return false;
            row_ += steps;
            if (!(y_ < yMax_))
                return false;
        }
        while (nextCell_ < cells_.size() && cells_[nextCell_].low <= y_) {
            if (cells_[nextCell_].high >= y_)
                active_.push_back(static_cast<int>(nextCell_));
            ++nextCell_;
        }
        if (active_.empty()) {
            if (nextCell_ == cells_.size())
                return false;
            continue;
        }
        RowStretches();
        if (stretches_.empty())
            continue;
        ++rowsVisited;
        x_ = xMin_ + (row_ % 2 == 1 ? 0.5 * h_ : h_);
        return true;
    }
}

bool RMeshLattice::Next(double& x, double& y)
{
    while (!ended_) {
        if (stretch_ < stretches_.size() && x_ < xMax_) {
            const auto [from, to] = stretches_[stretch_];
            if (x_ < from && AddUntil(x_, h_, from) < 0) {
                stretch_ = stretches_.size();
                continue;
            }
            if (!(x_ < xMax_))
                continue;
            if (x_ > to) {
                ++stretch_;
                continue;
            }
            x = x_;
            y = y_;
            const double next = x_ + h_;
            // An addition that leaves x where it was ends the row, where the plain loop would
            // offer the same point for ever.
            if (!(next > x_))
                stretch_ = stretches_.size();
            x_ = next;
            ++pointsVisited;
            return true;
        }
        if (!NextRow()) {
            ended_ = true;
            stretches_.clear();
        }
    }
    return false;
}

} // namespace korva
