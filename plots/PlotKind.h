#pragma once
// The three kinds of plot a frame setting can be. A document stores the kind as the number
// plotType; everything that does something per kind goes through PlotKind and a table keyed by
// it, so that a new kind is one new entry in each table rather than a case in many switches.
#include <array>
#include <cstddef>
#include <optional>

namespace korva {

// The numbers are the ones a document stores.
enum class PlotKind { Normal = 0, Parametric = 1, ContourVector = 2 };

inline constexpr int kPlotKindCount = 3;
inline constexpr std::array<PlotKind, kPlotKindCount> kPlotKinds {
    PlotKind::Normal, PlotKind::Parametric, PlotKind::ContourVector};

// The kind a stored number names; none for a number no kind has (a document of a newer program
// or a damaged one).
constexpr std::optional<PlotKind> PlotKindOf(int plotType)
{
    if (plotType < 0 || plotType >= kPlotKindCount)
        return std::nullopt;
    return static_cast<PlotKind>(plotType);
}

// The number a document stores for the kind.
constexpr int PlotTypeOf(PlotKind kind) { return static_cast<int>(kind); }

// One entry per kind.
template <typename T> class PlotKindTable {
public:
    T& operator[](PlotKind kind) { return items_[Index(kind)]; }
    const T& operator[](PlotKind kind) const { return items_[Index(kind)]; }
    // The entries in kind order.
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    static constexpr size_t Index(PlotKind kind) { return static_cast<size_t>(kind); }

    std::array<T, kPlotKindCount> items_ {};
};

} // namespace korva
