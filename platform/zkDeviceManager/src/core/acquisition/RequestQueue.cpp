/*
 * Manages request slots that move through the states Idle → Queued → InDriver → Ready → Locked →
 * Idle. Callers queue requests, and the driver takes them with beginCapture, fills the slot's
 * FrameMemory via reserveMemory and hands it back with finishCapture. Callers then collect results
 * with waitForResult and release them with unlock. One mutex guards the slot states and the
 * queued_ and ready_ lists. queuedCount_ and readyCount_ mirror the list sizes so AdaptiveSpin can
 * poll them without the lock before a thread sleeps on a condition variable. close wakes both
 * sides.
 */
#include "RequestQueue.h"

#include <algorithm>

namespace zkdm {
namespace {

using Nanoseconds = std::chrono::nanoseconds;

// The longest and shortest spin, and how often a waiter whose spin died out tries again.
constexpr std::int64_t kLongestSpin_ns = 20'000;
constexpr std::int64_t kShortestSpin_ns = 2'000;
constexpr unsigned kRetryEvery = 64;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    // The pause hint exists only on x86; on other targets the loop polls without it.
    __builtin_ia32_pause();
#endif
}

} // namespace

void RequestQueue::AdaptiveSpin::waitWhileZero(const std::atomic<std::size_t>& count,
                                               const std::atomic<int>& othersAsleep) {
    // A sleeping other side needs a wake-up first: no spin would see it in time.
    if (count.load(std::memory_order_relaxed) != 0 ||
        othersAsleep.load(std::memory_order_relaxed) != 0) {
        // Work that is already there, or a sleeping other side, means spinning gains nothing.
        return;
    }
    std::int64_t budget = budget_ns_.load(std::memory_order_relaxed);
    if (budget == 0) {
        // Once the budget is 0, only every 64th wait spins, with the full budget, to test whether
        // spinning pays again; fetch_add returns the old count, so the first such wait spins.
        if (waitsWithoutSpin_.fetch_add(1, std::memory_order_relaxed) % kRetryEvery != 0) {
            return;
        }
        budget = kLongestSpin_ns;
    }
    const auto until = std::chrono::steady_clock::now() + Nanoseconds(budget);
    bool seen = count.load(std::memory_order_relaxed) != 0;
    while (!seen && std::chrono::steady_clock::now() < until) {
        pause();
        seen = count.load(std::memory_order_relaxed) != 0;
    }
    // A spin that saw the hand-over in time earns the full spin again; one that waited in vain
    // is halved, down to none.
    const std::int64_t next = seen ? kLongestSpin_ns : budget / 2;
    // Failed spins go 20000 → 10000 → 5000 → 2500 → 1250 ns, which is below 2000 and becomes 0, so
    // the fourth failure in a row stops spinning.
    budget_ns_.store(next < kShortestSpin_ns ? 0 : next, std::memory_order_relaxed);
}

RequestQueue::RequestQueue(int32_t slotCount) {
    // At least one slot always exists. Slots are held by pointer, so a Slot keeps its address when
    // slots_ grows; reserveMemory uses a Slot pointer while the mutex is released.
    slots_.resize(static_cast<std::size_t>(std::max(slotCount, 1)));
    for (auto& slot : slots_) {
        slot = std::make_unique<Slot>();
    }
}

// This function takes no lock, so callers must hold mutex_.
bool RequestQueue::validNumber(int32_t requestNr) const {
    return requestNr >= 0 && static_cast<std::size_t>(requestNr) < slots_.size();
}

int32_t RequestQueue::slotCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(slots_.size());
}

RequestState RequestQueue::state(int32_t requestNr) const {
    std::lock_guard lock(mutex_);
    // A number out of range reads as Idle rather than as an error.
    return validNumber(requestNr) ? slots_[static_cast<std::size_t>(requestNr)]->state
                                  : RequestState::Idle;
}

