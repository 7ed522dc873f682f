/*
 * Formats the data view's variable lines and builds the tree of one variable's parameter grids.
 * Build walks the grids depth first through AddGrid, keeping one GridRecord per grid node in
 * grids_. A record's children are encoded entries: a nested grid node with kGridFlag set, a value
 * number, or the single elements entry. Child decodes them, and the Text functions format them on
 * demand from the stored values. nodes_ counts grid, value and elements nodes alike against
 * kMaxNodes.
 */
#include "dialogs/DataView.h"

#include "platform/NumberText.h"

#include <QStringList>

#include <algorithm>

namespace korva {

QString ScalarLineText(int index, const SScalarTable& info)
{
    QStringList names;
    // Bits 1, 2 and 4 name t, x and y. For example, parameters 6 with number 3 at index 0 give
    // "No.   1 : V3(x,y) ".
    if (info.parameters & 1)
        names << QStringLiteral("t");
    if (info.parameters & 2)
        names << QStringLiteral("x");
    if (info.parameters & 4)
        names << QStringLiteral("y");
    if (info.parameters & kParameterElement)
        names << QStringLiteral("element");
    return QFormatC("No.%4d : V%d(", index + 1, info.number) + names.join(u',') + QStringLiteral(") ");
}

QString ScalarListLine(int index, const SScalarTable& info, const QString& name)
{
    const QString line = ScalarLineText(index, info);
    // A name equal to "V" plus the number is the default, so it is not repeated after the line.
    return name == QStringLiteral("V") + QString::number(info.number) ? line : line + name;
}

QString GridNodeText(int mask)
{
    switch (mask) {
    case 1:
        return QStringLiteral("(t)");
    case 2:
        return QStringLiteral("(x)");
    case 4:
        return QStringLiteral("(y)");
    case 6:
        return QStringLiteral("(x,y)");
    case 16:
        return QStringLiteral("(element)");
    default:
        return QString();
    }
}

void TDataViewTree::Clear()
{
    grids_.clear();
    top_.clear();
    nodes_ = 0;
    truncated_ = false;
}

void TDataViewTree::Build(const TGridSource& source, const int* grids, int gridCount)
{
    std::vector<int> path;
    for (int k = 0; k < gridCount; ++k)
        AddGrid(source, -1, grids[k], path);
}

void TDataViewTree::AddGrid(const TGridSource& source, int parentNode, int grid, std::vector<int>& path)
{
    // The limit is checked before the record is made, so a grid past it does not appear under its
    // parent at all.
    if (nodes_ >= kMaxNodes) {
        truncated_ = true;
        return;
    }
    int mask = 0;
    int count = 0;
    int table = -1;
    SGridIndex parent {-1, -1};
    // A grid the store cannot describe is still shown, as a node with mask 0 and no values.
    if (source.GetGridInfo(grid, mask, count, table, &parent) != 0) {
        mask = 0;
        count = 0;
    }
    const int node = static_cast<int>(grids_.size());
    {
        GridRecord record;
        record.grid = grid;
        record.mask = mask;
        record.parent = parentNode;
        // row is the node's place among its siblings, so Row can answer without searching.
        if (parentNode < 0) {
            record.row = static_cast<int>(top_.size());
            top_.push_back(node);
        } else {
            auto& siblings = grids_[static_cast<size_t>(parentNode)].children;
            record.row = static_cast<int>(siblings.size());
            siblings.push_back(kGridFlag | static_cast<uint32_t>(node));
        }
        grids_.push_back(std::move(record));
        ++nodes_;
    }
    // An element grid holds no points of its own: its elements are its table's polygons.
    if (mask == kParameterElement) {
        int vertexGrid = -1;
        int polygons = 0;
        // The single elements line is added only when the table answers; otherwise the element
        // grid has no children.
        if (source.GetElementInfo(table, vertexGrid, polygons) == 0) {
            grids_[static_cast<size_t>(node)].polygons = polygons;
            grids_[static_cast<size_t>(node)].children.push_back(kElementsEntry);
            ++nodes_;
        }
        return;
    }
    if (count <= 0)
        return;
    std::vector<RParam> points(static_cast<size_t>(count));
    // A failed value read leaves the grid node without children.
    if (source.GetGridValues(grid, points) != 0)
        return;
    // t, x and y read value[0], [1] and [2]. Other single masks store 0.0 per value, and ValueText
    // shows those as empty.
    const int component = mask == 1 ? 0 : mask == 2 ? 1 : mask == 4 ? 2 : -1;
    {
        GridRecord& record = grids_[static_cast<size_t>(node)];
        record.values.reserve(static_cast<size_t>(mask == 6 ? 2 * count : count));
        for (const RParam& p : points) {
            if (mask == kParameterXY) {
                record.values.push_back(p.value[1]);
                record.values.push_back(p.value[2]);
            } else {
                record.values.push_back(component >= 0 ? p.value[component] : 0.0);
            }
        }
    }
    // path holds the grids from the top down to this one. It is popped once the values are done,
    // so sibling grids are not taken for ancestors.
    path.push_back(grid);
    for (int j = 0; j < count; ++j) {
        if (nodes_ >= kMaxNodes) {
            truncated_ = true;
            break;
        }
        grids_[static_cast<size_t>(node)].children.push_back(static_cast<uint32_t>(j));
        ++nodes_;
        const RParam& p = points[static_cast<size_t>(j)];
        // At most two nested grids per value are followed.
        const int children = std::clamp(p.childCount, 0, 2);
        for (int c = 0; c < children; ++c) {
            const int child = p.childGrids[c];
            // A child already on path would recurse without end, and one past kMaxDepth is cut
            // off. Both cases mark the tree truncated and leave the value without that child.
            if (static_cast<int>(path.size()) >= kMaxDepth
                || std::find(path.begin(), path.end(), child) != path.end()) {
                truncated_ = true;
                continue;
            }
            AddGrid(source, node, child, path);
        }
    }
    path.pop_back();
}

TDataViewTree::Node TDataViewTree::Child(int gridNode, int row) const
{
    const uint32_t entry = grid(gridNode).children[static_cast<size_t>(row)];
    // kElementsEntry lacks kGridFlag, so it must be tested first or it would read as value number
    // 0x7fffffff.
    if (entry == kElementsEntry)
        return {Kind::Elements, 0};
    if (entry & kGridFlag)
        return {Kind::Grid, static_cast<int>(entry & ~kGridFlag)};
    return {Kind::Value, static_cast<int>(entry)};
}

QString TDataViewTree::ValueText(int gridNode, int value) const
{
    const GridRecord& record = grid(gridNode);
    if (record.mask == kParameterXY) {
        // Mask 6 stores x and y interleaved, so value j's pair sits at 2j and 2j + 1.
        const size_t at = 2 * static_cast<size_t>(value);
        return QFormatC("%12.5E,%12.5E", record.values[at], record.values[at + 1]);
    }
    if (record.mask != 1 && record.mask != 2 && record.mask != 4)
        return QString();
    return QFormatC("%12.5E", record.values[static_cast<size_t>(value)]);
}

QString TDataViewTree::ElementsText(int gridNode) const { return QFormatC("element1-%d", grid(gridNode).polygons); }

QString TDataViewTree::Text(int gridNode, Node node) const
{
    switch (node.kind) {
    case Kind::Grid:
        return GridText(node.index);
    case Kind::Value:
        return ValueText(gridNode, node.index);
    case Kind::Elements:
        return ElementsText(gridNode);
    }
    return QString();
}

} // namespace korva
