#include "pages/DisplayList.h"

#include "platform/LargePages.h"

namespace korva {
namespace {

// A list from this capacity on is a mapping; the capacity alone tells which, since a mapped
// list never shrinks below it.
bool IsMapped(size_t capacity) { return capacity >= 2 * kLargePage; }

} // namespace

void TDisplayList::Reallocate(size_t capacity)
{
    void* grown = nullptr;
    if (!IsMapped(capacity)) {
        grown = std::realloc(data_, capacity);
    } else {
        capacity = WholeLargePages(capacity);
        grown = GrowIntoMapping(data_, size_, IsMapped(capacity_) ? capacity_ : 0, capacity);
    }
    if (!grown)
        throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(grown);
    capacity_ = capacity;
}

void TDisplayList::Release()
{
    if (data_ && IsMapped(capacity_))
        ReleaseMapping(data_, capacity_);
    else
        std::free(data_);
    data_ = nullptr;
}

} // namespace korva
