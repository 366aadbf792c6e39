// The device-level objects of an open device: function interface and its requests, image
// request control, statistics, and the image records requests share.
#include "TestSupport.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/FunctionInterface.h"
#include "devaccess/ImageRequestControl.h"
#include "devaccess/Statistics.h"

#include <vector>

namespace devaccess_test {
namespace {

// camera() is the fixture device kFullSerial. entryMember looks up a request entry's member
// independently of Request, giving a handle to compare a request's bindings against.
class RequestTest : public LibraryTest {
protected:
    Device& camera() { return device(kFullSerial); }
    // Handle of `name` in the request list's entry "Entry <requestNr>".
    zkHandle entryMember(const FunctionInterface& fi, int requestNr, const std::string& name) {
        ComponentLocator locator(fi.requestList().handle());
        // The locator's own list is the request list, searched below the entry named after the
        // request, e.g. Entry 3 for request 3.
        locator.bindSearchBase(fi.requestList().handle(), "Entry " + std::to_string(requestNr));
        return locator.findComponent(name);
    }
};

// A request whose image record the library cannot make would fail every fetch of its image;
// the function interface that would hold it is refused with the library's answer.
TEST_F(RequestTest, ARequestWithoutImageRecordIsRefused) {
    // Requests make one image record each, in order, so failing the third createImageBuffer hits
    // request 2. Construction is refused with DEV_OUT_OF_MEMORY. The second construction, with
    // nothing failing, gets all 8 requests.
    zkTestFailCall(ZK_OP_createImageBuffer, 3, DEV_OUT_OF_MEMORY);
    try {
        const FunctionInterface fi(&camera());
        ADD_FAILURE() << "a request without image record was made";
    } catch (const EDeviceManager& error) {
        EXPECT_EQ(error.errorCode(), DEV_OUT_OF_MEMORY);
        EXPECT_EQ(std::string(error.what()), "No image record for request 2");
    }
    const FunctionInterface fi(&camera());
    EXPECT_EQ(fi.requestObjectCount(), 8u);
}

TEST_F(RequestTest, FunctionInterfaceOpensTheDeviceAndMakesOneRequestPerEntry) {
    ASSERT_FALSE(camera().isOpen());
    // Construction opens the closed device. The fixture's request list has 8 entries, each mapped
    // to a Request numbered by its position.
    const FunctionInterface fi(&camera());
    EXPECT_TRUE(camera().isOpen());
    EXPECT_EQ(fi.device(), &camera());
    EXPECT_EQ(fi.requestCount().read(), 8);
    EXPECT_EQ(fi.requestList().size(), 8u);
    EXPECT_EQ(fi.requestList().name(), "Requests");
    EXPECT_EQ(fi.imageRequestControlList().name(), "Base");
    EXPECT_EQ(fi.settingList().name(), "Base");
    ASSERT_EQ(fi.requestObjectCount(), 8u);
    for (unsigned int i = 0; i < 8; ++i) {
        EXPECT_EQ(fi.getRequest(i)->getNumber(), static_cast<int>(i));
        EXPECT_EQ(fi.getRequest(i)->result.handle(),
                  entryMember(fi, static_cast<int>(i), "Result"));
    }
    // An index one past the last request throws instead of returning null.
    EXPECT_THROW(fi.getRequest(8), std::out_of_range);
}

TEST_F(RequestTest, RequestsFollowTheRequestListAsItShrinksAndGrows) {
    FunctionInterface fi(&camera());
    std::vector<Request*> kept;
    for (unsigned int i = 0; i < 4; ++i) {
        kept.push_back(fi.getRequest(i));
    }

    // Writing the count resizes the request list. updateRequests then brings the request objects
    // to the new size: shrinking keeps the first objects, so earlier pointers stay valid, and
    // growing appends requests bound to their new entries.
    fi.requestCount().writeS("4");
    fi.updateRequests();
    ASSERT_EQ(fi.requestObjectCount(), 4u);
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(fi.getRequest(i), kept[i]) << "request " << i << " is kept";
    }

