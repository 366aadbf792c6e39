// The acquisition worker against the library's virtual camera: which requests it keeps, gives
// back and shows, the message it posts, and its warnings.
#include "acquisition/CAcquisitionWorker.h"

#include "RecordingPrompts.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/Device.h"
#include "devaccess/DeviceManager.h"
#include "devaccess/FunctionInterface.h"
#include "devaccess/Method.h"
#include "devaccess/Statistics.h"
#include "devaccess/TolvexRevavazException.h"

#include <zkDeviceManagerTest.h>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using namespace Tolvex::revavaz;

const char* const kSerial = "AW0001";
constexpr int kMessage = 0x8000;
constexpr unsigned int kRequestCount = 4;
// Request states as the library publishes them.
enum RequestStateValue { Idle = 0, Queued = 1, InDriver = 2, Ready = 3, Locked = 4 };

struct Message {
    Device* device;
    int lParam;
    bool operator==(const Message&) const = default;
};

// Records every message; `onMessage` runs for each, as the window's handler would.
class MessageReceiver : public QObject {
public:
    std::vector<Message> messages;
    std::function<void()> onMessage;

protected:
    bool event(QEvent* event) override {
        if (event->type() != kMessage) {
            return QObject::event(event);
        }
        const auto* result = dynamic_cast<CAcquisitionResultEvent*>(event);
        messages.push_back({result->device(), result->lParam()});
        if (onMessage) {
            onMessage();
        }
        return true;
    }
};

// What FetchImage gives, with values it never gives before the first call.
struct Fetched {
    ImageBufferHolder holder;
    int exposeTime_us = -1;
    double gain_dB = -1.0;
    std::string pixelFormat = "none";
};

class AcquisitionWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        zkTestReset();
        m_manager = std::make_unique<DeviceManager>();
        camera = m_manager->getDeviceBySerial(kSerial);
        ASSERT_NE(camera, nullptr);
        m_functionInterface = std::make_unique<FunctionInterface>(camera);
        m_probe = std::make_unique<FunctionInterface>(camera);
        ASSERT_EQ(m_probe->requestObjectCount(), kRequestCount);
        worker = std::make_unique<CAcquisitionWorker>(m_functionInterface.get(), camera, kMessage,
                                                      &receiver, prompts);
    }
    void TearDown() override {
        worker.reset();
        m_probe.reset();
        m_functionInterface.reset();
        m_manager.reset();
        zkTestReset();
    }

    int Fetch(Fetched& fetched) {
        return worker->FetchImage(fetched.holder, fetched.exposeTime_us, fetched.gain_dB,
                                  fetched.pixelFormat);
    }
    // The worker's request object, whose image record FetchImage hands out.
    const Request& WorkersRequest(unsigned int requestNr) const {
        return *m_functionInterface->getRequest(requestNr);
    }
    // The frame number of the request whose image record was fetched.
    int FrameId(const Fetched& fetched) const {
        for (unsigned int i = 0; i < kRequestCount; ++i) {
            if (WorkersRequest(i).imageBufferHolder().buffer() == fetched.holder.buffer()) {
                return m_probe->getRequest(i)->frameID.read();
            }
        }
        return -1;
    }
    int State(unsigned int requestNr) const {
        return static_cast<int>(m_probe->getRequest(requestNr)->state.read());
    }
    std::vector<int> States() const {
        std::vector<int> states;
        for (unsigned int i = 0; i < kRequestCount; ++i) {
            states.push_back(State(i));
        }
        return states;
    }
    // No request is queued, in the driver or waiting in the result queue.
    bool NothingPending() const {
        for (const int state : States()) {
            if (state == Queued || state == InDriver || state == Ready) {
                return false;
            }
        }
        return true;
    }
    int FrameCount() const { return Statistics(camera).frameCount.read(); }
    static void Unplug() {
        Method(ComponentLocator(ZK_ROOT_LIST).findComponent("UnplugDevice@is")).call(kSerial);
    }
    // Handles events until `condition` holds; false when it does not within a deadline far
    // beyond what the camera needs.
    static bool Eventually(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 30000);
    }

    Device* camera = nullptr;
    RecordingPrompts prompts;
    MessageReceiver receiver;
    std::unique_ptr<CAcquisitionWorker> worker;

