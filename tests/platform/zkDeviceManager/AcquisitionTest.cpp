// Acquisition through the C interface: the request cycle, what each finished request
// publishes, image buffers, statistics, the request count, unplugging, and readers of the
// tree while the driver thread writes it.
#include "AcquisitionFixture.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The device starts with four requests, so four calls to requestImage get numbers and the fifth
// finds none free; the very slow fixed frame rate keeps requests 1 to 3 queued for the whole test.
TEST_F(AcquisitionTest, RequestsCycleThroughQueueDriverAndCaller) {
    // One frame every 1000 s once the first is taken: the later requests stay queued.
    set("Base/Camera/FrameRateMode", "Fixed");
    set("Base/Camera/FrameRate_Hz", "0.001");
    // requestImage answers with the number of the request it queued, handed out from 0 upward, so
    // the loop expects 0, 1, 2 and 3 in turn.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(requestImage(driver_, 0, 0), i);
    }
    // A full queue is reported as an error code rather than a number, which is why callers loop
    // while the answer is not negative.
    EXPECT_EQ(requestImage(driver_, 0, 0), DEV_NO_FREE_REQUEST);
    EXPECT_EQ(requestImage(driver_, 0x7FFF, 0), DEV_INVALID_REQUEST_CONTROL);

    // The first frame is taken at once; at 0.001 Hz the next would come 1000 s later, so only
    // request 0 finishes and request 1 is still Waiting.
    EXPECT_EQ(waitResult(), 0);
    EXPECT_EQ(text(at(entry(0), "Result")), "OK");
    // A finished request stays InUse, held for the caller, until unlockRequest gives it back.
    EXPECT_EQ(text(at(entry(0), "State")), "InUse");
    EXPECT_EQ(text(at(entry(1), "State")), "Waiting");
    // Only a request out of the driver's hands shows its image; a queued one may change.
    ImageBuffer* buffer = nullptr;
    // The record made here is filled by getRequestImageBuffer; it has no pixel memory of its own,
    // so it is released with releaseImageBuffer.
    ASSERT_EQ(createImageBuffer(&buffer, 1), ZK_OK);
    EXPECT_EQ(getRequestImageBuffer(driver_, 0, &buffer), ZK_OK);
    // Request 1 is still queued, so its image is refused with DEV_REQUEST_BUSY instead of handing
    // out memory the driver may still write.
    EXPECT_EQ(getRequestImageBuffer(driver_, 1, &buffer), DEV_REQUEST_BUSY);
    EXPECT_EQ(releaseImageBuffer(&buffer), ZK_OK);
    int32_t requestNr = -1;
    // A zero timeout only polls: no other request has finished, so the call returns
    // DEV_WAIT_TIMEOUT at once.
    EXPECT_EQ(waitForResult(driver_, 0, 0, &requestNr), DEV_WAIT_TIMEOUT);
    // A null output pointer is refused as a bad parameter even with a zero timeout.
    EXPECT_EQ(waitForResult(driver_, 0, 0, nullptr), PH_INVALID_INPUT_PARAMETER);

    // Queued requests come back with a positive result that says why.
    ASSERT_EQ(resetRequestQueue(driver_, 0, 0), ZK_OK);
    // resetRequestQueue hands the three queued requests back as results in order 1, 2, 3; each
    // carries a positive code whose text is Aborted, and each must be unlocked like a frame.
    for (int32_t expected = 1; expected < 4; ++expected) {
        ASSERT_EQ(waitResult(), expected);
        int32_t result = 0;
        ASSERT_EQ(readInt(at(entry(expected), "Result"), &result, 0), ZK_OK);
        EXPECT_GT(result, 0);
        EXPECT_EQ(text(at(entry(expected), "Result")), "Aborted");
        EXPECT_EQ(unlockRequest(driver_, expected), ZK_OK);
    }
    // Each request aborted by the reset is counted once, giving 3.
    EXPECT_EQ(statistic("AbortedRequestsCount"), 3);

    // Unlocking request 0 returns it to Idle; a second unlock finds it not locked, 4 is beyond the
    // four requests, and the root list is not a driver handle.
    EXPECT_EQ(unlockRequest(driver_, 0), ZK_OK);
    EXPECT_EQ(text(at(entry(0), "State")), "Idle");
    EXPECT_EQ(unlockRequest(driver_, 0), DEV_REQUEST_NOT_LOCKED);
    EXPECT_EQ(unlockRequest(driver_, 4), DEV_INVALID_REQUEST_NUMBER);
    EXPECT_EQ(unlockRequest(ZK_ROOT_LIST, 0), DEV_HANDLE_INVALID);
}

