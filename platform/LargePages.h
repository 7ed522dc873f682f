#pragma once
// Large growing buffers as mappings of whole large pages: growing one moves its page tables
// instead of copying its bytes, and the system may back it with large pages, so that filling
// hundreds of megabytes costs few page faults.
#include <cstddef>

namespace korva {

inline constexpr size_t kLargePage = size_t(2) << 20;

// bytes rounded up to whole large pages.
constexpr size_t WholeLargePages(size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

// A mapping of `bytes` (whole large pages) that holds the first `used` bytes of `old`. An old
// mapping of oldMappedBytes moves there without a copy; with oldMappedBytes 0, `old` is a heap
// block (or null), copied and freed. nullptr when there is no memory; `old` is then untouched.
void* GrowIntoMapping(void* old, size_t used, size_t oldMappedBytes, size_t bytes);

// Asks the system to back the whole large pages within [data, data + bytes) with large pages
// (the ends keep small ones); where it offers none, the advice is simply ignored.
void AdviseLargePages(const void* data, size_t bytes);

// Gives back a mapping made by GrowIntoMapping.
void ReleaseMapping(void* mapping, size_t bytes);

} // namespace korva
