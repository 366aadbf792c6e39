/*
 * Exercises RequestQueue, a pool of numbered requests shared between a caller, which queues, waits
 * for, reads and unlocks requests, and a driver side, which begins and finishes captures. A
 * request moves from Idle to Queued, InDriver, Ready, Locked and back to Idle. Most cases are
 * scripts: each Step names one call, run performs it and checks the answer, and RequestCycle
 * replays every script against a fresh queue of the given size. Separate tests cover withdrawing
 * single requests, closing the queue, describing a finished frame in the request's own memory, and
 * a driver thread and a caller thread cycling 2000 frames through four requests.
 */
#include "RequestQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zkdm {
namespace {

using Clock = RequestQueue::Clock;

enum class Op { Queue, Capture, Finish, Withdraw, Wait, Unlock, Resize, State };

// One call on the queue and the answer it must give. Capture answers the request number the
// driver got; Finish finishes request arg; Withdraw answers how many queued requests it took;
// State answers the request's state.
struct Step {
    Op op;
    int32_t arg;
    int32_t expected;
};

struct Script {
    const char* name;
    int32_t slots;
    std::vector<Step> steps;
};

// States are compared as integers, so one expected column can hold states, request numbers and
// error codes alike.
constexpr int32_t kLocked = static_cast<int32_t>(RequestState::Locked);
constexpr int32_t kIdle = static_cast<int32_t>(RequestState::Idle);
constexpr int32_t kQueued = static_cast<int32_t>(RequestState::Queued);
constexpr int32_t kInDriver = static_cast<int32_t>(RequestState::InDriver);
constexpr int32_t kReady = static_cast<int32_t>(RequestState::Ready);

const Script kScripts[] = {
    {"queue full", 2, {{Op::Queue, 0, 0}, {Op::Queue, 0, 1}, {Op::Queue, 0, DEV_NO_FREE_REQUEST}}},
    {"time-out when nothing finished",
     2,
     {{Op::Wait, 0, DEV_WAIT_TIMEOUT}, {Op::Queue, 0, 0}, {Op::Wait, 1, DEV_WAIT_TIMEOUT}}},
    {"good result: queued, in driver, ready, locked, unlocked",
     2,
     {{Op::Queue, 0, 0},
      {Op::State, 0, kQueued},
      {Op::Capture, 0, 0},
      {Op::State, 0, kInDriver},
      {Op::Finish, 0, 0},
      {Op::State, 0, kReady},
      {Op::Wait, 0, 0},
      {Op::State, 0, kLocked},
      {Op::Unlock, 0, ZK_OK},
      {Op::State, 0, kIdle}}},
    {"unlock only what the caller holds",
     2,
     {{Op::Unlock, 0, DEV_REQUEST_NOT_LOCKED},
      {Op::Unlock, 2, DEV_INVALID_REQUEST_NUMBER},
      {Op::Unlock, -1, DEV_INVALID_REQUEST_NUMBER},
      {Op::Queue, 0, 0},
      {Op::Unlock, 0, DEV_REQUEST_NOT_LOCKED},
      {Op::Capture, 0, 0},
      {Op::Finish, 0, 0},
      {Op::Unlock, 0, DEV_REQUEST_NOT_LOCKED},
      {Op::Wait, 0, 0},
      {Op::Unlock, 0, ZK_OK},
      {Op::Unlock, 0, DEV_REQUEST_NOT_LOCKED}}},
    {"a locked request is not handed out again until unlocked",
     1,
     {{Op::Queue, 0, 0},
      {Op::Capture, 0, 0},
      {Op::Finish, 0, 0},
      {Op::Wait, 0, 0},
      {Op::Queue, 0, DEV_NO_FREE_REQUEST},
      {Op::Unlock, 0, ZK_OK},
      {Op::Queue, 0, 0}}},
    {"results come in the order the driver finished them",
     3,
     {
         {Op::Queue, 0, 0},
         {Op::Queue, 0, 1},
         {Op::Capture, 0, 0},
         {Op::Capture, 0, 1},
         {Op::Finish, 1, 0},
         {Op::Finish, 0, 0},
         {Op::Wait, 0, 1},
         {Op::Wait, 0, 0},
     }},
    {"reset: queued requests are withdrawn and come back aborted after the one in the driver",
     3,
     {{Op::Queue, 0, 0},
      {Op::Queue, 0, 1},
      {Op::Queue, 0, 2},
      {Op::Capture, 0, 0},
      {Op::Withdraw, 0, 2},
      {Op::State, 1, kInDriver},
      {Op::Queue, 0, DEV_NO_FREE_REQUEST},
      {Op::Wait, 0, DEV_WAIT_TIMEOUT},
      {Op::Finish, 1, 0},
      {Op::Finish, 2, 0},
      {Op::Wait, 0, 1},
      {Op::Wait, 0, 2},
      {Op::Finish, 0, 0},
      {Op::Wait, 0, 0},
      {Op::Withdraw, 0, 0}}},
    {"request count: grows any time, shrinks only over idle requests",
     2,
     {{Op::Queue, 0, 0},
      {Op::Queue, 0, 1},
      {Op::Resize, 4, ZK_OK},
      {Op::Queue, 0, 2},
      {Op::Resize, 2, DEV_REQUEST_BUSY},
      {Op::Resize, 3, ZK_OK},
      {Op::Queue, 0, DEV_NO_FREE_REQUEST},
      {Op::Resize, 0, DEV_INVALID_PARAMETER},
      {Op::Unlock, 3, DEV_INVALID_REQUEST_NUMBER}}},
};

// Runs one step and checks it. ASSERT in the Capture case leaves only this step, and the script
// goes on with the next.
void run(RequestQueue& queue, const Step& step, std::size_t index) {
    SCOPED_TRACE("step " + std::to_string(index));
    switch (step.op) {
    case Op::Queue:
        EXPECT_EQ(queue.queueRequest(), step.expected);
        break;
    case Op::Capture: {
        // Hands the driver the oldest queued request, which is why the scripts capture 0 before 1.
        const auto requestNr = queue.beginCapture(Clock::now());
        ASSERT_TRUE(requestNr);
        EXPECT_EQ(*requestNr, step.expected);
        break;
    }
    case Op::Finish:
        // Finishes without a layout, as for a frame that failed; the scripts never read the image.
        queue.finishCapture(step.arg, std::nullopt);
        break;
    case Op::Withdraw:
        // Withdrawn requests report InDriver, take no free slot and are not returned until
        // finished. In the reset script, withdrawing while 0 is captured takes 1 and 2. Queueing
        // then fails and waiting times out until Finish 1 and Finish 2 arrive; results come back
        // in the order they were finished.
        EXPECT_EQ(queue.withdrawQueued().size(), static_cast<std::size_t>(step.expected));
        break;
    case Op::Wait: {
        int32_t requestNr = -1;
        const zkResult result = queue.waitForResult(step.arg, requestNr);
        // Folds success and failure into one number: the request number on ZK_OK, otherwise the
        // error code.
        EXPECT_EQ(result == ZK_OK ? requestNr : result, step.expected);
        break;
    }
    case Op::Unlock:
        EXPECT_EQ(queue.unlock(step.arg), step.expected);
        break;
    case Op::Resize:
        // Resize script: from 2 slots with 0 and 1 queued, growing to 4 succeeds. Once 2 is
        // queued, shrinking to 2 fails because slot 2 is busy, while shrinking to 3 drops only the
        // idle slot 3, after which 3 is an invalid number.
        EXPECT_EQ(queue.resize(step.arg), step.expected);
        break;
    case Op::State:
        EXPECT_EQ(static_cast<int32_t>(queue.state(step.arg)), step.expected);
        break;
    }
}

TEST(RequestQueue, RequestCycle) {
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.name);
        RequestQueue queue(script.slots);
        for (std::size_t i = 0; i < script.steps.size(); ++i) {
            run(queue, script.steps[i], i);
        }
    }
}

