#include "foundation/readhelpers.h"

#include "foundation/con3.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

struct ReadHelpers::Batch::State {
    ConnectionSettings settings;
    std::function<void(Con3&, int)> work;
    std::mutex mutex;
    std::condition_variable done;
    int left = 0;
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
    bool closing = false;
};

ReadHelpers::ReadHelpers(int helpers)
    : m_shared(std::make_shared<Shared>())
{
    for (int i = 0; i < helpers; ++i)
        m_threads.emplace_back([this, i] { serve(i); });
}

ReadHelpers::~ReadHelpers()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->closing = true;
    }
    m_shared->ready.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

ReadHelpers::Batch ReadHelpers::start(const ConnectionSettings& settings, int tasks,
                                      std::function<void(Con3&, int)> work)
{
    Batch batch;
    batch.m_state = std::make_shared<Batch::State>();
    batch.m_state->settings = settings;
    batch.m_state->work = std::move(work);
    batch.m_state->left = tasks;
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
    // Each task waits for the others (briefly at most: a helper whose
    // connection fails never comes): a helper that ended its task at once
    // would take another's and leave that helper's connection unopened.
    struct Arrivals {
        std::mutex mutex;
        std::condition_variable all;
        int count = 0;
    };
    const auto arrivals = std::make_shared<Arrivals>();
    const int helpers = count();
    return start(settings, helpers, [arrivals, helpers](Con3&, int) {
        std::unique_lock lock(arrivals->mutex);
        ++arrivals->count;
        arrivals->all.notify_all();
        arrivals->all.wait_for(lock, std::chrono::seconds(2), [&] { return arrivals->count >= helpers; });
    });
}

void ReadHelpers::Batch::wait()
{
    if (!m_state)
        return;
    std::unique_lock lock(m_state->mutex);
    m_state->done.wait(lock, [this] { return m_state->left == 0; });
    const std::exception_ptr error = m_state->error;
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

void ReadHelpers::serve(int)
{
    // The thread's own connection, closed on the thread as it ends.
    Con3 con;
    std::optional<ConnectionSettings> openedWith;
    for (;;) {
        std::pair<std::shared_ptr<Batch::State>, int> task;
        {
            std::unique_lock lock(m_shared->mutex);
            m_shared->ready.wait(lock, [this] { return m_shared->closing || !m_shared->tasks.empty(); });
            if (m_shared->tasks.empty())
                return;
            task = std::move(m_shared->tasks.front());
            m_shared->tasks.pop_front();
        }
        Batch::State& batch = *task.first;
        std::exception_ptr error;
        try {
            if (!con.isOpen() || openedWith != batch.settings) {
                openedWith.reset();
                con.open(batch.settings);
                openedWith = batch.settings;
            }
            batch.work(con, task.second);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(batch.mutex);
            if (error && !batch.error)
                batch.error = error;
            batch.endedInOrder.emplace_back(task.second, bool(error));
            --batch.left;
        }
        batch.done.notify_all();
    }
}