int32_t RequestQueue::queueRequest(bool wakeDriver) {
    std::unique_lock lock(mutex_);
    if (closed_) {
        return DEV_NOT_OPEN;
    }
    // The lowest-numbered idle slot is taken first.
    const auto idle = std::find_if(slots_.begin(), slots_.end(), [](const auto& slot) {
        return slot->state == RequestState::Idle;
    });
    if (idle == slots_.end()) {
        return DEV_NO_FREE_REQUEST;
    }
    (*idle)->state = RequestState::Queued;
    (*idle)->queuedAt = Clock::now();
    const auto requestNr = static_cast<int32_t>(idle - slots_.begin());
    queued_.push_back(requestNr);
    // queuedCount_ is written under the mutex but is read by the driver's spin without it.
    queuedCount_ = queued_.size();
    // Woken after the lock is released, so that the driver does not wake only to wait for it.
    lock.unlock();
    if (wakeDriver) {
        workQueued_.notify_one();
    }
    return requestNr;
}

void RequestQueue::wakeDriver() {
    workQueued_.notify_one();
}

zkResult RequestQueue::waitForResult(int32_t timeout_ms, int32_t& requestNr) {
    if (timeout_ms != 0) {
        // A zero timeout is a poll, so it skips the spin.
        resultSpin_.waitWhileZero(readyCount_, driverAsleep_);
    }
    std::unique_lock lock(mutex_);
    auto finished = [this] { return closed_ || !ready_.empty(); };
    // While this count is nonzero, the driver skips its spin in beginCapture.
    ++callersAsleep_;
    const bool inTime =
        timeout_ms < 0
            ? (resultReady_.wait(lock, finished), true)
            : resultReady_.wait_for(lock, std::chrono::milliseconds(timeout_ms), finished);
    --callersAsleep_;
    if (!inTime) {
        return DEV_WAIT_TIMEOUT;
    }
    // Closing wins over results that are still ready.
    if (closed_) {
        return DEV_NOT_OPEN;
    }
    requestNr = ready_.front();
    ready_.pop_front();
    readyCount_ = ready_.size();
    // The slot stays Locked, and can be described but not reused, until unlock.
    slots_[static_cast<std::size_t>(requestNr)]->state = RequestState::Locked;
    return ZK_OK;
}

zkResult RequestQueue::unlock(int32_t requestNr) {
    std::lock_guard lock(mutex_);
    if (!validNumber(requestNr)) {
        return DEV_INVALID_REQUEST_NUMBER;
    }
    Slot& slot = *slots_[static_cast<std::size_t>(requestNr)];
    if (slot.state != RequestState::Locked) {
        return DEV_REQUEST_NOT_LOCKED;
    }
    slot.state = RequestState::Idle;
    return ZK_OK;
}

std::vector<int32_t> RequestQueue::withdrawQueued() {
    std::lock_guard lock(mutex_);
    // The requests are returned in queue order and moved to InDriver, as if beginCapture had taken
    // each one.
    std::vector<int32_t> withdrawn(queued_.begin(), queued_.end());
    for (const int32_t requestNr : withdrawn) {
        slots_[static_cast<std::size_t>(requestNr)]->state = RequestState::InDriver;
    }
    queued_.clear();
    queuedCount_ = 0;
    return withdrawn;
}

zkResult RequestQueue::resize(int32_t slotCount) {
    if (slotCount < 1) {
        return DEV_INVALID_PARAMETER;
    }
    const auto count = static_cast<std::size_t>(slotCount);
    std::lock_guard lock(mutex_);
    for (std::size_t i = count; i < slots_.size(); ++i) {
        // Shrinking is refused while any slot that would be removed is in use; growing only adds
        // new idle slots.
        if (slots_[i]->state != RequestState::Idle) {
            return DEV_REQUEST_BUSY;
        }
    }
    const std::size_t before = slots_.size();
    slots_.resize(count);
    for (std::size_t i = before; i < count; ++i) {
        slots_[i] = std::make_unique<Slot>();
    }
    return ZK_OK;
}

bool RequestQueue::withdraw(int32_t requestNr) {
    std::lock_guard lock(mutex_);
    // Only a request that is still queued can be withdrawn; one already taken by the driver
    // returns false.
    const auto it = std::find(queued_.begin(), queued_.end(), requestNr);
    if (it == queued_.end()) {
        return false;
    }
    queued_.erase(it);
    queuedCount_ = queued_.size();
    slots_[static_cast<std::size_t>(requestNr)]->state = RequestState::InDriver;
    return true;
}

