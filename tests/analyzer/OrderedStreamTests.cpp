// The ordered stream of a run's files: results in the order the tasks were
// given whatever finishes first, no more tasks held than its window, and a
// task's exception handed to whoever takes its result.
#include "running/OrderedStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace vorlund::analyzer
{
namespace
{
struct NoProgress
{
};

using Stream = OrderedStream<int, NoProgress, int>;

// Lets tasks finish only once the test opens them, in any order it likes.
class Gates
{
public:
    void open (int task)
    {
        {
            const std::lock_guard guard (lock);
            opened.push_back (task);
        }
        changed.notify_all();
    }

    void waitFor (int task)
    {
        std::unique_lock guard (lock);
        changed.wait (guard, [&] { return std::find (opened.begin(), opened.end(), task) != opened.end(); });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> opened;
};

TEST (OrderedStream, ResultsInTheOrderGivenWhateverFinishesFirst)
{
    Gates gates;
    Stream stream (4, 4);
    for (int i = 0; i < 4; ++i)
        stream.add (
            [&gates, i] (NoProgress&)
            {
                gates.waitFor (i);
                return i * 10;
            },
            i);
    EXPECT_FALSE (stream.hasRoom());

    // The last first: the oldest is still not done.
    gates.open (3);
    gates.open (2);
    EXPECT_FALSE (stream.awaitOldest (std::chrono::milliseconds (20)));
    gates.open (0);
    EXPECT_EQ (stream.takeOldest(), 0);
    EXPECT_TRUE (stream.hasRoom());

    std::vector<int> waiting;
    stream.forEachWaiting ([&waiting] (int label, const NoProgress&) { waiting.push_back (label); });
    EXPECT_EQ (waiting, (std::vector<int>{ 1, 2, 3 }));

    gates.open (1);
    EXPECT_EQ (stream.takeOldest(), 10);
    EXPECT_EQ (stream.takeOldest(), 20);
    EXPECT_EQ (stream.takeOldest(), 30);
    EXPECT_TRUE (stream.empty());
    EXPECT_EQ (stream.takeOldest(), std::nullopt);
}

TEST (OrderedStream, ALongStreamThroughASmallWindow)
{
    std::atomic<int> running{ 0 }, mostAtOnce{ 0 };
    Stream stream (3, 5);
    int given = 0, mostHeld = 0;
    std::vector<int> taken;
    constexpr int tasks = 200;
    while (static_cast<int> (taken.size()) < tasks)
    {
        while (given < tasks && stream.hasRoom())
        {
            // Given but not yet taken: queued, running or done and waiting.
            mostHeld = std::max (mostHeld, given + 1 - static_cast<int> (taken.size()));
            stream.add (
                [&, value = given] (NoProgress&)
                {
                    const auto now = ++running;
                    for (auto most = mostAtOnce.load(); now > most && !mostAtOnce.compare_exchange_weak (most, now);)
                    {
                    }
                    --running;
                    return value;
                },
                given);
            ++given;
        }
        taken.push_back (*stream.takeOldest());
    }
    for (int i = 0; i < tasks; ++i)
        ASSERT_EQ (taken[static_cast<size_t> (i)], i);
    EXPECT_LE (mostAtOnce.load(), 3);
    // The window, filled but never passed.
    EXPECT_EQ (mostHeld, 5);
}

TEST (OrderedStream, ATaskThatThrowsThrowsWhereItsResultIsTaken)
{
    Stream stream (2, 4);
    stream.add ([] (NoProgress&) { return 1; }, 0);
    stream.add ([] (NoProgress&) -> int { throw std::runtime_error ("unreadable"); }, 1);
    stream.add ([] (NoProgress&) { return 3; }, 2);
    EXPECT_EQ (stream.takeOldest(), 1);
    EXPECT_THROW (stream.takeOldest(), std::runtime_error);
    EXPECT_EQ (stream.takeOldest(), 3);
}

} // namespace
} // namespace vorlund::analyzer
