// What the acquisition worker does beside the user-interface thread: refreshing a device's
// driver handle and releasing shared image records. Runs under ThreadSanitizer too.
#include "TestSupport.h"

#include "devaccess/ImageBufferHolder.h"

#include <thread>
#include <vector>

namespace devaccess_test {
namespace {

// Each test gets a fresh library session with the fixture devices from LibraryTest.
class ThreadingTest : public LibraryTest {};

TEST_F(ThreadingTest, DriverHandleIsRefreshedWhileTheDeviceIsUsed) {
    Device& camera = device(kFullSerial);
    camera.open();
    const zkHandle driver = camera.driverHandle();
    // The worker reads the driver handle through the copy while this thread queries the original,
    // so both threads use the device at once. Under ThreadSanitizer, an unsynchronized refresh of
    // the handle shows up as a race.
    Device copy(camera);
    std::thread worker([&copy, driver] {
        for (int i = 0; i < 1000; ++i) {
            EXPECT_EQ(copy.driverHandle(), driver);
        }
    });
    for (int i = 0; i < 1000; ++i) {
        EXPECT_TRUE(camera.isOpen());
    }
    worker.join();
}

TEST_F(ThreadingTest, SharedImageRecordsAreReleasedOnceFromAnyThread) {
    resetCounts();
    constexpr int kRecords = 50;
    std::vector<ImageBufferHolder> mine;
    std::vector<ImageBufferHolder> theirs;
    for (int i = 0; i < kRecords; ++i) {
        mine.push_back(ImageBufferHolder::createForRequest());
        // Each record is held twice, so the expected count of one release per record means it is
        // released only when its second holder goes, whichever thread that is.
        theirs.push_back(mine.back());
    }
    const bool withRecords = mine.front().buffer() != nullptr;
    std::thread worker([&theirs] { theirs.clear(); });
    mine.clear();
    worker.join();
    // The skip comes after the join, so the worker is never left running when the test stops
    // early.
    if (!withRecords) {
        GTEST_SKIP() << "the library makes no image records";
    }
    EXPECT_EQ(calls(ZK_OP_releaseImageBuffer), static_cast<uint64_t>(kRecords));
}

} // namespace
} // namespace devaccess_test
