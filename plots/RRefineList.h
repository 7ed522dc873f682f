#pragma once
// The refinement list of the outline mesher: cells ordered by refinement key.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace korva {

// Cells ordered by refinement key, equal keys in the order they were listed. Only the first is
// ever taken, so the cells are kept in a binary heap with each entry's place remembered: listing,
// removing and renaming a cell cost log n.
class RRefineList {
public:
    bool empty() const { return heap_.empty(); }
    size_t size() const { return heap_.size(); }
    int front() const { return heap_.front().cell; }
    void clear();
    void add(int cell, double key);
    // Removes the cell's entry (of those with key `key`, the first, when a cell stands twice).
    void remove(int cell, double key);
    // remove(cell, oldKey) followed by add(cell, newKey).
    void rekey(int cell, double oldKey, double newKey);
    // The cell's entry now names `to`, in the same place.
    void rename(int from, int to, double key);
    // The cells in order.
    std::vector<int> cells() const;

private:
    struct Entry {
        double key = 0.0;
        std::uint64_t seq = 0;
        int cell = -1;
        int slot = -1; // slots_[slot] is the entry's place in the heap
        bool operator<(const Entry& o) const { return key < o.key || (key == o.key && seq < o.seq); }
    };
    // Detaches the entry a removal of the cell means from the cell; its slot, -1 none.
    int pick(int cell, double key);
    void own(int cell, int slot);
    void put(size_t at, const Entry& e);
    void up(size_t at);
    void down(size_t at);
    std::vector<Entry> heap_;
    std::vector<size_t> slots_;
    std::vector<int> freeSlots_;
    std::vector<int> handle_; // each listed cell's slot, -1 none
    std::multimap<int, int> extra_; // slots of a cell listed more than once
    std::uint64_t next_ = 1;
};

} // namespace korva