// Each case changes the pixel format and the size, takes one frame and checks that the request's
// entry and the image record describe it alike.
TEST_F(AcquisitionTest, EveryFrameIsDescribedInItsEntryAndItsImageBuffer) {
    ImageBuffer* buffer = nullptr;
    ASSERT_EQ(createImageBuffer(&buffer, 1), ZK_OK);
    int32_t lastFrame = 0;
    const struct {
        const char* format;
        // The numbers fit the layouts: Mono12 at 32 wide has a 64-byte line; for RGB888Planar each
        // plane is 16×2 = 32 bytes, so the third starts at 64; for YUV422Planar the Y plane is 32
        // bytes and the half-width U plane 16, so V starts at 48.
        int32_t pixelFormat, width, height, linePitch, channels, lastOffset;
    } cases[] = {
        {"Mono8", ZK_PF_MONO8, 64, 48, 64, 1, 0},
        {"Mono12", ZK_PF_MONO12, 32, 4, 64, 1, 0},
        {"RGBx888Packed", ZK_PF_RGBX888_PACKED, 16, 2, 64, 3, 0},
        {"RGB888Planar", ZK_PF_RGB888_PLANAR, 16, 2, 16, 3, 64},
        {"YUV422Planar", ZK_PF_YUV422_PLANAR, 16, 2, 16, 3, 48},
    };
    // SCOPED_TRACE names the format in any failure from this pass of the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        set("Base/ImageFormatControl/PixelFormat", c.format);
        set("Base/Camera/Width", std::to_string(c.width));
        set("Base/Camera/Height", std::to_string(c.height));
        // Earlier requests were unlocked, so any free request may be taken; its number comes back
        // from waitResult.
        ASSERT_GE(requestImage(driver_, 0, 0), 0);
        const int32_t requestNr = waitResult();
        const zkHandle e = entry(requestNr);
        int32_t frame = 0;
        ASSERT_EQ(readInt(at(e, "Info/FrameID"), &frame, 0), ZK_OK);
        // Frame IDs only rise from one frame to the next, across format changes too.
        EXPECT_GT(frame, lastFrame);
        lastFrame = frame;
        // The exposure is never written here, so every frame reports 10000.
        EXPECT_EQ(text(at(e, "Info/ExposeTime_us")), "10000");
        EXPECT_EQ(text(at(e, "Image/PixelFormat")), c.format);
        EXPECT_EQ(text(at(e, "Image/Width")), std::to_string(c.width));
        EXPECT_EQ(text(at(e, "Image/LinePitch")), std::to_string(c.linePitch));
        EXPECT_EQ(text(at(e, "Image/ChannelCount")), std::to_string(c.channels));

        ASSERT_EQ(getRequestImageBuffer(driver_, requestNr, &buffer), ZK_OK);
        EXPECT_EQ(buffer->pixelFormat, c.pixelFormat);
        EXPECT_EQ(buffer->width, c.width);
        EXPECT_EQ(buffer->height, c.height);
        EXPECT_EQ(buffer->channels[0].linePitch, c.linePitch);
        EXPECT_EQ(buffer->channels[c.channels - 1].channelOffset, c.lastOffset);
        // Image/Data publishes the pixel address as hexadecimal text; parsed with base 16, it must
        // equal the pointer in the record.
        EXPECT_EQ(std::stoull(text(at(e, "Image/Data")), nullptr, 16),
                  reinterpret_cast<std::uintptr_t>(buffer->data));
        // Unlocking hands the request back so the next pass can queue it again.
        ASSERT_EQ(unlockRequest(driver_, requestNr), ZK_OK);
    }
    // One frame per case gives five.
    EXPECT_EQ(statistic("FrameCount"), 5);
    EXPECT_EQ(getRequestImageBuffer(driver_, 99, &buffer), DEV_INVALID_REQUEST_NUMBER);
    // A record without its own memory is refused by releaseImageBufferWithMemory; the plain
    // release then frees it and sets the pointer to null, and releasing that null pointer again is
    // a bad parameter.
    EXPECT_EQ(releaseImageBufferWithMemory(&buffer), DEV_IMAGE_BUFFER_INVALID);
    ASSERT_EQ(releaseImageBuffer(&buffer), ZK_OK);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(releaseImageBuffer(&buffer), PH_INVALID_INPUT_PARAMETER);

    // Records the library did not make are never written through or freed.
    ImageBuffer own{};
    // A record on the stack was not made by the library: both calls refuse it and leave the
    // pointer untouched.
    ImageBuffer* foreign = &own;
    EXPECT_EQ(getRequestImageBuffer(driver_, 0, &foreign), DEV_IMAGE_BUFFER_INVALID);
    EXPECT_EQ(releaseImageBuffer(&foreign), DEV_IMAGE_BUFFER_INVALID);
    EXPECT_EQ(foreign, &own);

    ImageBuffer* owned = nullptr;
    // For 5×3 pixels the library allocates 36 bytes, 12 per line of three.
    ASSERT_EQ(createImageBufferWithMemory(&owned, ZK_PF_YUV422_PACKED, 5, 3), ZK_OK);
    EXPECT_EQ(owned->size, 36u);
    EXPECT_EQ(owned->channels[2].channelOffset, 3);
    EXPECT_NE(owned->data, nullptr);
    // A record that owns its memory must go through releaseImageBufferWithMemory; the plain
    // release refuses it.
    EXPECT_EQ(releaseImageBuffer(&owned), DEV_IMAGE_BUFFER_INVALID);
    EXPECT_EQ(releaseImageBufferWithMemory(&owned), ZK_OK);
    // The pixel format argument is checked, and this value is refused with DEV_INVALID_PARAMETER.
    EXPECT_EQ(createImageBufferWithMemory(&owned, 10, 5, 3), DEV_INVALID_PARAMETER);
}