TEST(RequestQueue, WithdrawsOnlyQueuedRequests) {
    RequestQueue queue(3);
    ASSERT_EQ(queue.queueRequest(), 0);
    ASSERT_EQ(queue.queueRequest(), 1);
    // Only a queued request can be withdrawn: a second withdraw of 1, or a withdraw of the idle 2,
    // returns false.
    EXPECT_TRUE(queue.withdraw(1));
    EXPECT_FALSE(queue.withdraw(1));
    EXPECT_FALSE(queue.withdraw(2));
    EXPECT_EQ(queue.state(1), RequestState::InDriver);
    // Withdrawing 1 leaves 0 first in line for the driver.
    EXPECT_EQ(queue.beginCapture(Clock::now()), 0) << "the other request keeps its place";
}

TEST(RequestQueue, DriverWaitsIdleUntilToldAndStopsForGood) {
    RequestQueue queue(2);
    const auto past = Clock::now();
    // With nothing queued and both time points already past, beginCapture returns empty at once
    // instead of waiting.
    EXPECT_FALSE(queue.beginCapture(past, past)) << "nothing queued";
    EXPECT_FALSE(queue.closed());
    // Closing is final: the caller's calls then fail with DEV_NOT_OPEN and beginCapture returns
    // empty, which is how the driver loop in the two-thread test ends.
    queue.close();
    EXPECT_TRUE(queue.closed());
    EXPECT_EQ(queue.queueRequest(), DEV_NOT_OPEN);
    int32_t requestNr = -1;
    EXPECT_EQ(queue.waitForResult(0, requestNr), DEV_NOT_OPEN);
    EXPECT_FALSE(queue.beginCapture(past));
}