    fi.requestCount().writeS("6");
    fi.updateRequests();
    ASSERT_EQ(fi.requestObjectCount(), 6u);
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(fi.getRequest(i), kept[i]);
    }
    for (int i = 4; i < 6; ++i) {
        const Request* added = fi.getRequest(static_cast<unsigned int>(i));
        EXPECT_EQ(added->getNumber(), i);
        EXPECT_EQ(added->result.handle(), entryMember(fi, i, "Result"));
        EXPECT_EQ(added->state.handle(), entryMember(fi, i, "State"));
    }

    // allCalls sums every operation, so syncing an unchanged list makes the size query and nothing
    // else.
    resetCounts();
    fi.updateRequests();
    EXPECT_EQ(calls(ZK_OP_getListSize), 1u);
    EXPECT_EQ(allCalls(), 1u) << "an unchanged list costs one size query";
}

TEST_F(RequestTest, RequestsBindTheirEntrysMembers) {
    const FunctionInterface fi(&camera());
    // Request 3 rather than 0 shows that members bind under the request's own entry. expectBound
    // checks for each member that its handle is valid, its name matches and its wrapper
    // constructs.
    const Request& request = *fi.getRequest(3);
    expectBound({
        bound("Result", request.result),
        bound("State", request.state),
        bound("FrameID", request.frameID),
        bound("FrameNr", request.frameNr),
        bound("ExposeStart_us", request.exposeStart_us),
        bound("ExposeTime_us", request.exposeTime_us),
        bound("TransferDelay_us", request.transferDelay_us),
        bound("Gain_dB", request.gain_dB),
        bound("TimeStamp_us", request.timeStamp_us),
        bound("SettingUsed", request.settingUsed),
        bound("ImageAverage", request.imageAverage),
        bound("VideoChannel", request.videoChannel),
        bound("CameraOutputUsed", request.cameraOutputUsed),
        bound("LineCounter", request.lineCounter),
        bound("MissingData_pc", request.missingData_pc),
        bound("IOStatesAtExposureStart", request.IOStatesAtExposureStart),
        bound("IOStatesAtExposureEnd", request.IOStatesAtExposureEnd),
        bound("MemoryMode", request.memoryMode),
        bound("PixelFormat", request.pixelFormat),
        bound("Data", request.data),
        bound("Size", request.size),
        bound("Footer", request.footer),
        bound("FooterSize", request.footerSize),
        bound("PixelPitch", request.pixelPitch),
        bound("ChannelCount", request.channelCount),
        bound("ChannelOffset", request.channelOffset),
        bound("ChannelBitDepth", request.channelBitDepth),
        bound("LinePitch", request.linePitch),
        bound("ChannelDesc", request.channelDesc),
        bound("BytesPerPixel", request.bytesPerPixel),
        bound("OffsetX", request.offsetX),
        bound("OffsetY", request.offsetY),
        bound("Width", request.width),
        bound("WidthTotal", request.widthTotal),
        bound("Height", request.height),
        bound("HeightTotal", request.heightTotal),
        bound("BayerMosaicParity", request.bayerMosaicParity),
    });
    EXPECT_EQ(request.result.handle(), entryMember(fi, 3, "Result"));
    EXPECT_EQ(request.width.handle(), entryMember(fi, 3, "Width"));
    // The info iterator starts at the first child of the entry's Info list.
    EXPECT_EQ(request.infoIterator().handle(),
              ComponentIterator(entryMember(fi, 3, "Info")).firstChild().handle());
}

// The fixture's "Chunks" list holds each name once with the right type and once with a
// wrong one, and a sub-list with more.
TEST_F(RequestTest, TheChunkScanDescendsIntoSubListsAndFiltersByType) {
    const zkHandle list = baseComponent(kFullSerial, "Chunks");
    ChunkProperties chunks;
    // The scan starts at the list's first child, descends into sub-lists and collects timers and
    // counters, skipping same-named members of the wrong type. The expected vectors also fix the
    // order in which the scan visits them.
    scanChunkProperties(ComponentIterator(list).firstChild(), chunks);
    std::vector<double> timers;
    for (const auto& timer : chunks.timers) {
        timers.push_back(timer->read());
    }
    std::vector<std::string> counters;
    for (const auto& counter : chunks.counters) {
        counters.push_back(counter->name() + "=" + counter->readS());
    }
    EXPECT_EQ(timers, (std::vector<double>{0.5, 3.0}));
    EXPECT_EQ(counters, (std::vector<std::string>{"ChunkCounterValue=7", "ChunkCounter=2"}));
}

