// Acquisition from Aravis's in-process fake camera through the C interface: frames land in
// the requests' own memory, described as the camera sent them, with results and statistics
// as a virtual camera publishes them; an unplugged camera fails its requests.
#include "GenicamFixture.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

class GenicamAcquisitionTest : public GenicamTest {
protected:
    zkHandle entry(int32_t requestNr) const {
        return at(driver_, "Requests/Entry " + std::to_string(requestNr));
    }
    int32_t statistic(const char* name) const {
        int32_t value = -1;
        EXPECT_EQ(readInt(at(driver_, std::string("Statistics/") + name), &value, 0), ZK_OK);
        return value;
    }
    int32_t waitResult() const {
        int32_t requestNr = -1;
        EXPECT_EQ(waitForResult(driver_, 10000, 0, &requestNr), ZK_OK);
        return requestNr;
    }
};

TEST_F(GenicamAcquisitionTest, FramesLandInTheRequestsOwnMemoryWithoutACopy) {
    const struct {
        const char* format;
        int32_t pixelFormat, width, height, bytesPerPixel, frames;
    } cases[] = {
        {"Mono8", ZK_PF_MONO8, 320, 240, 1, 100},
        {"Mono16", ZK_PF_MONO16, 64, 48, 2, 10},
        {"RGB8", ZK_PF_RGB888_PACKED, 64, 48, 3, 10},
    };
    ImageBuffer* buffer = nullptr;
    ASSERT_EQ(createImageBuffer(&buffer, 1), ZK_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        open();
        ASSERT_EQ(writeString(feature("ImageFormatControl/PixelFormat"), c.format, 0), ZK_OK);
        ASSERT_EQ(
            writeString(feature("ImageFormatControl/Width"), std::to_string(c.width).c_str(), 0),
            ZK_OK);
        ASSERT_EQ(
            writeString(feature("ImageFormatControl/Height"), std::to_string(c.height).c_str(), 0),
            ZK_OK);
        // Four requests stay queued; each frame comes back in the memory of its request.
        std::set<std::uintptr_t> memory;
        for (int32_t i = 0; i < 4; ++i) {
            ASSERT_GE(requestImage(driver_, 0, 0), 0);
        }
        for (int32_t frame = 1; frame <= c.frames; ++frame) {
            const int32_t requestNr = waitResult();
            ASSERT_GE(requestNr, 0);
            const zkHandle e = entry(requestNr);
            ASSERT_EQ(text(at(e, "Result")), "OK");
            ASSERT_EQ(getRequestImageBuffer(driver_, requestNr, &buffer), ZK_OK);
            EXPECT_EQ(buffer->pixelFormat, c.pixelFormat);
            EXPECT_EQ(buffer->width, c.width);
            EXPECT_EQ(buffer->height, c.height);
            EXPECT_EQ(buffer->size, static_cast<uint32_t>(c.width * c.height * c.bytesPerPixel));
            EXPECT_EQ(buffer->channels[0].linePitch, c.width * c.bytesPerPixel);
            // "Image/Data" is where Aravis says the image lies; the image buffer shows the
            // request's own memory: the same bytes, not a copy.
            const auto data = reinterpret_cast<std::uintptr_t>(buffer->data);
            EXPECT_EQ(std::stoull(text(at(e, "Image/Data")), nullptr, 16), data);
            memory.insert(data);
            EXPECT_EQ(text(at(e, "Info/FrameID")), std::to_string(frame));
            EXPECT_EQ(unlockRequest(driver_, requestNr), ZK_OK);
            ASSERT_GE(requestImage(driver_, 0, 0), 0);
        }
        EXPECT_EQ(memory.size(), 4u);
        EXPECT_EQ(statistic("FrameCount"), c.frames);
        EXPECT_EQ(statistic("ErrorCount"), 0);
        ASSERT_EQ(closeDevice(driver_, device_), ZK_OK);
    }
    EXPECT_EQ(releaseImageBuffer(&buffer), ZK_OK);
}

TEST_F(GenicamAcquisitionTest, AnUnpluggedCameraFailsItsRequestsUntilItIsBack) {
    open();
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_GE(requestImage(driver_, 0, 0), 0);
    }
    const int32_t first = waitResult();
    ASSERT_GE(first, 0);
    EXPECT_EQ(text(at(entry(first), "Result")), "OK");
    int32_t ignored = 0;
    ASSERT_EQ(callMethod(at(ZK_ROOT_LIST, "voZeviri/UnplugDevice@is"), "Fake_1", " ", &ignored),
              ZK_OK);
    EXPECT_EQ(text(at(device_, "State")), "Absent");
    // The requests in the stream come back at once: failed, unless their frame was complete
    // before the camera went away.
    std::vector<int32_t> back;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t requestNr = waitResult();
        ASSERT_GE(requestNr, 0);
        const std::string result = text(at(entry(requestNr), "Result"));
        EXPECT_TRUE(result == "DeviceRemoved" || result == "OK") << result;
        back.push_back(requestNr);
    }
    back.push_back(first);
    for (const int32_t requestNr : back) {
        EXPECT_EQ(unlockRequest(driver_, requestNr), ZK_OK);
    }
    // Requests queued while the camera is away fail with a negative result.
    const int32_t errorsBefore = statistic("ErrorCount");
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_GE(requestImage(driver_, 0, 0), 0);
        const int32_t requestNr = waitResult();
        int32_t result = 0;
        ASSERT_EQ(readInt(at(entry(requestNr), "Result"), &result, 0), ZK_OK);
        EXPECT_LT(result, 0);
        EXPECT_EQ(text(at(entry(requestNr), "Result")), "DeviceRemoved");
        EXPECT_EQ(unlockRequest(driver_, requestNr), ZK_OK);
    }
    EXPECT_EQ(statistic("ErrorCount"), errorsBefore + 4);

    ASSERT_EQ(callMethod(at(ZK_ROOT_LIST, "voZeviri/ReplugDevice@is"), "Fake_1", " ", &ignored),
              ZK_OK);
    ASSERT_GE(requestImage(driver_, 0, 0), 0);
    EXPECT_EQ(text(at(entry(waitResult()), "Result")), "OK");
}

} // namespace
