#pragma once
// What the data view shows of the store: one line per variable and, for the chosen variable,
// the tree of its parameter grids with every grid value. The tree is built once per choice as
// compact records; the texts of its nodes are made when they are shown.
#include "loader/DataStoreRecords.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace korva {

// The store queries the data view reads, with the data loader's signatures.
class TGridSource {
public:
    virtual ~TGridSource() = default;
    virtual int GetGridInfo(int grid, int& mask, int& pointCount, int& elementTable, SGridIndex* parent) const = 0;
    virtual int GetGridValues(int grid, std::vector<RParam>& out) const = 0;
    virtual int GetElementInfo(int table, int& vertexGrid, int& polygonCount) const = 0;
};

template <typename Loader> class TLoaderGridSource : public TGridSource {
public:
    explicit TLoaderGridSource(const Loader& loader)
        : loader_(loader)
    {
    }
    int GetGridInfo(int grid, int& mask, int& count, int& table, SGridIndex* parent) const override
    {
        return loader_.GetGridInfo(grid, mask, count, table, parent);
    }
    int GetGridValues(int grid, std::vector<RParam>& out) const override { return loader_.GetGridValues(grid, out); }
    int GetElementInfo(int table, int& vertexGrid, int& count) const override
    {
        return loader_.GetElementInfo(table, vertexGrid, count);
    }

private:
    const Loader& loader_;
};

// "No.%4d : V%d(" of index + 1 and the number, the parameter names in the order t, x, y,
// element separated by ",", then ") ".
QString ScalarLineText(int index, const SScalarTable& info);
// The variable's line in the list: ScalarLineText followed by the name the user gave it, so
// that the list shows the names the pages and the other dialogs show; nothing is added for the
// variable's own name, "V" and its number.
QString ScalarListLine(int index, const SScalarTable& info, const QString& name);
// "(t)", "(x)", "(y)", "(x,y)", "(element)", or empty for any other mask.
QString GridNodeText(int mask);

class TDataViewTree {
public:
    // A node: a grid (its values and nested grids below it), one grid value, or the one
    // "element1-%d" line of an element grid.
    enum class Kind { Grid, Value, Elements };
    struct Node {
        Kind kind = Kind::Grid;
        int index = -1; // Grid: the grid node; Value: the value's number in its grid
    };

    // Links nested deeper than this are not followed; the store nests at most three levels.
    static constexpr int kMaxDepth = 16;
    // The tree stops growing at this many nodes, so that damaged links shared by many values
    // cannot multiply without end.
    static constexpr int64_t kMaxNodes = 50'000'000;

    // Adds the grids of a variable at the top level, each with its values and nested grids.
    // Links back into a grid on the way from the top, or deeper than kMaxDepth, are left out.
    void Build(const TGridSource& source, const int* grids, int gridCount);
    void Clear();

    int TopCount() const { return static_cast<int>(top_.size()); }
    Node Top(int row) const { return {Kind::Grid, top_[static_cast<size_t>(row)]}; }
    // Children of a grid node, in order.
    int ChildCount(int gridNode) const { return static_cast<int>(grid(gridNode).children.size()); }
    Node Child(int gridNode, int row) const;
    // The grid node above a grid node (-1 at the top) and the grid node's row there.
    int Parent(int gridNode) const { return grid(gridNode).parent; }
    int Row(int gridNode) const { return grid(gridNode).row; }
    int GridNodeCount() const { return static_cast<int>(grids_.size()); }
    int64_t NodeCount() const { return nodes_; }
    // Some link was left out (cyclic, too deep) or the node limit was reached.
    bool Truncated() const { return truncated_; }

    QString GridText(int gridNode) const { return GridNodeText(grid(gridNode).mask); }
    // "%12.5E" of t, x or y, or "%12.5E,%12.5E" of x and y.
    QString ValueText(int gridNode, int value) const;
    QString ElementsText(int gridNode) const;
    QString Text(int gridNode, Node node) const;

private:
    struct GridRecord {
        int grid = -1;
        int mask = 0;
        int parent = -1;
        int row = 0;
        int polygons = -1;
        std::vector<double> values; // one per value, two (x, y) for mask 6
        std::vector<uint32_t> children; // kGridFlag | grid node, or a value number
    };
    static constexpr uint32_t kGridFlag = 0x80000000u;
    static constexpr uint32_t kElementsEntry = 0x7fffffffu;

    const GridRecord& grid(int node) const { return grids_[static_cast<size_t>(node)]; }
    void AddGrid(const TGridSource& source, int parentNode, int grid, std::vector<int>& path);

    std::vector<GridRecord> grids_;
    std::vector<int> top_;
    int64_t nodes_ = 0;
    bool truncated_ = false;
};

} // namespace korva
