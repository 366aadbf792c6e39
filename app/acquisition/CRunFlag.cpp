#include "acquisition/CRunFlag.h"

void CRunFlag::Clear() {
    {
        // Under the mutex, so that a loop about to pause cannot miss the wake-up.
        const std::lock_guard lock(m_mutex);
        m_set = false;
    }
    m_cleared.notify_all();
}

void CRunFlag::Pause(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    m_cleared.wait_for(lock, timeout, [this] { return !m_set.load(); });
}
