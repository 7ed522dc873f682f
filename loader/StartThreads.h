#pragma once
// Helper threads of an import, started as far as the system has room for them.
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace korva {

// Appends up to `count` threads running work() to `threads`; fewer when no more can be started
// (no address space left for another stack, say), so that an import goes on with those it has.
// The vector's room is taken first: a joinable thread must never be dropped by a failed append.
template <typename Work> void StartThreads(std::vector<std::thread>& threads, size_t count, const Work& work)
{
    threads.reserve(threads.size() + count);
    for (size_t i = 0; i < count; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            return;
        }
    }
}

} // namespace korva
