// Starting an import's helper threads when the system runs short part of the way.
#include "loader/StartThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace korva {
namespace {

// What the started threads share: they wait until they are asked to stop.
struct Crew {
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    int copies = 0;
    int failAtCopy = 0; // the copy of the work that fails, from 1; 0 none
    enum { None, OutOfMemory, NoRoom, Other } failure = None;
    std::atomic<int> running {0};
    std::atomic<int> ended {0};

    void Stop()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
    }
};

// The work as std::thread takes it: copied into the new thread's own state while the thread is
// being made, so a copy that fails is a failure inside the thread's constructor, as when the
// allocation of that state fails.
class Work {
public:
    explicit Work(Crew& crew)
        : crew_(&crew)
    {
    }
    Work(const Work& other)
        : crew_(other.crew_)
    {
        if (++crew_->copies != crew_->failAtCopy)
            return;
        switch (crew_->failure) {
        case Crew::OutOfMemory:
            throw std::bad_alloc();
        case Crew::NoRoom:
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        case Crew::Other:
            throw std::runtime_error("set-up failed");
        case Crew::None:
            break;
        }
    }
    Work& operator=(const Work&) = delete;

    void operator()() const
    {
        ++crew_->running;
        std::unique_lock lock(crew_->mutex);
        crew_->changed.wait(lock, [this] { return crew_->stop; });
        ++crew_->ended;
    }

private:
    Crew* crew_;
};

struct StartCase {
    const char* name;
    decltype(Crew::failure) failure;
    int failAtCopy;
    bool throws;
    size_t kept; // threads left in the vector
};

// Memory running out in the third thread's set-up left two joinable threads in a vector that
// was unwinding: the program ended in std::terminate.
TEST(LoaderThreadStart, AFailedStartStopsAndJoinsWhatStarted)
{
    const StartCase cases[] = {
        {"all four start", Crew::None, 0, false, 4},
        {"no room for the third", Crew::NoRoom, 3, false, 2},
        {"memory runs out in the first", Crew::OutOfMemory, 1, true, 0},
        {"memory runs out in the third", Crew::OutOfMemory, 3, true, 0},
        {"another failure in the fourth", Crew::Other, 4, true, 0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        Crew crew;
        crew.failure = c.failure;
        crew.failAtCopy = c.failAtCopy;
        const Work work(crew);
        int stops = 0;
        const auto stop = [&] {
            ++stops;
            crew.Stop();
        };
        std::vector<std::thread> threads;
        bool threw = false;
        try {
            StartThreads(threads, 4, work, stop);
        } catch (const std::bad_alloc&) {
            threw = c.failure == Crew::OutOfMemory;
        } catch (const std::runtime_error&) {
            threw = c.failure == Crew::Other;
        }
        EXPECT_EQ(threw, c.throws);
        EXPECT_EQ(threads.size(), c.kept);
        if (c.throws) {
            // Every thread that started has ended before the failure reached the caller.
            EXPECT_EQ(stops, 1);
            EXPECT_EQ(crew.ended.load(), c.failAtCopy - 1);
        } else {
            EXPECT_EQ(stops, 0);
        }
        crew.Stop();
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(crew.ended.load(), crew.running.load());
    }
}

} // namespace
} // namespace korva
