#include "acquisition/CAcquisitionWorker.h"

#include "devaccess/Device.h"
#include "devaccess/FunctionInterface.h"
#include "devaccess/ImageRequestControl.h"
#include "devaccess/TolvexRevavazException.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <utility>

using namespace Tolvex::revavaz;

namespace {

// How long one wait for a finished request lasts; bounds how late a stop is noticed.
constexpr int kResultWait_ms = 200;
// The lParam of the posted message.
constexpr int kResultLParam = 1234;
// Where the warning about a failed request starts when the failure ended live acquisition.
const char* const kLiveStopped = "Live stopped !  ";

// Gives the calling thread the highest priority the system allows this process; without the
// rights it keeps its normal priority. A nice value rather than a real-time policy: the thread
// only has to win the processor when a result comes, and a real-time thread could starve the
// rest of the machine.
void RaiseThreadPriority() {
    constexpr int kHighestPriority = -20;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kHighestPriority);
}

QString LiveNotStartedText(int result) {
    if (result == DEV_INTERNAL_ERROR) {
        return QStringLiteral("DEV_INTERNAL_ERROR: Live not started! More information can be "
                              "found in the *.log-file or the debug output.");
    }
    return QStringLiteral("Error = %1, Live not started!").arg(result);
}

} // namespace

CAcquisitionWorker::CAcquisitionWorker(FunctionInterface* functionInterface, Device* device,
                                       int message, QObject* receiver, PromptService& prompts)
    : m_prompts(prompts), m_functionInterface(functionInterface), m_device(device),
      m_message(message), m_forwarder(receiver),
      m_requestControl(std::make_unique<ImageRequestControl>(device, "Base")) {
    // The run flag is set before the thread starts rather than by the thread, so that a Stop
    // right after construction cannot be undone by a thread that starts late.
    m_thread = std::thread(&CAcquisitionWorker::ThreadMain, this);
}

CAcquisitionWorker::~CAcquisitionWorker() {
    Stop();
}

void CAcquisitionWorker::Stop() {
    m_run.Clear();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_requestControl.reset();
    // A stopped worker queues nothing, so it is not live either.
    const std::lock_guard lock(m_lock);
    m_live = false;
}

zkHandle CAcquisitionWorker::DriverHandle() const {
    return m_functionInterface->device()->driverHandle();
}

int CAcquisitionWorker::QueueRequests(zkHandle driver) const {
    const int controlId = m_requestControl->requestControlId();
    const int first = requestImage(driver, controlId, 0);
    if (first >= 0) {
        while (requestImage(driver, controlId, 0) >= 0) {
        }
    }
    return first;
}

bool CAcquisitionWorker::SetLive(bool on) {
    const std::lock_guard lock(m_lock);
    if (!on) {
        m_live = false;
        return false;
    }
    if (m_requestControl == nullptr) {
        return m_live;
    }
    const zkHandle driver = DriverHandle();
    resetRequestQueue(driver, 0, 0);
    if (m_heldRequest >= 0) {
        unlockRequest(driver, std::exchange(m_heldRequest, -1));
    }
    GiveBackFinished(driver);
    m_failureReported = false;
    const int first = QueueRequests(driver);
    if (first >= 0) {
        m_live = true;
    } else {
        m_prompts.ShowMessage(LiveNotStartedText(first), PromptIcon::Warning, PromptButtons::Ok);
    }
    return m_live;
}

void CAcquisitionWorker::GiveBackFinished(zkHandle driver) {
    // The requests the reset took out of the queue, and any that finished meanwhile, are
    // waiting to be collected. The thread cannot collect them while the lock is held, and
    // without them live acquisition restarted right after it was switched off (a quick
    // switch between devices) would find no free request.
    int requestNr = -1;
    while (waitForResult(driver, 0, 0, &requestNr) == ZK_OK && requestNr >= 0) {
        if (requestNr != m_shownRequest) {
            unlockRequest(driver, requestNr);
        }
    }
}

int CAcquisitionWorker::Snap() {
    if (m_requestControl == nullptr) {
        return ZK_OK;
    }
    m_failureReported = false;
    return requestImage(DriverHandle(), m_requestControl->requestControlId(), 0);
}

Request* CAcquisitionWorker::RequestAt(int requestNr) {
    m_functionInterface->updateRequests();
    if (requestNr < 0 ||
        static_cast<unsigned int>(requestNr) >= m_functionInterface->requestObjectCount()) {
        return nullptr;
    }
    return m_functionInterface->getRequest(static_cast<unsigned int>(requestNr));
}

