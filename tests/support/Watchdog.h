// Ends the process when a piece of work outlives its deadline, naming the work: a hang in the
// window (a worker thread that never ends, a wait that never returns) fails the run at once
// instead of holding it until the test runner gives up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class Watchdog {
public:
    Watchdog();
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // From now on `what` must be over within `limit`; replaces the work watched before.
    void Watch(std::string what, std::chrono::seconds limit);
    void Done();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_what;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_watching = false;
    bool m_quit = false;
    std::thread m_thread;
};
