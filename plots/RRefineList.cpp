/*
 * Keeps the cells of a refinement list in a binary min-heap ordered by key, with listing order
 * breaking ties. Each entry carries a stable slot number, and slots_ maps that slot to the entry's
 * current heap index; put refreshes the mapping on every move. handle_ and extra_ map a cell to
 * its slot or slots, and pick resolves them. add reuses freed slots before growing slots_, while
 * remove, rekey and rename all find their entry through pick and then restore heap order.
 */
#include "plots/RRefineList.h"

#include <algorithm>

namespace korva {

void RRefineList::clear()
{
    heap_.clear();
    slots_.clear();
    freeSlots_.clear();
    handle_.clear();
    extra_.clear();
}

// Every move of an entry goes through here, so slots_[slot] always holds the entry's current
// index.
void RRefineList::put(size_t at, const Entry& e)
{
    heap_[at] = e;
    slots_[static_cast<size_t>(e.slot)] = at;
}

// Sifts with a hole: the entry is held aside, smaller-ranked parents move down one level, and the
// entry is written once at the end. The strict comparison, with seq as tiebreak, keeps equal keys
// in listing order.
void RRefineList::up(size_t at)
{
    const Entry e = heap_[at];
    while (at > 0) {
        const size_t parent = (at - 1) / 2;
        if (!(e < heap_[parent]))
            break;
        put(at, heap_[parent]);
        at = parent;
    }
    put(at, e);
}

// Moves toward the smaller child. When two children have equal keys, the lower seq wins.
void RRefineList::down(size_t at)
{
    const Entry e = heap_[at];
    const size_t n = heap_.size();
    for (;;) {
        size_t child = 2 * at + 1;
        if (child >= n)
            break;
        if (child + 1 < n && heap_[child + 1] < heap_[child])
            ++child;
        if (!(heap_[child] < e))
            break;
        put(at, heap_[child]);
        at = child;
    }
    put(at, e);
}

// A cell's first slot goes into handle_, and further slots go into extra_. handle_ grows on
// demand, with -1 for cells never listed.
void RRefineList::own(int cell, int slot)
{
    if (static_cast<size_t>(cell) >= handle_.size())
        handle_.resize(static_cast<size_t>(cell) + 1, -1);
    int& h = handle_[static_cast<size_t>(cell)];
    if (h < 0)
        h = slot;
    else
        extra_.emplace(cell, slot);
}

// Negative cells are ignored. For example, with slots_ of size 3 and no free slots, the new entry
// gets slot 3 and slots_ grows to 4.
void RRefineList::add(int cell, double key)
{
    if (cell < 0)
        return;
    int slot;
    if (freeSlots_.empty()) {
        slot = static_cast<int>(slots_.size());
        slots_.push_back(0);
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    heap_.push_back(Entry {key, next_++, cell, slot});
    slots_[static_cast<size_t>(slot)] = heap_.size() - 1;
    up(heap_.size() - 1);
    own(cell, slot);
}

// When the cell has no extra slots, the handle slot is returned and cleared. Otherwise each extra
// slot is compared with the current best. If the handle's slot stays best, the first extra slot is
// promoted into handle_. For example, with handle slot 4 (key 2) and extra slot 7 (key 5),
// pick(key 5) returns 7 and handle_ keeps 4.
int RRefineList::pick(int cell, double key)
{
    if (cell < 0 || static_cast<size_t>(cell) >= handle_.size() || handle_[static_cast<size_t>(cell)] < 0)
        return -1;
    int& h = handle_[static_cast<size_t>(cell)];
    int slot = h;
    auto [lo, hi] = extra_.equal_range(cell);
    if (lo == hi) {
        h = -1;
        return slot;
    }
    // A cell listed more than once: the first entry with the given key, else the first entry.
    auto better = [&](int a, int b) {
        const Entry& ea = heap_[slots_[static_cast<size_t>(a)]];
        const Entry& eb = heap_[slots_[static_cast<size_t>(b)]];
        if ((ea.key == key) != (eb.key == key))
            return ea.key == key;
        return ea < eb;
    };
    auto bestIt = extra_.end();
    for (auto it = lo; it != hi; ++it)
        if (better(it->second, slot)) {
            slot = it->second;
            bestIt = it;
        }
    if (bestIt == extra_.end()) {
        h = lo->second;
        extra_.erase(lo);
    } else {
        extra_.erase(bestIt);
    }
    return slot;
}

void RRefineList::remove(int cell, double key)
{
    const int slot = pick(cell, key);
    if (slot < 0)
        return;
    const size_t at = slots_[static_cast<size_t>(slot)];
    const size_t last = heap_.size() - 1;
    // The last entry fills the hole. It comes from another subtree, so it may rank below the
    // hole's parent and need to go up instead of down.
    if (at != last) {
        put(at, heap_[last]);
        heap_.pop_back();
        if (at > 0 && heap_[at] < heap_[(at - 1) / 2])
            up(at);
        else
            down(at);
    } else {
        heap_.pop_back();
    }
    freeSlots_.push_back(slot);
}

void RRefineList::rekey(int cell, double oldKey, double newKey)
{
    const int slot = pick(cell, oldKey);
    // A cell that is not listed is simply added with the new key.
    if (slot < 0) {
        add(cell, newKey);
        return;
    }
    // The entry takes its new place at once rather than leaving the heap and coming back.
    const size_t at = slots_[static_cast<size_t>(slot)];
    const Entry before = heap_[at];
    heap_[at].key = newKey;
    // A fresh seq places the entry after existing equal keys, as a new add would. Comparing with
    // the old entry chooses the sift direction.
    heap_[at].seq = next_++;
    if (heap_[at] < before)
        up(at);
    else
        down(at);
    own(cell, slot);
}

void RRefineList::rename(int from, int to, double key)
{
    // A negative target means the cell is gone, so its entry is dropped.
    if (to < 0) {
        remove(from, key);
        return;
    }
    const int slot = pick(from, key);
    if (slot < 0)
        return;
    // Key and seq stay the same, so the heap position is unchanged; only ownership moves to the
    // new cell.
    heap_[slots_[static_cast<size_t>(slot)]].cell = to;
    own(to, slot);
}

std::vector<int> RRefineList::cells() const
{
    // Sorts a copy, which costs n log n and leaves the heap untouched.
    std::vector<Entry> sorted = heap_;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> out;
    out.reserve(sorted.size());
    for (const Entry& e : sorted)
        out.push_back(e.cell);
    return out;
}

} // namespace korva