TEST(RequestQueue, DescribesTheFrameInTheRequestsOwnMemory) {
    RequestQueue queue(1);
    ChannelData channels[3]{};
    ImageBuffer buffer{};
    buffer.channels = channels;
    // An idle request that never captured describes as an empty frame with null data and zero
    // width.
    ASSERT_EQ(queue.describeImage(0, buffer), ZK_OK);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.width, 0);
    EXPECT_EQ(queue.describeImage(1, buffer), DEV_INVALID_REQUEST_NUMBER);

    const FrameLayout layout = *frameLayoutFor(ZK_PF_RGB888_PLANAR, 8, 4);
    ASSERT_EQ(queue.queueRequest(), 0);
    // A request is busy for describeImage while queued and while in the driver, even after memory
    // has been reserved.
    EXPECT_EQ(queue.describeImage(0, buffer), DEV_REQUEST_BUSY);
    ASSERT_EQ(queue.beginCapture(Clock::now()), 0);
    std::byte* memory = queue.reserveMemory(0, layout.size);
    EXPECT_EQ(queue.describeImage(0, buffer), DEV_REQUEST_BUSY);
    queue.finishCapture(0, layout);
    ASSERT_EQ(queue.describeImage(0, buffer), ZK_OK);
    EXPECT_EQ(buffer.data, memory);
    EXPECT_EQ(buffer.pixelFormat, ZK_PF_RGB888_PLANAR);
    // An 8 x 4 planar RGB frame has 32-byte planes, so the third channel starts at 64.
    EXPECT_EQ(channels[2].channelOffset, 64);

    // The next frame of the same size or smaller reuses the memory.
    int32_t requestNr = -1;
    ASSERT_EQ(queue.waitForResult(0, requestNr), ZK_OK);
    ASSERT_EQ(queue.unlock(0), ZK_OK);
    ASSERT_EQ(queue.queueRequest(), 0);
    ASSERT_EQ(queue.beginCapture(Clock::now()), 0);
    // A smaller frame, here half the size, reuses the request's memory rather than getting new
    // memory.
    EXPECT_EQ(queue.reserveMemory(0, layout.size / 2), memory);
}

TEST(RequestQueue, CloseWakesAWaiterWithoutTimeLimit) {
    RequestQueue queue(1);
    std::atomic<zkResult> answer{ZK_OK};
    std::thread waiter([&] {
        int32_t requestNr = -1;
        // Whether this runs before or after close, the answer is DEV_NOT_OPEN: a closed queue
        // refuses at once, and close wakes a waiter already blocked.
        answer = queue.waitForResult(-1, requestNr);
    });
    queue.close();
    waiter.join();
    EXPECT_EQ(answer.load(), DEV_NOT_OPEN);
}

// A driver thread and a caller thread cycling requests the way an acquisition worker does;
// every request queued comes back exactly once, and the frame content written by the driver
// is what the caller reads.
TEST(RequestQueue, DriverAndCallerThreadsCycleEveryRequest) {
    constexpr int32_t kSlots = 4;
    constexpr int kFrames = 2000;
    RequestQueue queue(kSlots);
    std::thread driver([&] {
        uint8_t frame = 0;
        // Runs until close makes beginCapture return empty.
        while (const auto requestNr = queue.beginCapture(Clock::now())) {
            std::byte* memory = queue.reserveMemory(*requestNr, 16);
            // Each frame's 16 bytes hold its own sequence byte, which wraps from 255 back to 0.
            std::memset(memory, ++frame, 16);
            // A 4 x 4 Mono8 layout is exactly the 16 bytes reserved above.
            queue.finishCapture(*requestNr, frameLayoutFor(ZK_PF_MONO8, 4, 4));
        }
    });

    std::vector<int> delivered(kSlots, 0);
    int received = 0;
    int queued = 0;
    uint8_t lastFrame = 0;
    ChannelData channels[3]{};
    ImageBuffer buffer{};
    buffer.channels = channels;
    while (received < kFrames) {
        // Queueing stops at kFrames, so no request is still in flight when the queue is closed;
        // until then the pool stays full.
        while (queued < kFrames && queue.queueRequest() >= 0) {
            ++queued;
        }
        int32_t requestNr = -1;
        ASSERT_EQ(queue.waitForResult(-1, requestNr), ZK_OK);
        ASSERT_EQ(queue.describeImage(requestNr, buffer), ZK_OK);
        const auto value = std::to_integer<uint8_t>(static_cast<const std::byte*>(buffer.data)[15]);
        // The uint8_t cast makes the wrap from 255 to 0 count as the next frame.
        EXPECT_EQ(value, static_cast<uint8_t>(lastFrame + 1)) << "frames arrive in order";
        lastFrame = value;
        ++delivered[static_cast<std::size_t>(requestNr)];
        ++received;
        ASSERT_EQ(queue.unlock(requestNr), ZK_OK);
    }
    queue.close();
    driver.join();
    int total = 0;
    for (const int count : delivered) {
        // Each of the four requests must have carried at least one frame.
        EXPECT_GT(count, 0);
        total += count;
    }
    EXPECT_EQ(total, kFrames);
}

} // namespace
} // namespace zkdm