// Six requests are finished and still held when the count is lowered to 2, so the write fails with
// DEV_REQUEST_BUSY and both the count and the list stay at 6.
TEST_F(AcquisitionTest, RequestCountChangesOnlyWhileTheRemovedRequestsAreIdle) {
    const zkHandle requestCount = driverAt("System/RequestCount");
    ASSERT_EQ(writeString(requestCount, "6", 0), ZK_OK);
    for (int32_t i = 0; i < 6; ++i) {
        ASSERT_EQ(requestImage(driver_, 0, 0), i);
    }
    std::vector<int32_t> finished;
    // Results may come back in any order, so the numbers are collected and not assumed.
    for (int i = 0; i < 6; ++i) {
        finished.push_back(waitResult());
    }
    EXPECT_EQ(writeString(requestCount, "2", 0), DEV_REQUEST_BUSY);
    EXPECT_EQ(text(requestCount), "6");
    EXPECT_EQ(size(driverAt("Requests")), 6u);
    for (int32_t requestNr : finished) {
        ASSERT_EQ(unlockRequest(driver_, requestNr), ZK_OK);
    }
    // With all six unlocked, the count drops to 2, the list shrinks to two entries and numbering
    // starts again at 0, so a third request finds none free.
    ASSERT_EQ(writeString(requestCount, "2", 0), ZK_OK);
    EXPECT_EQ(size(driverAt("Requests")), 2u);
    EXPECT_EQ(requestImage(driver_, 0, 0), 0);
    EXPECT_EQ(requestImage(driver_, 0, 0), 1);
    EXPECT_EQ(requestImage(driver_, 0, 0), DEV_NO_FREE_REQUEST);
}

// Three frames are taken and each unlocked, so FrameCount reads 3 before the reset.
TEST_F(AcquisitionTest, ResetStatisticsSetsTheCountersBack) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_GE(requestImage(driver_, 0, 0), 0);
        ASSERT_EQ(unlockRequest(driver_, waitResult()), ZK_OK);
    }
    EXPECT_EQ(statistic("FrameCount"), 3);
    int32_t result = -1;
    // Calling the statistics' reset method with an empty argument sets FrameCount to 0, and the
    // next frame counts from 1.
    ASSERT_EQ(callMethod(driverAt("Statistics/ResetStatistics@i"), "", " ", &result), ZK_OK);
    EXPECT_EQ(statistic("FrameCount"), 0);
    ASSERT_GE(requestImage(driver_, 0, 0), 0);
    ASSERT_EQ(unlockRequest(driver_, waitResult()), ZK_OK);
    EXPECT_EQ(statistic("FrameCount"), 1);
}