private:
    std::unique_ptr<DeviceManager> m_manager;
    std::unique_ptr<FunctionInterface> m_functionInterface;
    // A second view of the requests, read by the test while the worker uses its own.
    std::unique_ptr<FunctionInterface> m_probe;
};

TEST_F(AcquisitionWorkerTest, TwoGoodResultsBeforeAFetchPostOneMessageAndShowTheSecond) {
    worker->SetAttached(true);
    Fetched fetched;
    EXPECT_EQ(Fetch(fetched), -1) << "nothing held or shown";
    EXPECT_TRUE(fetched.holder.isNull());
    EXPECT_EQ(fetched.exposeTime_us, -1);

    worker->Snap();
    worker->Snap();
    // Request 0 came first and was held; request 1 replaced it and 0 went back.
    ASSERT_TRUE(Eventually([&] { return State(0) == Idle && State(1) == Locked; }))
        << "states " << testing::PrintToString(States());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(receiver.messages, (std::vector<Message>{{camera, 1234}}));

    ASSERT_EQ(Fetch(fetched), 0);
    const ImageBufferHolder& shown = WorkersRequest(1).imageBufferHolder();
    ASSERT_NE(shown.buffer(), nullptr);
    EXPECT_EQ(fetched.holder.buffer(), shown.buffer());
    EXPECT_EQ(shown.refCount(), 2) << "the request and the window share the record";
    EXPECT_NE(shown.buffer()->data, nullptr);
    EXPECT_EQ(shown.buffer()->width, 32);
    EXPECT_EQ(shown.buffer()->height, 8);
    EXPECT_EQ(fetched.exposeTime_us, 1000);
    EXPECT_DOUBLE_EQ(fetched.gain_dB, 3.5);
    EXPECT_EQ(fetched.pixelFormat, "Mono8");
    EXPECT_EQ(State(1), Locked) << "a shown request stays out of the driver's queue";
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(AcquisitionWorkerTest, AFetchShowsTheNewestFrameAndGivesTheShownOneBack) {
    worker->SetAttached(true);
    worker->Snap();
    ASSERT_TRUE(Eventually([&] { return receiver.messages.size() == 1; }));
    Fetched first;
    ASSERT_EQ(Fetch(first), 0);
    Fetched again;
    ASSERT_EQ(Fetch(again), 0) << "without a new frame the shown one is shown again";
    EXPECT_EQ(again.holder.buffer(), first.holder.buffer());
    EXPECT_EQ(again.holder.buffer(), WorkersRequest(0).imageBufferHolder().buffer());

    worker->Snap(); // request 1, the lowest idle one
    ASSERT_TRUE(Eventually([&] { return receiver.messages.size() == 2; }));
    EXPECT_EQ(States(), (std::vector<int>{Locked, Locked, Idle, Idle})) << "held and shown";
    Fetched newest;
    ASSERT_EQ(Fetch(newest), 0);
    EXPECT_EQ(newest.holder.buffer(), WorkersRequest(1).imageBufferHolder().buffer());
    EXPECT_EQ(States(), (std::vector<int>{Idle, Locked, Idle, Idle}));
}

// The window fetches on every message while live, as the main dialog does: every fetch finds
// a newer frame, and the requests the window let go of keep the driver going.
TEST_F(AcquisitionWorkerTest, WhileLiveEveryMessageBringsANewerFrame) {
    std::vector<int> frameIds;
    receiver.onMessage = [&] {
        Fetched fetched;
        frameIds.push_back(Fetch(fetched) == 0 ? FrameId(fetched) : -1);
    };
    worker->SetAttached(true);
    ASSERT_TRUE(worker->SetLive(true));
    ASSERT_TRUE(Eventually([&] { return frameIds.size() >= 5 * kRequestCount; }));
    EXPECT_EQ(std::ranges::count(frameIds, -1), 0) << testing::PrintToString(frameIds);
    EXPECT_EQ(std::ranges::adjacent_find(frameIds, std::greater_equal<>()), frameIds.end())
        << testing::PrintToString(frameIds);
}

TEST_F(AcquisitionWorkerTest, LiveSwitchedBackOnAtOnceFindsItsRequestsAgain) {
    worker->SetAttached(true);
    ASSERT_TRUE(worker->SetLive(true));
    ASSERT_TRUE(Eventually([&] { return !receiver.messages.empty(); }));
    Fetched fetched;
    ASSERT_EQ(Fetch(fetched), 0);
    // Every request but the shown one is queued; off and on again before any of them
    // finishes, as when the user switches to another device and straight back.
    worker->SetLive(false);
    EXPECT_TRUE(worker->SetLive(true));
    EXPECT_TRUE(prompts.boxes.empty()) << testing::PrintToString(prompts.boxes);
    const std::size_t before = receiver.messages.size();
    EXPECT_TRUE(Eventually([&] {
        Fetch(fetched);
        return receiver.messages.size() > before + 2;
    }));
}

TEST_F(AcquisitionWorkerTest, ADetachedWorkerGivesEveryRequestBackAndPostsNothing) {
    ASSERT_TRUE(worker->SetLive(true));
    // More frames than requests: every request went back to the driver at least once.
    ASSERT_TRUE(Eventually([&] { return FrameCount() >= static_cast<int>(3 * kRequestCount); }));
    EXPECT_FALSE(worker->SetLive(false));
    // Requests still queued when live goes off are received and given back as well.
    ASSERT_TRUE(Eventually([&] {
        const std::vector<int> states = States();
        return std::ranges::all_of(states, [](int state) { return state == Idle; });
    })) << "states "
        << testing::PrintToString(States());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(receiver.messages.empty());
    Fetched fetched;
    EXPECT_EQ(Fetch(fetched), -1);

    worker->SetAttached(true);
    worker->Snap();
    ASSERT_TRUE(Eventually([&] { return receiver.messages.size() == 1; }));
    EXPECT_EQ(Fetch(fetched), 0);
}

// An unplugged camera fails every queued request at once: live goes off with one warning for
// the lot. A snap afterwards fails on its own and says so, without the live text.
TEST_F(AcquisitionWorkerTest, AFailedRequestStopsLiveWithOneWarning) {
    worker->SetAttached(true);
    ASSERT_TRUE(worker->SetLive(true));
    ASSERT_TRUE(Eventually([&] { return receiver.messages.size() == 1; }));

    Unplug();
    // The worker switches live off; the requests it had queued all come back and are handled.
    ASSERT_TRUE(Eventually([&] { return !worker->IsLive() && NothingPending(); }))
        << "states " << testing::PrintToString(States());
    worker->Snap();
    ASSERT_TRUE(Eventually([&] { return prompts.boxes.size() >= 2; }));
    worker->Stop(); // no warning can follow
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(prompts.boxes, (std::vector<Box>{Warning("Live stopped !  DeviceRemoved"),
                                               Warning("DeviceRemoved")}));
    EXPECT_FALSE(worker->IsLive());
}

// A box of SetLive is shown while the worker's lock is held; the window may fetch meanwhile.
TEST_F(AcquisitionWorkerTest, SetLiveThatQueuesNothingWarnsAndLeavesLiveOff) {
    const struct {
        zkResult code;
        QString text;
    } cases[] = {
        {DEV_INTERNAL_ERROR, "DEV_INTERNAL_ERROR: Live not started! More information can be "
                             "found in the *.log-file or the debug output."},
        {DEV_NO_FREE_REQUEST, "Error = -2108, Live not started!"},
    };
    int fetchedWhileShown = 0;
    prompts.answer = [&](const QString&) {
        Fetched fetched;
        fetchedWhileShown = Fetch(fetched);
        return PromptAnswer::Ok;
    };
    for (const auto& [code, text] : cases) {
        prompts.boxes.clear();
        fetchedWhileShown = 0;
        zkTestFailCall(ZK_OP_requestImage, 1, code);
        EXPECT_FALSE(worker->SetLive(true)) << code;
        EXPECT_FALSE(worker->IsLive()) << code;
        EXPECT_EQ(prompts.boxes, std::vector<Box>{Warning(text)}) << code;
        EXPECT_EQ(fetchedWhileShown, -1) << code;
    }
    EXPECT_EQ(States(), std::vector<int>(kRequestCount, Idle)) << "nothing was queued";
}

TEST_F(AcquisitionWorkerTest, StopEndsTheThreadOnceAndAClosedDeviceShowsNothing) {
    worker->SetAttached(true);
    ASSERT_TRUE(worker->SetLive(true));
    ASSERT_TRUE(Eventually([&] { return receiver.messages.size() == 1; }));
    // Closed under a running worker: its waits fail at once from now on.
    camera->close();
    Fetched fetched;
    EXPECT_EQ(Fetch(fetched), -1);
    EXPECT_TRUE(fetched.holder.isNull());

    worker->Stop();
    EXPECT_FALSE(worker->IsLive());
    const uint64_t queued = zkTestCallCount(ZK_OP_requestImage);
    const uint64_t waited = zkTestCallCount(ZK_OP_waitForResult);
    worker->Stop();
    worker->Snap();
    EXPECT_FALSE(worker->SetLive(true));
    EXPECT_EQ(zkTestCallCount(ZK_OP_requestImage), queued) << "a stopped worker queues nothing";
    EXPECT_EQ(zkTestCallCount(ZK_OP_waitForResult), waited);
    EXPECT_TRUE(prompts.boxes.empty());
}

} // namespace

