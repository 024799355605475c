#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vorlund::analyzer
{

// Runs a stream of tasks, of a length not known in advance, on a few worker
// threads, and hands the results back in the order of the tasks, whichever
// finishes first. At most `window` tasks are held at once, queued, running or
// done and waiting for an earlier one, so that a list of a million files
// costs no more than one of a hundred. Each task gets a `Progress` of its own,
// which the taker may read while it waits. A task that throws hands its
// exception to whoever takes its result. Destroying the stream lets the
// running tasks finish and skips the rest.
template <typename Result, typename Progress, typename Label>
class OrderedStream
{
public:
    using Task = std::function<Result (Progress&)>;

    OrderedStream (int numWorkers, std::size_t windowSize) : window (std::max<std::size_t> (windowSize, 1))
    {
        for (int i = 0; i < std::max (numWorkers, 1); ++i)
            workers.emplace_back ([this] { work(); });
    }

    ~OrderedStream()
    {
        {
            const std::lock_guard guard (lock);
            stopping = true;
        }
        startable.notify_all();
        for (auto& worker : workers)
            worker.join();
    }

    OrderedStream (const OrderedStream&) = delete;
    OrderedStream& operator= (const OrderedStream&) = delete;

    // Whether another task fits in the window.
    bool hasRoom() const
    {
        const std::lock_guard guard (lock);
        return slots.size() < window;
    }

    // Queues a task after those given before, labelled for whoever shows the progress.
    void add (Task task, Label label)
    {
        {
            const std::lock_guard guard (lock);
            slots.emplace_back (std::move (task), std::move (label));
        }
        startable.notify_one();
    }

    bool empty() const
    {
        const std::lock_guard guard (lock);
        return slots.empty();
    }

    // Whether the oldest task not yet taken is done, waiting at most
    // `patience` for it (or for as long as it takes when none is given);
    // false when there is none.
    bool awaitOldest (std::optional<std::chrono::milliseconds> patience = {})
    {
        std::unique_lock guard (lock);
        if (slots.empty())
            return false;
        const auto ready = [this] { return slots.front().done; };
        if (patience.has_value())
            return finished.wait_for (guard, *patience, ready);
        finished.wait (guard, ready);
        return true;
    }

    // The result of the oldest task not yet taken, once it is ready; empty
    // when there is no task.
    std::optional<Result> takeOldest()
    {
        if (!awaitOldest())
            return std::nullopt;
        Outcome outcome;
        {
            const std::lock_guard guard (lock);
            outcome = std::move (slots.front().outcome);
            slots.pop_front();
            --firstUnstarted;
        }
        if (outcome.error != nullptr)
            std::rethrow_exception (outcome.error);
        return std::move (outcome.result);
    }

    // Calls `visit (label, progress)` for each task not yet taken, oldest first.
    template <typename Visit>
    void forEachWaiting (const Visit& visit) const
    {
        const std::lock_guard guard (lock);
        for (const auto& slot : slots)
            visit (slot.label, slot.progress);
    }

private:
    struct Outcome
    {
        std::optional<Result> result;
        std::exception_ptr error;
    };

    struct Slot
    {
        Slot (Task t, Label l) : task (std::move (t)), label (std::move (l)) {}

        Task task;
        Label label;
        Progress progress;
        Outcome outcome;
        bool done = false;
    };

    void work()
    {
        for (;;)
        {
            Slot* slot = nullptr;
            {
                std::unique_lock guard (lock);
                startable.wait (guard, [this] { return stopping || firstUnstarted < slots.size(); });
                if (stopping)
                    return;
                // A deque keeps its elements in place as it grows and shrinks at its ends.
                slot = &slots[firstUnstarted++];
            }

            Outcome outcome;
            try
            {
                outcome.result.emplace (slot->task (slot->progress));
            }
            catch (...)
            {
                outcome.error = std::current_exception();
            }

            {
                const std::lock_guard guard (lock);
                slot->outcome = std::move (outcome);
                slot->done = true;
                slot->task = nullptr;
            }
            finished.notify_all();
        }
    }

    const std::size_t window;
    std::deque<Slot> slots;
    std::size_t firstUnstarted = 0; // index into slots of the next task to start
    bool stopping = false;
    mutable std::mutex lock;
    std::condition_variable startable;
    std::condition_variable finished;
    std::vector<std::thread> workers;
};

} // namespace vorlund::analyzer
