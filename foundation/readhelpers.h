#pragma once
#include "foundation/connectionsettings.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

class Con3;

// Connections of their own for reads that run at once beside a connection's
// own work: each on a thread of its own (a connection belongs to the thread
// that opened it), opened with the given settings on first use and kept
// until the helpers go. They read what was committed; nothing they do may
// write, but to temporary tables of their own connections.
class ReadHelpers {
public:
    // Work handed to the helpers. Its tasks may use what the caller holds
    // until they have ended: the batch waits for them when it goes.
    class Batch {
    public:
        Batch() = default;
        Batch(Batch&&) = default;
        Batch& operator=(Batch&& other)
        {
            finish();
            m_state = std::move(other.m_state);
            return *this;
        }
        ~Batch() { finish(); }
        // Returns once every task has ended; the first error a task threw is
        // thrown again here.
        void wait();
        // Returns the tasks one by one in the order they end, each once it
        // has ended: its number when it ended without an error, else -1, as
        // also once every task has been returned (wait() still throws the
        // errors). For a caller that takes up each task's result as soon as
        // it is there, whichever ends first.
        int nextEnded();

    private:
        friend class ReadHelpers;
        struct State;
        // Waits, leaving a task's error to the caller of wait(): a batch
        // that goes without it is gone with an error of the caller's own.
        void finish() noexcept;
        std::shared_ptr<State> m_state;
    };

    explicit ReadHelpers(int helpers);
    // Waits for the tasks under way and closes the connections.
    ~ReadHelpers();
    ReadHelpers(const ReadHelpers&) = delete;
    ReadHelpers& operator=(const ReadHelpers&) = delete;

    int count() const { return int(m_threads.size()); }
    // Hands `work(con, i)` for every i in [0, tasks) to the helpers, as many
    // at once as there are helpers, over connections opened with `settings`.
    Batch start(const ConnectionSettings& settings, int tasks, std::function<void(Con3&, int)> work);
    // Hands `work(con, helper)` to every helper, each on its own connection
    // (helper from 0 to count() - 1), after the work it already holds: for
    // work on what a helper's connection keeps from earlier tasks, such as
    // its temporary tables.
    Batch startOnEach(const ConnectionSettings& settings, std::function<void(Con3&, int)> work);
    // Has every helper open its connection with `settings` at once, so that
    // the work handed over next finds them open instead of opening them one
    // task after another. Keep the batch while that work is handed over.
    Batch openConnections(const ConnectionSettings& settings);
    void run(const ConnectionSettings& settings, int tasks, std::function<void(Con3&, int)> work)
    {
        start(settings, tasks, std::move(work)).wait();
    }

private:
    struct Shared;
    void serve(int helper);
    Batch newBatch(const ConnectionSettings& settings, int tasks, std::function<void(Con3&, int)> work);

    std::shared_ptr<Shared> m_shared;
    std::vector<std::thread> m_threads;
};