// A live loop on a worker thread while the device is pulled out and plugged in again.
TEST_F(AcquisitionTest, UnplugDuringLiveFailsRequestsUntilReplugged) {
    // Every counter is atomic because the worker writes it while the main thread reads it.
    std::atomic<bool> live{true};
    std::atomic<int> good{0};
    std::atomic<int> failed{0};
    std::atomic<int> otherFailures{0};
    std::thread worker([&] {
        while (live) {
            // The inner loop queues requests until requestImage answers with an error, which it
            // does once the queue is full.
            while (requestImage(driver_, 0, 0) >= 0) {
            }
            int32_t requestNr = -1;
            // A 20 ms wait makes the loop look at live often; a timeout or any other error just
            // starts the next pass.
            if (waitForResult(driver_, 20, 0, &requestNr) != ZK_OK) {
                continue;
            }
            int32_t result = 0;
            readInt(at(entry(requestNr), "Result"), &result, 0);
            // 0 means a good frame; a negative result whose text is DeviceRemoved is the failure
            // expected while unplugged; any other result counts as other.
            if (result == 0) {
                ++good;
            } else if (result < 0 && text(at(entry(requestNr), "Result")) == "DeviceRemoved") {
                ++failed;
            } else {
                ++otherFailures;
            }
            // Every finished request is unlocked, good or not, so the queue can be filled again.
            unlockRequest(driver_, requestNr);
        }
    });
    // Spins, yielding the processor, until the condition holds.
    auto waitUntil = [](auto condition) {
        while (!condition()) {
            std::this_thread::yield();
        }
    };
    const zkHandle state = at(device_, "State");
    waitUntil([&] { return good > 5; });
    // The device list's change counter is read before unplugging so the test can see the unplug
    // change the list.
    const int32_t listCounter = counter(devices_);
    // callOption returns the option method's own result; 0 means the serial was found and
    // unplugged.
    EXPECT_EQ(callOption("UnplugDevice@is", "ACQ0001"), 0);
    EXPECT_EQ(text(state), "Absent");
    EXPECT_NE(counter(devices_), listCounter);
    // More than five DeviceRemoved results show that requests fail while the device is absent, on
    // the same driver handle.
    waitUntil([&] { return failed > 5; });
    EXPECT_EQ(callOption("ReplugDevice@is", "ACQ0001"), 0);
    EXPECT_EQ(text(state), "Present");
    const int goodBefore = good;
    // More than five further good frames show acquisition resuming after the replug without
    // closing or opening.
    waitUntil([&] { return good > goodBefore + 5; });
    live = false;
    worker.join();
    EXPECT_EQ(otherFailures, 0);
    // Every DeviceRemoved result the worker saw is counted as an error, so ErrorCount is at least
    // that many.
    EXPECT_GE(statistic("ErrorCount"), failed.load());

    zkHandle h = at(ZK_ROOT_LIST, "voZeviri/UnplugDevice@is");
    int32_t result = 0;
    // An unknown serial answers DEV_NOT_FOUND.
    EXPECT_EQ(callMethod(h, "NOSUCH", " ", &result), DEV_NOT_FOUND);
}

// Closing an unplugged device succeeds, opening it fails with DEV_NOT_PRESENT until it is
// replugged, and the first frame after the new opening is OK.
TEST_F(AcquisitionTest, AnUnpluggedDeviceCannotBeOpenedUntilReplugged) {
    ASSERT_EQ(callOption("UnplugDevice@is", "ACQ0001"), 0);
    ASSERT_EQ(closeDevice(driver_, device_), ZK_OK);
    EXPECT_EQ(openDevice(device_, &driver_), DEV_NOT_PRESENT);
    ASSERT_EQ(callOption("ReplugDevice@is", "ACQ0001"), 0);
    ASSERT_EQ(openDevice(device_, &driver_), ZK_OK);
    ASSERT_GE(requestImage(driver_, 0, 0), 0);
    EXPECT_EQ(text(at(entry(waitResult()), "Result")), "OK");
}