zkResult RequestQueue::describeImage(int32_t requestNr, ImageBuffer& buffer,
                                     std::shared_ptr<const void>* owner) const {
    std::lock_guard lock(mutex_);
    if (!validNumber(requestNr)) {
        return DEV_INVALID_REQUEST_NUMBER;
    }
    Slot& slot = *slots_[static_cast<std::size_t>(requestNr)];
    // A busy slot's memory may be being written, so it is not described.
    if (slot.state == RequestState::Queued || slot.state == RequestState::InDriver) {
        return DEV_REQUEST_BUSY;
    }
    // A slot that has never carried a frame gets an empty description; the channel descriptors are
    // not touched.
    if (!slot.layout) {
        buffer.bytesPerPixel = 0;
        buffer.height = 0;
        buffer.width = 0;
        buffer.pixelFormat = ZK_PF_RAW;
        buffer.size = 0;
        buffer.data = nullptr;
        buffer.channelCount = 0;
        return ZK_OK;
    }
    describeFrame(*slot.layout, slot.memory->data(), buffer);
    if (owner != nullptr) {
        *owner = slot.memory;
    }
    return ZK_OK;
}

void RequestQueue::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    resultReady_.notify_all();
    workQueued_.notify_all();
}

std::optional<int32_t> RequestQueue::beginCapture(Clock::time_point notBefore,
                                                  Clock::time_point idleUntil) {
    // The spin runs before the lock so that a caller can queue work meanwhile.
    driverSpin_.waitWhileZero(queuedCount_, callersAsleep_);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (closed_) {
            return std::nullopt;
        }
        if (queued_.empty()) {
            // Callers see this flag and skip their spin while the driver sleeps.
            driverAsleep_ = 1;
            bool idle = false;
            if (idleUntil == Clock::time_point::max()) {
                workQueued_.wait(lock);
            } else {
                idle = workQueued_.wait_until(lock, idleUntil) == std::cv_status::timeout;
            }
            driverAsleep_ = 0;
            // A timeout ends the wait only if the queue is still empty; any other wake-up goes
            // round the loop again.
            if (idle && queued_.empty()) {
                return std::nullopt;
            }
        } else if (Clock::now() < notBefore) {
            driverAsleep_ = 1;
            workQueued_.wait_until(lock, notBefore);
            driverAsleep_ = 0;
        } else {
            break;
        }
    }
    const int32_t requestNr = queued_.front();
    queued_.pop_front();
    queuedCount_ = queued_.size();
    slots_[static_cast<std::size_t>(requestNr)]->state = RequestState::InDriver;
    return requestNr;
}

bool RequestQueue::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

RequestQueue::Clock::time_point RequestQueue::queuedAt(int32_t requestNr) const {
    std::lock_guard lock(mutex_);
    // at throws for a number out of range.
    return slots_.at(static_cast<std::size_t>(requestNr))->queuedAt;
}

std::byte* RequestQueue::reserveMemory(int32_t requestNr, std::size_t size) {
    Slot* slot = nullptr;
    {
        std::lock_guard lock(mutex_);
        slot = slots_.at(static_cast<std::size_t>(requestNr)).get();
        // When the existing memory is large enough, no allocation or swap happens.
        if (slot->memory->capacity() >= size) {
            return slot->memory->data();
        }
    }
    // Allocated and faulted in without the lock; swapped in under it, because describeImage
    // may read the memory's address meanwhile. The old memory goes once no record holds it.
    auto fresh = std::make_shared<FrameMemory>();
    fresh->reserve(size);
    std::lock_guard lock(mutex_);
    slot->memory = std::move(fresh);
    return slot->memory->data();
}

void RequestQueue::finishCapture(int32_t requestNr, std::optional<FrameLayout> layout) {
    std::unique_lock lock(mutex_);
    Slot& slot = *slots_.at(static_cast<std::size_t>(requestNr));
    slot.state = RequestState::Ready;
    // A missing layout is allowed and makes describeImage report an empty image.
    slot.layout = layout;
    ready_.push_back(requestNr);
    readyCount_ = ready_.size();
    lock.unlock();
    // The notification is sent after unlocking so the woken caller does not wait for the mutex.
    resultReady_.notify_one();
}

} // namespace zkdm
