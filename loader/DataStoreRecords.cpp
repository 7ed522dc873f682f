#include "loader/DataStoreRecords.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace korva {

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kChunkBytes = DataValueArray::kChunkSize * sizeof(SDataValue);
static_assert(kChunkBytes % kLargePage == 0);
} // namespace

void DataValueArray::ChunkFree::operator()(SDataValue* chunk) const { std::free(chunk); }

DataValueArray::Chunk DataValueArray::AllocateChunk()
{
    // Value records are written once, in bulk: large pages spare the import most of its page
    // faults. Where the system offers none, the advice is simply ignored.
    void* memory = std::aligned_alloc(kLargePage, kChunkBytes);
    if (!memory)
        throw std::bad_alloc();
    madvise(memory, kChunkBytes, MADV_HUGEPAGE);
    return Chunk(static_cast<SDataValue*>(memory));
}

} // namespace korva