TEST_F(AcquisitionTest, ClosingWakesACallerWaitingWithoutTimeLimit) {
    set("Base/Camera/FrameRateMode", "Fixed");
    set("Base/Camera/FrameRate_Hz", "0.001");
    ASSERT_GE(requestImage(driver_, 0, 0), 0);
    // After the one request is taken, nothing is queued, so the waiter below can only return when
    // the close wakes it.
    ASSERT_EQ(waitResult(), 0);
    std::atomic<zkResult> answer{ZK_OK};
    std::thread waiter([&] {
        int32_t requestNr = -1;
        answer = waitForResult(driver_, -1, 0, &requestNr);
    });
    ASSERT_EQ(closeDevice(driver_, device_), ZK_OK);
    waiter.join();
    // Either answer is accepted, because the waiter may start its call before or after the close.
    EXPECT_TRUE(answer == DEV_NOT_OPEN || answer == DEV_HANDLE_INVALID) << answer;
}

// A request number belongs to the opening it was taken under: once the device was closed and
// opened again, the earlier driver handle reaches none of the new opening's requests, such as
// one another caller holds now.
TEST_F(AcquisitionTest, RequestsOfAnEarlierOpeningCannotReachTheNewOne) {
    // The earlier handle is kept to be used after the device has been closed and opened again.
    const zkHandle earlier = driver_;
    ASSERT_GE(requestImage(earlier, 0, 0), 0);
    const int32_t held = waitResult();
    ASSERT_EQ(closeDevice(earlier, device_), ZK_OK);
    ASSERT_EQ(openDevice(device_, &driver_), ZK_OK);
    // The new opening hands out the same number, so only the handle can tell the two requests
    // apart.
    ASSERT_EQ(requestImage(driver_, 0, 0), held) << "the new opening numbers its requests anew";
    ASSERT_EQ(waitResult(), held);

    ImageBuffer* buffer = nullptr;
    ASSERT_EQ(createImageBuffer(&buffer, 0), ZK_OK);
    int32_t requestNr = -1;
    // Every call through the earlier handle answers DEV_HANDLE_INVALID, though a request with that
    // number is locked in the new opening.
    EXPECT_EQ(unlockRequest(earlier, held), DEV_HANDLE_INVALID);
    EXPECT_EQ(getRequestImageBuffer(earlier, held, &buffer), DEV_HANDLE_INVALID);
    EXPECT_EQ(waitForResult(earlier, 0, 0, &requestNr), DEV_HANDLE_INVALID);
    EXPECT_EQ(resetRequestQueue(earlier, 0, 0), DEV_HANDLE_INVALID);
    EXPECT_EQ(requestImage(earlier, 0, 0), DEV_HANDLE_INVALID);
    EXPECT_EQ(releaseImageBuffer(&buffer), ZK_OK);
    // The request held in the new opening is untouched and its holder can still unlock it.
    EXPECT_EQ(unlockRequest(driver_, held), ZK_OK) << "the request stayed its holder's";
}

