#pragma once
#include <QtGlobal>
#include <functional>

// What the screens give an import to talk to the user while it runs.
namespace prices {

struct ImportHooks {
    // "Rates Already Imported! Want to Reimport?": true for Yes.
    std::function<bool()> confirmReimport;
    // The running count, as the count box shows it.
    std::function<void(qint64)> progress;
};

// Calls progress now and then while a file is read, and with the last count.
class ProgressCounter {
public:
    explicit ProgressCounter(const ImportHooks& hooks) : m_hooks(hooks) {}
    void add(qint64 n = 1)
    {
        m_count += n;
        if (m_hooks.progress && m_count % 1000 == 0)
            m_hooks.progress(m_count);
    }
    void show() const
    {
        if (m_hooks.progress)
            m_hooks.progress(m_count);
    }
    qint64 count() const { return m_count; }

private:
    const ImportHooks& m_hooks;
    qint64 m_count = 0;
};

} // namespace prices
