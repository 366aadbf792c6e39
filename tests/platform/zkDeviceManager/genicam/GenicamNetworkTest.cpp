// The GigE Vision path of the GenICam driver: Aravis's fake GigE camera
// (arv-fake-gv-camera-0.8) on 127.0.0.1 discovered over the network and streamed from. Runs
// only inside a private network namespace whose one interface is loopback (see
// in-private-network.sh, which ctest runs it through): anywhere else discovery would
// broadcast on real networks, so the test skips.
#include "../LibraryFixture.h"
#include "DatagramLog.h"
#include "OnlyLoopback.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

// Aravis's fake GigE Vision camera, serving on 127.0.0.1 while the object lives.
class FakeGigECamera {
public:
    FakeGigECamera() {
        const char* argv[] = {"arv-fake-gv-camera-0.8", "-i", "127.0.0.1", nullptr};
        if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            pid_ = -1;
        }
    }
    ~FakeGigECamera() { stop(); }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Starts the library itself, once the camera answers.
class GenicamNetworkTest : public LibraryTest {
protected:
    void SetUp() override {
        if (!onlyLoopback()) {
            GTEST_SKIP() << "runs only in a private network namespace with loopback alone "
                            "(ctest runs it through in-private-network.sh): GigE Vision "
                            "discovery broadcasts on every interface";
        }
        setenv("ZKDM_DRIVERS", "genicam", 1);
        setenv("ZKDM_GENICAM_INTERFACES", "GigEVision", 1);
        setenv("ZKDM_SETTINGS_DIR", "/nonexistent/zkdm-test-settings", 1);
    }
};

TEST_F(GenicamNetworkTest, TheFakeGigECameraIsDiscoveredAndStreams) {
    FakeGigECamera camera;
    ASSERT_TRUE(camera.running()) << "arv-fake-gv-camera-0.8 (aravis-tools) did not start";
    zkHandle device = ZK_INVALID_HANDLE;
    // The camera answers discovery once it has started.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        ASSERT_EQ(DMR_Init(&devices_), ZK_OK);
        if (findDevice(&device, ZK_DEVICE_BY_SERIAL, "*GV01", 0, '*') == ZK_OK) {
            break;
        }
        closeLibrary();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the camera was not discovered";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(text(at(device, "Family")), "Aravis");
    EXPECT_EQ(text(at(device, "State")), "Present");

    zkHandle driver = ZK_INVALID_HANDLE;
    ASSERT_EQ(openDevice(device, &driver), ZK_OK);
    ImageBuffer* buffer = nullptr;
    ASSERT_EQ(createImageBuffer(&buffer, 1), ZK_OK);
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_GE(requestImage(driver, 0, 0), 0);
    }
    for (int32_t frame = 0; frame < 20; ++frame) {
        int32_t requestNr = -1;
        ASSERT_EQ(waitForResult(driver, 10000, 0, &requestNr), ZK_OK);
        const zkHandle entry = at(driver, "Requests/Entry " + std::to_string(requestNr));
        ASSERT_EQ(text(at(entry, "Result")), "OK");
        ASSERT_EQ(getRequestImageBuffer(driver, requestNr, &buffer), ZK_OK);
        EXPECT_EQ(buffer->pixelFormat, ZK_PF_MONO8);
        EXPECT_GT(buffer->width, 0);
        EXPECT_EQ(buffer->size, static_cast<uint32_t>(buffer->width * buffer->height));
        EXPECT_EQ(unlockRequest(driver, requestNr), ZK_OK);
        ASSERT_GE(requestImage(driver, 0, 0), 0);
    }
    EXPECT_EQ(releaseImageBuffer(&buffer), ZK_OK);

    // The camera goes away. A frame under way fails as it is cut off (Error); once Aravis
    // notices, the device is absent and the requests come back DeviceRemoved.
    camera.stop();
    std::string result;
    while (result != "DeviceRemoved") {
        int32_t requestNr = -1;
        ASSERT_EQ(waitForResult(driver, 20000, 0, &requestNr), ZK_OK);
        result = text(at(driver, "Requests/Entry " + std::to_string(requestNr) + "/Result"));
        ASSERT_TRUE(result == "DeviceRemoved" || result == "Error") << result;
        EXPECT_EQ(unlockRequest(driver, requestNr), ZK_OK);
        ASSERT_GE(requestImage(driver, 0, 0), 0);
    }
    EXPECT_EQ(text(at(device, "State")), "Absent");
    EXPECT_EQ(closeDevice(driver, device), ZK_OK);
    // Discovery broadcast to 255.255.255.255, which the datagram log counts as addressed
    // beyond loopback (here the namespace keeps it from any network): the log sees what the
    // plain test environment must never send.
    EXPECT_GT(datagrams::sentBeyondLoopback(), 0);
}

} // namespace