// Used as the program's acquisition worker uses it: a worker thread and the user-interface
// thread queue requests at once until the queue is full, the worker waits in 200 ms steps,
// keeps the newest good request, and the user-interface thread keeps the shown one away from
// the driver while it reads its pixels. The driver never writes the memory of a request the
// caller holds, and every read of the shown request answers.
TEST_F(AcquisitionTest, HeldRequestsKeepTheirImageWhileTheDriverGoesOn) {
    // Each access to held goes through this lock, from the worker and from the main loop.
    std::mutex lock; // the worker's lock: guards held and the hand-over
    int32_t held = -1;
    std::atomic<bool> run{true};
    std::atomic<int> faults{0};
    auto fillQueue = [&] {
        while (requestImage(driver_, 0, 0) >= 0) {
        }
    };
    // The worker starts from a queue with nothing in it.
    ASSERT_EQ(resetRequestQueue(driver_, 0, 0), ZK_OK);
    std::thread worker([&] {
        while (run) {
            fillQueue();
            int32_t n = -1;
            // On a timeout or error the worker loops to look at run again.
            if (waitForResult(driver_, 200, 0, &n) != ZK_OK) {
                continue;
            }
            int32_t result = -1;
            // Each comparison gives 0 or 1, so faults counts the failed calls.
            faults += readInt(at(entry(n), "Result"), &result, 0) != ZK_OK;
            std::lock_guard guard(lock);
            // A failed request goes back at once; a good one replaces held, and the request it
            // replaces is unlocked, so the worker keeps at most one.
            if (result != 0) {
                faults += unlockRequest(driver_, n) != ZK_OK;
            } else {
                faults += held != -1 && unlockRequest(driver_, held) != ZK_OK;
                held = n;
            }
        }
    });

    ImageBuffer* buffer = nullptr;
    ASSERT_EQ(createImageBuffer(&buffer, 1), ZK_OK);
    int32_t shown = -1;
    std::vector<std::byte> copy;
    // Sixty fetches with 5 ms sleeps let the driver go on for at least 300 ms.
    for (int fetch = 0; fetch < 60; ++fetch) {
        fillQueue(); // the user-interface thread's snap, at the same time as the worker's
        {
            std::lock_guard guard(lock);
            if (held != -1) {
                if (shown != -1) {
                    faults += unlockRequest(driver_, shown) != ZK_OK;
                }
                // The previous shown request is unlocked before held is taken over, so only the
                // request on display stays held by this thread.
                shown = std::exchange(held, -1);
                ASSERT_EQ(getRequestImageBuffer(driver_, shown, &buffer), ZK_OK);
                ASSERT_NE(buffer->data, nullptr);
                const auto* data = static_cast<const std::byte*>(buffer->data);
                // Mono8 has one channel, so line pitch times height covers the whole image.
                copy.assign(data, data + buffer->channels[0].linePitch * buffer->height);
                int32_t exposure = 0;
                double gain = -1;
                faults += readInt(at(entry(shown), "Info/ExposeTime_us"), &exposure, 0) != ZK_OK;
                faults += readDouble(at(entry(shown), "Info/Gain_dB"), &gain, 0) != ZK_OK;
                // The pixel format is not changed in this test, so each entry reads Mono8.
                faults += text(at(entry(shown), "Image/PixelFormat")) != "Mono8";
            }
        }
        // The display reads the shown image while the driver fills the other requests.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The driver filled other requests during the sleep; any changed byte means it wrote the
        // held request.
        if (shown != -1) {
            faults += std::memcmp(buffer->data, copy.data(), copy.size()) != 0;
        }
    }
    run = false;
    worker.join();
    // More than ten frames show the driver kept running the whole time.
    EXPECT_GT(statistic("FrameCount"), 10);
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(releaseImageBuffer(&buffer), ZK_OK);
}

// The window may still show the last frame when the device closes: closing succeeds, and the
// record's image stays readable, unchanged, until the record is released.
TEST_F(AcquisitionTest, ClosingKeepsTheImageOfAHeldRecordUntilItIsReleased) {
    // Large enough that freed memory goes back to the system at once.
    set("Base/Camera/Width", "256");
    set("Base/Camera/Height", "256");
    set("Base/ImageFormatControl/PixelFormat", "RGBx888Packed");
    ASSERT_GE(requestImage(driver_, 0, 0), 0);
    const int32_t requestNr = waitResult();
    ImageBuffer* buffer = nullptr;
    ASSERT_EQ(createImageBuffer(&buffer, 1), ZK_OK);
    ASSERT_EQ(getRequestImageBuffer(driver_, requestNr, &buffer), ZK_OK);
    // 256 × 256 pixels at 4 bytes each in RGBx888Packed give 262144 bytes.
    ASSERT_EQ(buffer->size, 256u * 256u * 4u);
    const auto* data = static_cast<const std::byte*>(buffer->data);
    const std::vector<std::byte> shown(data, data + buffer->size);

    // The device closes while the record is still held; its pointer and its bytes must be
    // unchanged afterwards.
    EXPECT_EQ(closeDevice(driver_, device_), ZK_OK);
    EXPECT_EQ(buffer->data, data);
    EXPECT_EQ(std::memcmp(buffer->data, shown.data(), shown.size()), 0);
    // Only this release gives the image's memory back.
    EXPECT_EQ(releaseImageBuffer(&buffer), ZK_OK);
}

