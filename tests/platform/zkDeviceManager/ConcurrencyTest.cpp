// Several threads call the library at once: readers see whole values and counters that
// only move forward while writers change values, resize the request list and open and
// close a device. Runs under ThreadSanitizer too.
#include "LibraryFixture.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

using ConcurrencyTest = LibraryTest;

// Walks a tree; components may vanish on the way, which must show as an invalid handle,
// never as another error or a crash.
void walk(zkHandle list, std::atomic<int>& unexpected) {
    zkHandle child = ZK_INVALID_HANDLE;
    zkResult r = getFirstChild(list, &child);
    if (r != ZK_OK) {
        unexpected += r != PH_COMPONENT_ID_INVALID;
        return;
    }
    while (checkHandle(child, ZK_CHECK_EXISTENCE) == ZK_OK) {
        int32_t type = 0;
        r = getType(child, &type);
        if (r == ZK_OK && (type & ZK_CT_LIST) != 0) {
            walk(child, unexpected);
        } else if (r == ZK_OK && (type & ZK_CT_PROPERTY) != 0) {
            char buffer[64];
            size_t size = sizeof buffer;
            r = readString(child, buffer, &size, nullptr, 0);
            unexpected += r != ZK_OK && r != PH_INPUT_BUFFER_TOO_SMALL &&
                          r != PH_COMPONENT_ID_INVALID && r != PH_VALUE_INDEX_OUT_OF_BOUNDS;
        }
        if (getNextSibling(child, &child) != ZK_OK) {
            return;
        }
    }
}

TEST_F(ConcurrencyTest, ReadersAndWritersRunAtOnce) {
    zkHandle driver = openFixture();
    zkHandle other = addDevice(fixtureFile("OtherDevice.xml"));
    zkHandle gain = at(driver, "Base/Gain");
    zkHandle binning = at(driver, "Base/BinningH");
    zkHandle width = at(driver, "Base/Width");
    zkHandle requestCount = at(driver, "System/RequestCount");
    zkHandle requests = at(driver, "Requests");
    constexpr int kRounds = 1500;
    std::atomic<int> unexpected{0};
    std::atomic<bool> writing{true};

    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            unexpected += writeString(gain, std::to_string((i % 52) * 5).c_str(), 0) != ZK_OK;
            unexpected += writeString(binning, i % 2 == 0 ? "2x" : "Off", 0) != ZK_OK;
            unexpected += writeString(requestCount, std::to_string(2 + i % 7).c_str(), 0) != ZK_OK;
        }
        writing = false;
    });
    threads.emplace_back([&] {
        int32_t lastCounter = 0;
        while (writing) {
            int32_t value = -1;
            int32_t c = 0;
            unexpected +=
                readInt(gain, &value, 0) != ZK_OK || value % 5 != 0 || value < 0 || value > 255;
            unexpected += getChangedCounter(gain, &c) != ZK_OK || c < lastCounter;
            lastCounter = c;
            int32_t w = 0;
            int32_t max = 0;
            unexpected +=
                readInt(width, &w, 0) != ZK_OK || readInt(width, &max, ZK_VAL_MAX) != ZK_OK;
            unexpected += max != 320 && max != 640;
            zkHandle found = ZK_INVALID_HANDLE;
            unexpected +=
                findComponent(driver, "Gain", &found, ZK_SEARCH_BELOW, INT_MAX) != ZK_OK ||
                found != gain;
        }
    });
    threads.emplace_back([&] {
        while (writing) {
            uint32_t n = 0;
            unexpected += getListSize(requests, &n) != ZK_OK || n < 2 || n > 8;
            walk(requests, unexpected);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds / 10; ++i) {
            zkHandle h = ZK_INVALID_HANDLE;
            unexpected += openDevice(other, &h) != ZK_OK;
            unexpected += closeDevice(h, other) != ZK_OK;
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds / 30; ++i) {
            walk(ZK_ROOT_LIST, unexpected);
        }
    });
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_EQ(size(requests), static_cast<uint32_t>(2 + (kRounds - 1) % 7));
}

// A caller goes on with the driver handle of an opening while another thread closes the device
// and opens it again: once the close has returned, none of its calls reaches a later opening.
TEST_F(ConcurrencyTest, TheHandleOfAClosedOpeningReachesNoLaterOne) {
    const zkHandle earlier = openFixture();
    std::atomic<bool> closed{false};
    std::atomic<bool> reopening{true};
    std::atomic<int> reached{0};
    std::atomic<int> rounds{0};
    std::thread holder([&] {
        for (; reopening; ++rounds) {
            const bool afterClose = closed;
            int32_t requestNr = -1;
            const bool succeeded = requestImage(earlier, 0, 0) >= 0 ||
                                   waitForResult(earlier, 0, 0, &requestNr) == ZK_OK ||
                                   unlockRequest(earlier, 0) == ZK_OK;
            reached += afterClose && succeeded;
        }
    });
    zkHandle driver = earlier;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(closeDevice(driver, device_), ZK_OK);
        closed = true;
        EXPECT_EQ(openDevice(device_, &driver), ZK_OK);
        // The holder calls at least once while the new opening lasts.
        for (const int seen = rounds; rounds < seen + 2;) {
            std::this_thread::yield();
        }
    }
    reopening = false;
    holder.join();
    EXPECT_EQ(reached.load(), 0);
}

} // namespace
