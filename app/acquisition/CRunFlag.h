// The run flag of a worker loop: set from the start, cleared once to end the loop. Clearing it
// also ends a pause the loop is taking, so that the loop notices at once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class CRunFlag {
public:
    bool IsSet() const { return m_set.load(); }
    void Clear();
    // Returns once the flag is cleared, or after `timeout`.
    void Pause(std::chrono::milliseconds timeout);

private:
    std::atomic<bool> m_set{true};
    std::mutex m_mutex;
    std::condition_variable m_cleared;
};