namespace {

// A finished request whose result cannot be read is given back, and the user learns why,
// once: the snap brought no image. The next snap works again.
TEST_F(AcquisitionWorkerTest, AFinishedRequestThatCannotBeReadIsGivenBackAndReported) {
    worker->SetAttached(true);
    zkTestFailCall(ZK_OP_readInt, 1, PH_NO_READ_RIGHTS);
    worker->Snap();
    ASSERT_TRUE(Eventually([&] { return !prompts.boxes.empty(); }));
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(prompts.texts[0].contains("(PH_NO_READ_RIGHTS, Tolvex::revavaz::"))
        << prompts.texts[0].toStdString();
    EXPECT_TRUE(NothingPending()) << testing::PrintToString(States());
    EXPECT_TRUE(receiver.messages.empty());

    EXPECT_GE(worker->Snap(), 0);
    ASSERT_TRUE(Eventually([&] { return receiver.messages.size() == 1; }));
    Fetched fetched;
    EXPECT_EQ(Fetch(fetched), 0);
    EXPECT_EQ(prompts.boxes.size(), 1u);
}

// The image record of the shown request cannot be filled: the fetch says why instead of
// showing nothing without a word, and the next fetch shows the request.
TEST_F(AcquisitionWorkerTest, AnImageRecordThatCannotBeFilledIsAFailureOfTheFetch) {
    worker->SetAttached(true);
    EXPECT_EQ(worker->Snap(), 0) << "the number of the request queued";
    ASSERT_TRUE(Eventually([&] { return receiver.messages.size() == 1; }));
    zkTestFailCall(ZK_OP_getRequestImageBuffer, 1, DEV_IMAGE_BUFFER_INVALID);
    Fetched fetched;
    try {
        Fetch(fetched);
        ADD_FAILURE() << "the fetch did not fail";
    } catch (const TolvexRevavazException& error) {
        EXPECT_EQ(error.errorCode(), DEV_IMAGE_BUFFER_INVALID);
        EXPECT_EQ(error.errorCodeName(), "DEV_IMAGE_BUFFER_INVALID");
    }
    EXPECT_TRUE(fetched.holder.isNull());
    EXPECT_EQ(Fetch(fetched), 0);
    EXPECT_EQ(State(0), Locked) << "the shown request stays out of the driver's queue";
}

} // namespace