TEST_F(RequestTest, ARequestBindsItsChunkDataAndScansItsChunks) {
    const FunctionInterface fi(&camera());
    const Request& request = *fi.getRequest(0);
    expectBound({
        bound("ChunkOffsetX", request.chunkOffsetX),
        bound("ChunkOffsetY", request.chunkOffsetY),
        bound("ChunkWidth", request.chunkWidth),
        bound("ChunkHeight", request.chunkHeight),
        bound("ChunkPixelFormat", request.chunkPixelFormat),
        bound("ChunkDynamicRangeMin", request.chunkDynamicRangeMin),
        bound("ChunkDynamicRangeMax", request.chunkDynamicRangeMax),
        bound("ChunkTimestamp", request.chunkTimestamp),
        bound("ChunkLineStatusAll", request.chunkLineStatusAll),
    });
    // Request 0's entry holds exactly one timer and one counter for the scan to find.
    ASSERT_EQ(request.chunks().timers.size(), 1u);
    EXPECT_EQ(request.chunks().timers[0]->name(), "ChunkTimerValue");
    ASSERT_EQ(request.chunks().counters.size(), 1u);
    EXPECT_EQ(request.chunks().counters[0]->name(), "ChunkCounterValue");
}

class CountingFactory : public RequestFactory {
public:
    // Records each requested number, in call order, before making a plain Request.
    Request* create(Device* device, int requestNr) override {
        numbers.push_back(requestNr);
        return new Request(device, requestNr);
    }
    std::vector<int> numbers;
};

