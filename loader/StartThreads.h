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
// Any other failure while starting one (memory running out in the thread's own set-up) ends
// the start: stop() asks the threads to end, those this call started are joined and removed,
// and the failure goes on to the caller, who would otherwise unwind past joinable threads.
template <typename Work, typename Stop>
void StartThreads(std::vector<std::thread>& threads, size_t count, const Work& work, const Stop& stop)
{
    threads.reserve(threads.size() + count);
    const size_t first = threads.size();
    for (size_t i = 0; i < count; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            return;
        } catch (...) {
            stop();
            for (size_t k = first; k < threads.size(); ++k)
                threads[k].join();
            threads.erase(threads.begin() + static_cast<std::ptrdiff_t>(first), threads.end());
            throw;
        }
    }
}

} // namespace korva
