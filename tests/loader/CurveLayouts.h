#pragma once
// The two layouts solvers write values over time and x in, small: one x grid written once for
// all times, and blocks "STEP n TIME t" that each list their own x with two variables on a
// line, so that every time point has an x grid of its own. Variable 0 is the one over t and x
// in both; time point k is at t = k / 4.
#include <QByteArray>
#include <QStringList>

#include <vector>

namespace korva::testing {

struct CurveLayout {
    const char* name;
    QStringList script;
    QByteArray data;
};

inline double CurveLayoutValue(int k, int j) { return k * 100 + j + (j % 3) * 10; }

inline std::vector<CurveLayout> CurveLayouts(int times, int points)
{
    CurveLayout shared {"one x grid for all times",
        {"$1D", "n1", "repeat(grid1(x)){x}:count(n1)", "repeat(grid(t)){", "t", "repeat(grid1){v1}", "}:end=eof"},
        QByteArray::number(points) + "\n"};
    CurveLayout perTime {"an x grid in every time block",
        {"$1D", "repeat(grid(t)){", "skip, skip, skip, t", "repeat(grid1(x)){x, v1, v2}:next=('STEP')", "}:end=eof"},
        {}};
    for (int j = 0; j < points; ++j)
        shared.data += QByteArray::number(j) + (j + 1 == points ? "\n" : " ");
    for (int k = 0; k < times; ++k) {
        const QByteArray t = QByteArray::number(k * 0.25);
        shared.data += t + "\n";
        perTime.data += "STEP " + QByteArray::number(k + 1) + " TIME " + t + "\n";
        for (int j = 0; j < points; ++j) {
            const QByteArray v = QByteArray::number(CurveLayoutValue(k, j));
            shared.data += v + (j + 1 == points ? "\n" : " ");
            perTime.data += QByteArray::number(j) + " " + v + " " + QByteArray::number(-j) + "\n";
        }
    }
    return {shared, perTime};
}

} // namespace korva::testing
