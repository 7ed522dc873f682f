#include "plots/ExactPredicates.h"

#include <vector>

namespace korva::exact_detail {

namespace {

// Values carried exactly as expansions of long doubles: parts that do not overlap, smallest
// first, so that the sign is the sign of the last part. The long double's exponent range holds
// every product of six doubles and the rounding errors of such products, so nothing is lost.
using Expansion = std::vector<Wide>;

void SplitWide(Wide a, Wide& high, Wide& low)
{
    SplitHalves(a, high, low);
}

void TwoProduct(Wide a, Wide b, Wide& product, Wide& error)
{
    product = a * b;
    Wide ah, al, bh, bl;
    SplitWide(a, ah, al);
    SplitWide(b, bh, bl);
    error = ((ah * bh - product) + ah * bl + al * bh) + al * bl;
}

// The same value in as few parts as the sums allow; keeps products of expansions short.
Expansion Compress(const Expansion& e)
{
    if (e.empty())
        return {0.0L};
    std::vector<Wide> g(e.size());
    size_t bottom = e.size() - 1;
    Wide q = e.back();
    for (size_t i = e.size() - 1; i-- > 0;) {
        const Wide sum = q + e[i];
        const Wide small = e[i] - (sum - q);
        if (small != 0.0L) {
            g[bottom--] = sum;
            q = small;
        } else {
            q = sum;
        }
    }
    g[bottom] = q;
    Expansion h;
    for (size_t i = bottom + 1; i < e.size(); ++i) {
        const Wide sum = g[i] + q;
        const Wide small = q - (sum - g[i]);
        if (small != 0.0L)
            h.push_back(small);
        q = sum;
    }
    h.push_back(q);
    return h;
}

Expansion Sum(const Expansion& e, const Expansion& f)
{
    Expansion out = e;
    out.resize(e.size() + f.size() + 1);
    int n = static_cast<int>(e.size());
    for (const Wide part : f)
        n = Grow(out.data(), n, part);
    out.resize(static_cast<size_t>(n));
    return Compress(out);
}

Expansion Negated(Expansion e)
{
    for (Wide& part : e)
        part = -part;
    return e;
}

Expansion Product(const Expansion& e, const Expansion& f)
{
    Expansion out(2 * e.size() * f.size() + 1);
    int n = 0;
    for (const Wide a : e)
        for (const Wide b : f) {
            Wide p, err;
            TwoProduct(a, b, p, err);
            n = Grow(out.data(), n, err);
            n = Grow(out.data(), n, p);
        }
    out.resize(static_cast<size_t>(n));
    return Compress(out);
}

// a - b of two doubles, exactly.
Expansion Difference(double a, double b)
{
    Wide sum, error;
    TwoSum(static_cast<Wide>(a), -static_cast<Wide>(b), sum, error);
    return Compress({error, sum});
}

int SignOf(const Expansion& e)
{
    const Wide top = e.back();
    return (top > 0.0L) - (top < 0.0L);
}

// The in-circle polynomial's factors, exact: D, the squared lengths |b - a|^2, |c - a|^2 and
// |c - b|^2, and det = -I.
struct ExactTerms {
    Expansion d, b2, c2, e2, det;
};

ExactTerms ExactTermsOf(double ax, double ay, double bx, double by, double cx, double cy, double ox, double oy)
{
    const Expansion bx1 = Difference(bx, ax), by1 = Difference(by, ay);
    const Expansion cx1 = Difference(cx, ax), cy1 = Difference(cy, ay);
    const Expansion ox1 = Difference(ox, ax), oy1 = Difference(oy, ay);
    auto square = [](const Expansion& u, const Expansion& v) { return Sum(Product(u, u), Product(v, v)); };
    auto cross = [](const Expansion& a, const Expansion& b, const Expansion& c, const Expansion& d) {
        return Sum(Product(a, b), Negated(Product(c, d)));
    };
    ExactTerms t;
    t.d = cross(bx1, cy1, by1, cx1);
    t.b2 = square(bx1, by1);
    t.c2 = square(cx1, cy1);
    t.e2 = square(Difference(cx, bx), Difference(cy, by));
    t.det = Sum(Sum(Product(t.b2, cross(cx1, oy1, cy1, ox1)), Negated(Product(t.c2, cross(bx1, oy1, by1, ox1)))),
        Product(square(ox1, oy1), t.d));
    return t;
}

thread_local long long exactInCircleCount = 0;
thread_local long long orientExpansionCount = 0;

} // namespace

long long OrientExpansionCount() { return orientExpansionCount; }
void CountOrientExpansion() { ++orientExpansionCount; }

long long ExactInCircleCount() { return exactInCircleCount; }

int InCircleWithinExact(double ax, double ay, double bx, double by, double cx, double cy, double ox, double oy,
    double ratio)
{
    ++exactInCircleCount;
    const ExactTerms t = ExactTermsOf(ax, ay, bx, by, cx, cy, ox, oy);
    const Expansion lengths = Product(Product(Product(t.b2, t.c2), t.e2), {static_cast<Wide>(1.0 - ratio)});
    // -4 D det - (1 - ratio) lengths
    const Expansion g = Sum(Negated(Product(Product(t.d, t.det), {4.0L})), Negated(lengths));
    return SignOf(g);
}

bool WithinByEdgesExact(int turn, double ax, double ay, double bx, double by, double cx, double cy, double ox,
    double oy, double ratio, const bool edges[3])
{
    const ExactTerms t = ExactTermsOf(ax, ay, bx, by, cx, cy, ox, oy);
    const Expansion* lengths[3] = {&t.e2, &t.c2, &t.b2};
    const Expansion dk = Product(t.d, {static_cast<Wide>(1.0 - ratio)});
    const Expansion minusDet = Negated(t.det);
    for (int edge = 0; edge < 3; ++edge) {
        if (!edges[edge])
            continue;
        ++exactInCircleCount;
        // -det - (1 - ratio) D L2
        if (turn * SignOf(Sum(minusDet, Negated(Product(dk, *lengths[edge])))) < 0)
            return false;
    }
    return true;
}

} // namespace korva::exact_detail