void CAcquisitionWorker::ThreadMain() {
    RaiseThreadPriority();
    while (m_run.IsSet()) {
        const zkHandle driver = DriverHandle();
        if (m_live) {
            QueueRequests(driver);
        }
        int requestNr = -1;
        const zkResult waited = waitForResult(driver, kResultWait_ms, 0, &requestNr);
        const int outcome = waited != ZK_OK ? waited : requestNr;
        if (outcome < 0) {
            // A wait that fails at once (the device was closed) would otherwise make this
            // loop spin until it is stopped.
            if (waited != DEV_WAIT_TIMEOUT) {
                m_run.Pause(std::chrono::milliseconds(kResultWait_ms));
            }
            continue;
        }
        // Raised once the lock is released, so that the user-interface thread, which needs
        // the lock to fetch the image, never waits behind a box.
        const QString warning = HandleResult(driver, outcome);
        if (!warning.isEmpty()) {
            m_prompts.PostMessage(warning, PromptIcon::Warning);
        }
    }
}

QString CAcquisitionWorker::HandleResult(zkHandle driver, int requestNr) {
    const std::lock_guard lock(m_lock);
    try {
        Request* request = RequestAt(requestNr);
        // A request without request object is given back too: kept, it would be lost to the
        // driver for good.
        if (request == nullptr || !m_attached) {
            unlockRequest(driver, requestNr);
            return {};
        }
        const int result = request->result.read();
        if (result == 0) {
            KeepNewest(driver, requestNr);
            return {};
        }
        const std::string resultText = result < 0 ? request->result.readS() : std::string();
        unlockRequest(driver, requestNr);
        return result < 0 ? StopLiveAfterFailure(driver, resultText) : QString();
    } catch (const TolvexRevavazException& error) {
        // The request's members cannot be read: it goes back to the driver, its frame is lost
        // and the user learns why (once, like a failed request).
        unlockRequest(driver, requestNr);
        if (m_failureReported.exchange(true)) {
            return {};
        }
        return QStringLiteral("%1 (%2, %3)")
            .arg(QString::fromStdString(error.what()),
                 QString::fromStdString(error.errorCodeName()),
                 QString::fromStdString(error.origin()));
    }
}

void CAcquisitionWorker::KeepNewest(zkHandle driver, int requestNr) {
    // At most one message is outstanding: a new one only when the window has taken the last.
    if (m_heldRequest < 0) {
        m_forwarder.Post(new CAcquisitionResultEvent(m_message, m_device, kResultLParam));
    } else {
        unlockRequest(driver, m_heldRequest);
    }
    m_heldRequest = requestNr;
}

QString CAcquisitionWorker::StopLiveAfterFailure(zkHandle driver, const std::string& resultText) {
    const bool wasLive = m_live;
    SetLive(false);
    resetRequestQueue(driver, 0, 0);
    // A device that goes away fails all its queued requests at once. One box says so; the
    // rest of them are given back silently until acquisition is started again.
    if (m_failureReported.exchange(true)) {
        return {};
    }
    return QString::fromStdString((wasLive ? kLiveStopped : "") + resultText);
}

int CAcquisitionWorker::FetchImage(ImageBufferHolder& holder, int& exposeTime_us, double& gain_dB,
                                   std::string& pixelFormat) {
    const std::lock_guard lock(m_lock);
    const zkHandle driver = DriverHandle();
    if (driver == ZK_INVALID_HANDLE) {
        // The device was closed: its requests are no longer ours to show or to give back.
        m_heldRequest = -1;
        m_shownRequest = -1;
        return -1;
    }
    if (m_heldRequest >= 0) {
        if (m_shownRequest >= 0) {
            unlockRequest(driver, m_shownRequest);
        }
        m_shownRequest = std::exchange(m_heldRequest, -1);
    }
    Request* request = m_shownRequest >= 0 ? RequestAt(m_shownRequest) : nullptr;
    if (request == nullptr) {
        return -1;
    }
    const ImageBufferHolder& requestHolder = request->imageBufferHolder();
    // Without a filled record there is nothing the window could draw; the library said why.
    if (const zkResult filled =
            getRequestImageBuffer(driver, request->getNumber(), requestHolder.slot());
        filled != ZK_OK) {
        throwFromErrorCode("CAcquisitionWorker::FetchImage", __LINE__, filled, ZK_INVALID_HANDLE,
                           "The image of request " + std::to_string(request->getNumber()) +
                               " cannot be shown");
    }
    holder = requestHolder;
    exposeTime_us = request->exposeTime_us.read();
    gain_dB = request->gain_dB.read();
    pixelFormat = request->pixelFormat.readS();
    return 0;
}
