#include "pages/DisplayList.h"

#include <sys/mman.h>

#include <cstdint>

namespace korva {
namespace {

constexpr size_t kLargePage = size_t(2) << 20;

// A list from this capacity on is a mapping; the capacity alone tells which, since a mapped
// list never shrinks below it.
bool IsMapped(size_t capacity) { return capacity >= 2 * kLargePage; }

// bytes of fresh address space on a large-page boundary; nullptr when there is none.
void* ReserveAligned(size_t bytes)
{
    void* raw = mmap(nullptr, bytes + kLargePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (base + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > base)
        munmap(raw, aligned - base);
    munmap(reinterpret_cast<void*>(aligned + bytes), base + kLargePage - aligned);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

void TDisplayList::Reallocate(size_t capacity)
{
    void* grown = nullptr;
    if (!IsMapped(capacity)) {
        grown = std::realloc(data_, capacity);
    } else {
        capacity = (capacity + kLargePage - 1) / kLargePage * kLargePage;
        void* target = ReserveAligned(capacity);
        if (target && IsMapped(capacity_)) {
            // The pages move to the new place; none is copied.
            grown = mremap(data_, capacity_, capacity, MREMAP_MAYMOVE | MREMAP_FIXED, target);
            if (grown == MAP_FAILED) {
                munmap(target, capacity);
                grown = nullptr;
            }
        } else if (target) {
            grown = mmap(target, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (grown == MAP_FAILED) {
                munmap(target, capacity);
                grown = nullptr;
            } else {
                std::memcpy(grown, data_, size_);
                std::free(data_);
            }
        }
        // Where the system offers no large pages, the advice is simply ignored.
        if (grown)
            madvise(grown, capacity, MADV_HUGEPAGE);
    }
    if (!grown)
        throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(grown);
    capacity_ = capacity;
}

void TDisplayList::Release()
{
    if (data_ && IsMapped(capacity_))
        munmap(data_, capacity_);
    else
        std::free(data_);
    data_ = nullptr;
}

} // namespace korva