// The user-interface thread reads and writes the tree while the driver thread publishes
// frames into it: every read succeeds and sees whole values.
TEST_F(AcquisitionTest, ReadersAndWritersWhileTheDriverPublishes) {
    std::atomic<bool> live{true};
    std::atomic<int> frames{0};
    // The worker fetches each frame's image record so the driver publishes while the main thread
    // reads.
    std::thread worker([&] {
        ImageBuffer* buffer = nullptr;
        createImageBuffer(&buffer, 1);
        while (live) {
            while (requestImage(driver_, 0, 0) >= 0) {
            }
            int32_t requestNr = -1;
            if (waitForResult(driver_, 20, 0, &requestNr) == ZK_OK) {
                getRequestImageBuffer(driver_, requestNr, &buffer);
                ++frames;
                unlockRequest(driver_, requestNr);
            }
        }
        releaseImageBuffer(&buffer);
    });
    const zkHandle frameCount = driverAt("Statistics/FrameCount");
    const zkHandle width = driverAt("Base/Camera/Width");
    int unexpected = 0;
    int32_t lastCount = 0;
    // At least 300 rounds are run, and more until the worker has taken 20 frames.
    for (int round = 0; round < 300 || frames < 20; ++round) {
        // The width flips between 32 and 64 while frames are being taken.
        unexpected += writeString(width, round % 2 == 0 ? "32" : "64", 0) != ZK_OK;
        int32_t count = 0;
        // FrameCount never decreases between reads.
        unexpected += readInt(frameCount, &count, 0) != ZK_OK || count < lastCount;
        lastCount = count;
        for (int32_t r = 0; r < 4; ++r) {
            // Any width but 0, 32 or 64 would be a value seen half written.
            const std::string w = text(at(entry(r), "Image/Width"));
            unexpected += w != "0" && w != "32" && w != "64";
            // With the pixel format left as it is, every channel offset reads 0.
            unexpected += all(at(entry(r), "Image/ChannelOffset")) != "0";
        }
    }
    live = false;
    worker.join();
    EXPECT_EQ(unexpected, 0);
}

// The user-interface thread reads settings and statistics and changes the frame's size and
// pixel format while the camera runs free: every read answers, and every frame the worker
// takes is described in its entry exactly as its image record describes it.
TEST_F(AcquisitionTest, FramesMatchTheirEntriesWhileTheUserInterfaceReadsAndWrites) {
    // The worker compares each frame's image record with its entry while the main thread changes
    // size and format.
    std::atomic<bool> live{true};
    std::atomic<int> frames{0};
    std::atomic<int> mismatches{0};
    std::thread worker([&] {
        ImageBuffer* buffer = nullptr;
        createImageBuffer(&buffer, 1);
        while (live) {
            while (requestImage(driver_, 0, 0) >= 0) {
            }
            int32_t n = -1;
            if (waitForResult(driver_, 20, 0, &n) != ZK_OK) {
                continue;
            }
            // A frame counts only when the record has pixel memory to compare.
            if (getRequestImageBuffer(driver_, n, &buffer) == ZK_OK && buffer->data != nullptr) {
                const std::string described =
                    std::to_string(buffer->width) + "x" + std::to_string(buffer->height) + " " +
                    std::to_string(buffer->pixelFormat) + " " + std::to_string(buffer->size);
                int32_t format = -1;
                // Read as an integer, the pixel format gives the same code the record holds, so
                // the two strings can be compared.
                readInt(at(entry(n), "Image/PixelFormat"), &format, 0);
                const std::string published =
                    text(at(entry(n), "Image/Width")) + "x" + text(at(entry(n), "Image/Height")) +
                    " " + std::to_string(format) + " " + text(at(entry(n), "Image/Size"));
                // Both strings have the same layout, so any difference in width, height, format or
                // size counts as one mismatch.
                mismatches += described != published;
                ++frames;
            }
            unlockRequest(driver_, n);
        }
        releaseImageBuffer(&buffer);
    });
    const zkHandle width = driverAt("Base/Camera/Width");
    const zkHandle format = driverAt("Base/ImageFormatControl/PixelFormat");
    const zkHandle exposure = driverAt("Base/Camera/ExposeTime_us");
    const zkHandle frameCount = driverAt("Statistics/FrameCount");
    int failedCalls = 0;
    int32_t lastCount = 0;
    // At least 200 rounds are run, and more until the worker has 50 frames.
    for (int round = 0; round < 200 || frames < 50; ++round) {
        // The width cycles 32, 64, 64 while the format alternates every round, so the pairs of
        // size and format change from round to round.
        failedCalls += writeString(width, round % 3 == 0 ? "32" : "64", 0) != ZK_OK;
        failedCalls += writeString(format, round % 2 == 0 ? "Mono8" : "RGBx888Packed", 0) != ZK_OK;
        int32_t value = 0;
        // The exposure is never written here, so each read must give 10000.
        failedCalls += readInt(exposure, &value, 0) != ZK_OK || value != 10000;
        failedCalls += readInt(frameCount, &value, 0) != ZK_OK || value < lastCount;
        lastCount = value;
    }
    live = false;
    worker.join();
    EXPECT_EQ(failedCalls, 0);
    EXPECT_EQ(mismatches, 0);
}

} // namespace
