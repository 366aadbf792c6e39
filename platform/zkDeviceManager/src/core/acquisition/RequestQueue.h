#pragma once

#include "FrameLayout.h"
#include "FrameMemory.h"
#include "zkDeviceManager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zkdm {

// Where a request is; the value of its "State" property.
enum class RequestState : int32_t {
    Idle = 0,     // free; the library may hand it out
    Queued = 1,   // waiting for the driver
    InDriver = 2, // being filled with a frame
    Ready = 3,    // finished, waiting in the result queue
    Locked = 4    // handed to the caller by waitForResult until unlockRequest
};

// The request slots of one open device and the two queues they move through: the caller
// queues idle requests, the driver takes them one at a time and finishes them into the result
// queue, the caller waits for a result, uses it while it is locked and unlocks it. Each slot
// owns its image memory. All members may be called from several threads at once.
class RequestQueue {
public:
    using Clock = std::chrono::steady_clock;

    explicit RequestQueue(int32_t slotCount);
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    int32_t slotCount() const;
    RequestState state(int32_t requestNr) const;

    // --- the caller's side

    // Queues the lowest idle request: its number, or DEV_NO_FREE_REQUEST when none is idle,
    // or DEV_NOT_OPEN after close. Without `wakeDriver` a waiting driver sees the request
    // only after the next wakeDriver, which lets the caller finish its own work first.
    int32_t queueRequest(bool wakeDriver = true);
    void wakeDriver();

    // Takes the oldest finished request out of the result queue and locks it for the caller.
    // Waits up to timeout_ms (forever when negative). DEV_WAIT_TIMEOUT when nothing finished
    // in time, DEV_NOT_OPEN when the queue is closed before or while waiting.
    zkResult waitForResult(int32_t timeout_ms, int32_t& requestNr);

    // Gives a locked request back. DEV_INVALID_REQUEST_NUMBER for a number without a slot,
    // DEV_REQUEST_NOT_LOCKED for a request the caller does not hold.
    zkResult unlock(int32_t requestNr);

    // Takes every queued request out of the queue, in queue order, as if the driver had begun
    // them, so that their results can be written before finishCapture hands them to the
    // caller. Requests in the driver, ready or locked stay as they are.
    std::vector<int32_t> withdrawQueued();

    // Changes the number of slots. New slots are idle; slots taken away must be idle, else
    // DEV_REQUEST_BUSY and nothing changes. Fewer than one slot: DEV_INVALID_PARAMETER.
    zkResult resize(int32_t slotCount);

    // Takes one request out of the queue as withdrawQueued does; false when it is not queued
    // (any more).
    bool withdraw(int32_t requestNr);

    // Fills `buffer` with the frame the request last received (no data and zero size before
    // its first). buffer.channels must have room for three descriptors. A request that is
    // queued or in the driver answers DEV_REQUEST_BUSY: the driver may write its memory.
    // `owner`, when given, gets a share of the memory buffer.data points into: it stays
    // allocated while the share is held, also after the queue is gone.
    zkResult describeImage(int32_t requestNr, ImageBuffer& buffer,
                           std::shared_ptr<const void>* owner = nullptr) const;

    // Wakes every waiter; from now on the caller's calls answer DEV_NOT_OPEN and the driver
    // gets no more requests.
    void close();

    // --- the driver's side

    // Waits for a queued request and for `notBefore`, then moves the request into the driver.
    // Nothing when `idleUntil` passes with no request queued, and once the queue is closed.
    std::optional<int32_t> beginCapture(Clock::time_point notBefore,
                                        Clock::time_point idleUntil = Clock::time_point::max());
    bool closed() const;

    // When the request the driver holds was queued.
    Clock::time_point queuedAt(int32_t requestNr) const;

    // Memory of at least `size` bytes for a request the driver holds, kept from earlier
    // frames when large enough. Stays put until the next call for the same request (and
    // allocated while an image record holds a share of it). Throws
    // std::bad_alloc when new memory cannot be had.
    std::byte* reserveMemory(int32_t requestNr, std::size_t size);

    // Moves a request from the driver to the result queue. `layout` describes the frame now
    // in its memory (nothing when the request carries no image).
    void finishCapture(int32_t requestNr, std::optional<FrameLayout> layout);

private:
    struct Slot {
        RequestState state = RequestState::Idle;
        Clock::time_point queuedAt{};
        // Shared with the image records that point into it, so that closing the device or
        // reallocating the memory for a larger frame never frees it under a reader.
        std::shared_ptr<FrameMemory> memory = std::make_shared<FrameMemory>();
        std::optional<FrameLayout> layout; // of the frame in memory
    };
    bool validNumber(int32_t requestNr) const;

    // A waiter watches the queue it waits for a moment before it sleeps, since a thread that
    // sleeps costs a wake-up of some ten microseconds, but only while that pays: while the
    // other side of the hand-over is awake and runs on another core at the same time. On a
    // machine whose cores are all busy the other side waits for the spinner's core instead, so
    // a spin that waited in vain is halved until there is none; such a waiter tries a spin
    // again now and then, to notice when a core has become free.
    class AdaptiveSpin {
    public:
        // Returns at once while `count` is not 0 or `othersAsleep` is.
        void waitWhileZero(const std::atomic<std::size_t>& count,
                           const std::atomic<int>& othersAsleep);

    private:
        std::atomic<std::int64_t> budget_ns_{0};
        std::atomic<unsigned> waitsWithoutSpin_{0};
    };

    mutable std::mutex mutex_;
    std::condition_variable resultReady_;
    std::condition_variable workQueued_;
    // Slots are allocated one by one so that a slot stays put while the vector grows.
    std::vector<std::unique_ptr<Slot>> slots_;
    std::deque<int32_t> queued_;
    std::deque<int32_t> ready_;
    // Mirrors of the two queues' sizes that a waiter may watch without the lock.
    std::atomic<std::size_t> queuedCount_{0};
    std::atomic<std::size_t> readyCount_{0};
    // Callers asleep in waitForResult, and whether the driver sleeps in beginCapture.
    std::atomic<int> callersAsleep_{0};
    std::atomic<int> driverAsleep_{0};
    AdaptiveSpin resultSpin_;
    AdaptiveSpin driverSpin_;
    bool closed_ = false;
};

} // namespace zkdm
