/*
 * Keeps growing buffers in anonymous mappings aligned to kLargePage. ReserveAligned over-reserves
 * by one large page and trims both ends to get an aligned, inaccessible range. GrowIntoMapping
 * fills that range by moving an existing mapping with mremap, or by mapping fresh pages and
 * copying a heap block into them. AdviseLargePages then asks for huge pages on the whole pages
 * inside the range.
 */
#include "platform/LargePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace korva {
namespace {

// bytes of fresh address space on a large-page boundary; nullptr when there is none.
void* ReserveAligned(size_t bytes)
{
    // Worked example with kLargePage 0x200000 and bytes 0x400000: raw 0x7f0000100000 aligns to
    // 0x7f0000200000. The 0x100000-byte head is unmapped, and the tail at 0x7f0000600000 is
    // 0x100000 bytes long.
    void* raw = mmap(nullptr, bytes + kLargePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (base + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > base)
        munmap(raw, aligned - base);
    // When base is already aligned, the whole extra large page is the tail.
    munmap(reinterpret_cast<void*>(aligned + bytes), base + kLargePage - aligned);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

void* GrowIntoMapping(void* old, size_t used, size_t oldMappedBytes, size_t bytes)
{
    void* target = ReserveAligned(bytes);
    if (!target)
        return nullptr;
    void* grown = nullptr;
    if (oldMappedBytes > 0) {
        // MREMAP_FIXED moves the old pages onto the reserved range, replacing the reservation and
        // unmapping the old address. The pages keep their old protection.
        grown = mremap(old, oldMappedBytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, target);
        if (grown == MAP_FAILED) {
            munmap(target, bytes);
            return nullptr;
        }
    } else {
        // MAP_FIXED replaces the inaccessible reservation with readable and writable pages at the
        // same address.
        grown = mmap(target, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (grown == MAP_FAILED) {
            munmap(target, bytes);
            return nullptr;
        }
        if (used > 0)
            std::memcpy(grown, old, used);
        // The heap block is freed only after its bytes have been copied.
        std::free(old);
    }
    AdviseLargePages(grown, bytes);
    return grown;
}

void AdviseLargePages(const void* data, size_t bytes)
{
    // The mask works because kLargePage is a power of two. `begin` rounds up and `end` rounds
    // down, so only whole pages are advised.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void ReleaseMapping(void* mapping, size_t bytes) { munmap(mapping, bytes); }

} // namespace korva
