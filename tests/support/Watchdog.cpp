/*
 * A background thread sleeps until Watch sets a deadline, then aborts naming the work unless Done
 * or a new Watch comes first; all state is shared under one mutex and each change wakes the
 * thread. The thread is the last member declared, so it starts only after the other members are
 * set up.
 */
#include "Watchdog.h"

#include <cstdio>
#include <cstdlib>

Watchdog::Watchdog() : m_thread(&Watchdog::Run, this) {
}

Watchdog::~Watchdog() {
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void Watchdog::Watch(std::string what, std::chrono::seconds limit) {
    {
        const std::lock_guard lock(m_mutex);
        m_what = std::move(what);
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_watching = true;
    }
    m_changed.notify_all();
}

void Watchdog::Done() {
    {
        const std::lock_guard lock(m_mutex);
        m_watching = false;
    }
    m_changed.notify_all();
}

void Watchdog::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!m_watching) {
            m_changed.wait(lock);
            continue;
        }
        // Wakeups may be spurious or come from a new Watch, so it aborts only when the wait timed
        // out, work is still watched and the current deadline has passed.
        if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && m_watching &&
            std::chrono::steady_clock::now() >= m_deadline) {
            std::fprintf(stderr, "HANG: %s did not end in time\n", m_what.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }
}