TEST_F(RequestTest, AFactoryMakesTheRequestsWhenGiven) {
    CountingFactory factory;
    FunctionInterface fi(&camera(), &factory);
    // Construction asks the factory for requests 0 to 7 in order. Growing the list to 9 makes
    // updateRequests ask for request 8 last.
    EXPECT_EQ(factory.numbers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    fi.requestCount().writeS("9");
    fi.updateRequests();
    EXPECT_EQ(factory.numbers.back(), 8);
}

TEST_F(RequestTest, CopiesOfAFunctionInterfaceShareItsRequests) {
    auto fi = std::make_unique<FunctionInterface>(&camera());
    // The copy shares the request objects: after the original is destroyed, the copy returns the
    // same pointer and the request is still usable.
    const FunctionInterface copy(*fi);
    Request* request = copy.getRequest(0);
    fi.reset();
    EXPECT_EQ(copy.getRequest(0), request);
    EXPECT_EQ(request->getNumber(), 0);
}

TEST_F(RequestTest, ImageRequestControlBindsItsListAndIdentifier) {
    const ImageRequestControl base(&camera());
    EXPECT_TRUE(camera().isOpen());
    ASSERT_NE(base.searchBase(), ZK_INVALID_HANDLE);
    EXPECT_EQ(Component(base.searchBase()).name(), "Base");
    // The id is the low 16 bits of the search base handle, e.g. a handle of 0x00020005 gives 5.
    EXPECT_EQ(base.requestControlId(), base.searchBase() & 0xFFFF);
    // The library rejects unknown ids with DEV_INVALID_REQUEST_CONTROL, so any other answer shows
    // the id was accepted.
    EXPECT_NE(requestImage(camera().driverHandle(), base.requestControlId(), 0),
              DEV_INVALID_REQUEST_CONTROL)
        << "the library knows the control by its id";
    expectBound({
        bound("Mode", base.mode),
        bound("ImageCount", base.imageCount),
        bound("Setting", base.setting),
        bound("ResultQueue", base.resultQueue),
        bound("RequestToUse", base.requestToUse),
    });
    // A list name that does not exist throws from bindSearchBaseList, with the name and the list
    // type quoted.
    EXPECT_TRUE(
        throwsExactly<EDeviceManager>([&] { ImageRequestControl(&camera(), "Nope"); },
                                      DEV_LIST_NOT_FOUND, "Couldn't find list 'Nope'(type: 2)",
                                      origin("DeviceComponentLocator::bindSearchBaseList", 6324)));
}

TEST_F(RequestTest, StatisticsBindTheCountersAndTheResetMethod) {
    const Statistics statistics(&camera());
    EXPECT_EQ(Component(statistics.searchBase()).name(), "Statistics");
    // Wrapping the handle as a Method must not throw, which shows it refers to a method component.
    // Its component name is ResetStatistics@i as it stands.
    EXPECT_NO_THROW(Method(statistics.resetStatistics.handle()));
    expectBound({
        bound("ResetStatistics@i", statistics.resetStatistics),
        bound("CaptureTime_s", statistics.captureTime_s),
        bound("ErrorCount", statistics.errorCount),
        bound("AbortedRequestsCount", statistics.abortedRequestsCount),
        bound("TimedOutRequestsCount", statistics.timedOutRequestsCount),
        bound("FramesPerSecond", statistics.framesPerSecond),
        bound("FrameCount", statistics.frameCount),
        bound("ImageProcTime_s", statistics.imageProcTime_s),
        bound("FormatConvertTime_s", statistics.formatConvertTime_s),
        bound("QueueTime_s", statistics.queueTime_s),
        bound("LostImagesCount", statistics.lostImagesCount),
        bound("FramesIncompleteCount", statistics.framesIncompleteCount),
        bound("MissingDataAverage_pc", statistics.missingDataAverage_pc),
        bound("RetransmitCount", statistics.retransmitCount),
    });
    EXPECT_EQ(statistics.frameCount.read(), 0);
    EXPECT_EQ(statistics.errorCount.read(), 0);
    EXPECT_TRUE(statistics.framesPerSecond.isValid());
    EXPECT_TRUE(statistics.captureTime_s.isValid());
}

// The function interface binds the device lists of types 0, 1, 2 and 5 in that order: the
// k-th failing lookup names the type it asked for.
TEST_F(RequestTest, FunctionInterfaceBindsItsListsInOrder) {
    const int types[] = {ZK_DLT_SETTING, ZK_DLT_REQUEST, ZK_DLT_REQUEST_CONTROL,
                         ZK_DLT_SYSTEM_SETTINGS};
    // Failing lookup k stops construction at the k-th list, and the message names the type that
    // lookup asked for. Its empty name shows these lists are found by type alone.
    for (uint64_t call = 1; call <= 4; ++call) {
        const std::string type = std::to_string(types[call - 1]);
        resetCounts();
        zkTestFailCall(ZK_OP_findDriverList, call, DEV_LIST_NOT_FOUND);
        EXPECT_TRUE(throwsExactly<EDeviceManager>(
            [&] { FunctionInterface{&camera()}; }, DEV_LIST_NOT_FOUND,
            "Couldn't find list ''(type: " + type + ")",
            origin("DeviceComponentLocator::bindSearchBaseList", 6324)))
            << "lookup " << call;
    }
}

// Each device-level object opens a closed device: one query of the driver handle, one open.
TEST_F(RequestTest, DeviceLevelObjectsOpenAClosedDeviceOnce) {
    const std::pair<const char*, std::function<void(Device*)>> makers[] = {
        {"DeviceComponentLocator",
         [](Device* d) { DeviceComponentLocator().bindSearchBaseList(d, ZK_DLT_SETTING); }},
        {"FunctionInterface", [](Device* d) { FunctionInterface{d}; }},
        {"Request", [](Device* d) { Request(d, 0); }},
        {"ImageRequestControl", [](Device* d) { ImageRequestControl{d}; }},
        {"Statistics", [](Device* d) { Statistics{d}; }},
    };
    for (const auto& [name, make] : makers) {
        // Closing first means each maker meets a closed device, and resetting the counts then
        // leaves only the maker's own calls.
        camera().close();
        resetCounts();
        make(&camera());
        EXPECT_EQ(calls(ZK_OP_queryDriverHandle), 1u) << name;
        EXPECT_EQ(calls(ZK_OP_openDevice), 1u) << name;
        EXPECT_TRUE(camera().isOpen()) << name;
    }
}

TEST_F(RequestTest, DeviceLevelObjectsReportAFailedOpen) {
    zkTestFailCall(ZK_OP_openDevice, 1, DEV_NOT_PRESENT);
    // A failed open surfaces as Device::open's EDeviceManager carrying the library's code.
    EXPECT_TRUE(throwsExactly<EDeviceManager>([&] { Statistics{&camera()}; }, DEV_NOT_PRESENT,
                                              "Open device failed", origin("Device::open", 5235)));
}

// Image records come from the library's acquisition engine; without it a request still
// works, with an empty holder.
bool libraryMakesImageRecords() {
    // The temporary holder gives its record back when it is destroyed at the end of this
    // expression.
    return ImageBufferHolder::createForRequest().buffer() != nullptr;
}

TEST_F(RequestTest, ImageRecordsGoBackOnceWhenTheLastHolderLetsGo) {
    if (!libraryMakesImageRecords()) {
        GTEST_SKIP() << "the library makes no image records";
    }
    resetCounts();
    {
        const ImageBufferHolder holder = ImageBufferHolder::createForRequest();
        // Records made for a request do not own image memory. Copies share one count, and the
        // record is released only when its last holder lets go.
        EXPECT_FALSE(holder.ownsMemory());
        EXPECT_NE(holder.buffer(), nullptr);
        ImageBufferHolder copy = holder;
        EXPECT_EQ(holder.refCount(), 2);
        // Assigning an empty holder drops the copy's share, leaving the original as the only
        // holder.
        copy = ImageBufferHolder();
        EXPECT_EQ(holder.refCount(), 1);
        EXPECT_EQ(calls(ZK_OP_releaseImageBuffer), 0u);
    }
    EXPECT_EQ(calls(ZK_OP_createImageBuffer), 1u);
    EXPECT_EQ(calls(ZK_OP_releaseImageBuffer), 1u);
    {
        // A record made with memory goes back through the with-memory release, so the plain
        // release count stays 1.
        const ImageBufferHolder holder = ImageBufferHolder::createWithMemory(ZK_PF_MONO8, 8, 4);
        EXPECT_TRUE(holder.ownsMemory());
        ASSERT_NE(holder.buffer(), nullptr);
        EXPECT_EQ(holder.buffer()->width, 8);
    }
    EXPECT_EQ(calls(ZK_OP_releaseImageBufferWithMemory), 1u);
    EXPECT_EQ(calls(ZK_OP_releaseImageBuffer), 1u);
}

TEST_F(RequestTest, AHolderWithoutRecordCountsButReleasesNothing) {
    resetCounts();
    zkTestFailCall(ZK_OP_createImageBuffer, 1, DEV_OUT_OF_MEMORY);
    {
        const ImageBufferHolder holder = ImageBufferHolder::createForRequest();
        // A failed creation still gives a non-null holder with a counted slot, but without a
        // record. Dropping it therefore calls neither release.
        EXPECT_FALSE(holder.isNull());
        EXPECT_EQ(holder.buffer(), nullptr);
        const ImageBufferHolder copy = holder;
        EXPECT_EQ(holder.refCount(), 2);
    }
    EXPECT_EQ(calls(ZK_OP_releaseImageBuffer), 0u);
    EXPECT_EQ(calls(ZK_OP_releaseImageBufferWithMemory), 0u);
    // A default holder has no slot at all, so its count is 0.
    const ImageBufferHolder none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.refCount(), 0);
    EXPECT_EQ(none.slot(), nullptr);
}

TEST_F(RequestTest, ARequestsImageRecordOutlivesTheRequestWhileShared) {
    FunctionInterface fi(&camera());
    const ImageBufferHolder shown = fi.getRequest(7)->imageBufferHolder();
    // Request 7 and shown each hold a share. Shrinking to 4 destroys requests 4 to 7, leaving
    // shown as the sole holder of request 7's record, so only the records of 4, 5 and 6 are
    // released: 3 calls.
    EXPECT_EQ(shown.refCount(), 2);
    resetCounts();
    fi.requestCount().writeS("4");
    fi.updateRequests();
    EXPECT_EQ(shown.refCount(), 1);
    if (shown.buffer() == nullptr) {
        GTEST_SKIP() << "the library makes no image records";
    }
    EXPECT_EQ(calls(ZK_OP_releaseImageBuffer), 3u) << "requests 4 to 6 released theirs";
}

} // namespace
} // namespace devaccess_test
