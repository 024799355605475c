#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vorlund::analyzer
{

// Runs tasks on a few worker threads, each worker taking the next task not yet
// started, and hands the results back in the order of the tasks, whichever
// finishes first. A task that throws hands its exception to whoever takes its
// result. Destroying the workers lets the running tasks finish and skips the
// rest.
template <typename Result>
class OrderedWorkers
{
public:
    using Task = std::function<Result()>;

    OrderedWorkers (std::vector<Task> tasksToRun, int numWorkers)
        : tasks (std::move (tasksToRun)), outcomes (tasks.size())
    {
        const auto count = std::clamp<std::size_t> (static_cast<std::size_t> (std::max (numWorkers, 1)), 1,
                                                    std::max<std::size_t> (tasks.size(), 1));

        for (std::size_t i = 0; i < count; ++i)
            workers.emplace_back ([this] { work(); });
    }

    ~OrderedWorkers()
    {
        {
            const std::lock_guard guard (lock);
            nextTask = tasks.size();
        }

        for (auto& worker : workers)
            worker.join();
    }

    // The result of task `index` once it is ready, waiting at most `patience`
    // (or for as long as it takes when none is given); empty if it is not
    // ready by then. Each result can be taken once.
    std::optional<Result> take (std::size_t index, std::optional<std::chrono::milliseconds> patience = {})
    {
        std::unique_lock guard (lock);
        auto& outcome = outcomes[index];
        const auto ready = [&outcome] { return outcome.done; };

        if (patience.has_value())
        {
            if (!finished.wait_for (guard, *patience, ready))
                return std::nullopt;
        }
        else
        {
            finished.wait (guard, ready);
        }

        if (outcome.error != nullptr)
            std::rethrow_exception (outcome.error);

        return std::move (outcome.result);
    }

private:
    struct Outcome
    {
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };

    void work()
    {
        for (;;)
        {
            std::size_t index = 0;

            {
                const std::lock_guard guard (lock);

                if (nextTask >= tasks.size())
                    return;

                index = nextTask++;
            }

            Outcome outcome;

            try
            {
                outcome.result.emplace (tasks[index]());
            }
            catch (...)
            {
                outcome.error = std::current_exception();
            }

            outcome.done = true;

            {
                const std::lock_guard guard (lock);
                outcomes[index] = std::move (outcome);
            }
            finished.notify_all();
        }
    }

    std::vector<Task> tasks;
    std::vector<Outcome> outcomes;
    std::size_t nextTask = 0;
    std::mutex lock;
    std::condition_variable finished;
    std::vector<std::thread> workers;
};

} // namespace vorlund::analyzer
