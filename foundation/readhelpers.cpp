/*
 * Runs tasks on a fixed set of threads, each with a database connection that it keeps between
 * tasks. start() fills the shared queue and startOnEach() puts one task in each helper's own;
 * serve() runs them and records how they ended in their batch, where wait() and nextEnded() look.
 * The queues have one mutex and each batch another, and no code here holds both at once.
 */
#include "foundation/readhelpers.h"

#include "foundation/con3.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

// Held by the Batch and by each of its queued or running tasks, so it lasts until the last of them
// lets go.
struct ReadHelpers::Batch::State {
    ConnectionSettings settings;
    std::function<void(Con3&, int)> work;
    std::mutex mutex;
    std::condition_variable done;
    // Tasks not yet ended, whether queued or running.
    int left = 0;
    // The first failure only; later ones show just as flags in endedInOrder.
    std::exception_ptr error;
    // The tasks in the order they ended, each with whether it failed;
    // nextEnded() has returned the first `returned` of them.
    std::vector<std::pair<int, bool>> endedInOrder;
    size_t returned = 0;
};

struct ReadHelpers::Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::pair<std::shared_ptr<Batch::State>, int>> tasks;
    // Tasks for one helper alone, by helper; taken before the shared ones.
    std::vector<std::deque<std::pair<std::shared_ptr<Batch::State>, int>>> own;
    bool closing = false;
};

ReadHelpers::ReadHelpers(int helpers)
    : m_shared(std::make_shared<Shared>())
{
    // Sized before any thread starts, because serve() keeps a reference to its element and a later
    // resize could leave it dangling.
    m_shared->own.resize(size_t(std::max(helpers, 0)));
    for (int i = 0; i < helpers; ++i)
        m_threads.emplace_back([this, i] { serve(i); });
}

ReadHelpers::~ReadHelpers()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        // Set under the mutex so that a helper between testing its condition and going to sleep
        // cannot miss it.
        m_shared->closing = true;
    }
    m_shared->ready.notify_all();
    // Tasks still queued are run before the threads end, since serve() returns only once it finds
    // no task.
    for (std::thread& t : m_threads)
        t.join();
}

ReadHelpers::Batch ReadHelpers::newBatch(const ConnectionSettings& settings, int tasks,
                                         std::function<void(Con3&, int)> work)
{
    Batch batch;
    batch.m_state = std::make_shared<Batch::State>();
    batch.m_state->settings = settings;
    batch.m_state->work = std::move(work);
    batch.m_state->left = tasks;
    return batch;
}

ReadHelpers::Batch ReadHelpers::startOnEach(const ConnectionSettings& settings, std::function<void(Con3&, int)> work)
{
    Batch batch = newBatch(settings, count(), std::move(work));
    {
        const std::lock_guard lock(m_shared->mutex);
        for (int i = 0; i < count(); ++i)
            m_shared->own[size_t(i)].emplace_back(batch.m_state, i);
    }
    // All are woken because a task in an own queue can be taken by that one helper alone.
    m_shared->ready.notify_all();
    return batch;
}

ReadHelpers::Batch ReadHelpers::start(const ConnectionSettings& settings, int tasks,
                                      std::function<void(Con3&, int)> work)
{
    Batch batch = newBatch(settings, tasks, std::move(work));
    {
        const std::lock_guard lock(m_shared->mutex);
        for (int i = 0; i < tasks; ++i)
            m_shared->tasks.emplace_back(batch.m_state, i);
    }
    m_shared->ready.notify_all();
    return batch;
}

ReadHelpers::Batch ReadHelpers::openConnections(const ConnectionSettings& settings)
{
    // Each helper opens its own as it takes the task.
    return startOnEach(settings, [](Con3&, int) {});
}

void ReadHelpers::Batch::wait()
{
    if (!m_state)
        return;
    std::unique_lock lock(m_state->mutex);
    m_state->done.wait(lock, [this] { return m_state->left == 0; });
    const std::exception_ptr error = m_state->error;
    // Unlocked before the reset, which may destroy the state together with the mutex this lock
    // refers to.
    lock.unlock();
    m_state.reset();
    if (error)
        std::rethrow_exception(error);
}

int ReadHelpers::Batch::nextEnded()
{
    if (!m_state)
        return -1;
    std::unique_lock lock(m_state->mutex);
    State& s = *m_state;
    // -1 stands for a failed task as well as for the end. If tasks end as 2, 0 (failed), 1, the
    // calls return 2, -1, 1 and then -1; the error itself comes from wait().
    if (s.left == 0 && s.returned == s.endedInOrder.size())
        return -1;
    s.done.wait(lock, [&s] { return s.returned < s.endedInOrder.size(); });
    const auto [task, failed] = s.endedInOrder[s.returned++];
    return failed ? -1 : task;
}

void ReadHelpers::Batch::finish() noexcept
{
    try {
        wait();
    } catch (...) {
    }
}

void ReadHelpers::serve(int helper)
{
    // The thread's own connection, closed on the thread as it ends.
    Con3 con;
    std::optional<ConnectionSettings> openedWith;
    auto& own = m_shared->own[size_t(helper)];
    for (;;) {
        std::pair<std::shared_ptr<Batch::State>, int> task;
        {
            std::unique_lock lock(m_shared->mutex);
            m_shared->ready.wait(lock,
                                 [&] { return m_shared->closing || !own.empty() || !m_shared->tasks.empty(); });
            auto& queue = !own.empty() ? own : m_shared->tasks;
            // The wait ended with both queues empty, so closing must be set.
            if (queue.empty())
                return;
            task = std::move(queue.front());
            queue.pop_front();
        }
        Batch::State& batch = *task.first;
        std::exception_ptr error;
        try {
            if (!con.isOpen() || openedWith != batch.settings) {
                // Cleared before open(), so that if it throws, the next task opens again even with
                // the same settings.
                openedWith.reset();
                con.open(batch.settings);
                openedWith = batch.settings;
            }
            batch.work(con, task.second);
        } catch (...) {
            // Kept for the batch: an exception leaving the thread's function would end the
            // program.
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(batch.mutex);
            if (error && !batch.error)
                batch.error = error;
            // Recorded under the same lock as left, so a waiter that sees 0 finds each task's
            // result in place.
            batch.endedInOrder.emplace_back(task.second, bool(error));
            --batch.left;
        }
        // The mutex is free by now and a waiter may have dropped its batch; this task's shared_ptr
        // keeps the condition variable alive.
        batch.done.notify_all();
    }
}
