// The acquisition thread of one opened device. While live acquisition is on it keeps the
// device's request queue filled; it gives every finished request it does not need back to the
// driver at once and keeps only the newest good one for the window, which it tells about by
// posting a message. The window takes that image with FetchImage; the image is never copied,
// the window gets the request's own image record, and the request it shows stays out of the
// driver's queue until a newer one replaces it.
//
// Create, stop and destroy a worker on the thread of its receiver (the user-interface thread);
// SetLive, IsLive, Snap, SetAttached, IsAttached and FetchImage belong to that thread too.
#pragma once

#include "acquisition/CAcquisitionResultEvent.h"
#include "acquisition/CResultForwarder.h"
#include "acquisition/CRunFlag.h"

#include "devaccess/DeviceManagerLibrary.h"
#include "devaccess/ImageBufferHolder.h"
#include "prompt/PromptService.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Tolvex::revavaz {
class Device;
class FunctionInterface;
class ImageRequestControl;
class Request;
} // namespace Tolvex::revavaz

class CAcquisitionWorker {
public:
    // Creates the "Base" image request control of the device and starts the thread at once.
    // functionInterface and prompts must outlive the worker. The posted message is a
    // CAcquisitionResultEvent of type `message` carrying `device`; messages for a receiver that
    // is gone are dropped.
    CAcquisitionWorker(Tolvex::revavaz::FunctionInterface* functionInterface,
                       Tolvex::revavaz::Device* device, int message, QObject* receiver,
                       PromptService& prompts);
    CAcquisitionWorker(const CAcquisitionWorker&) = delete;
    CAcquisitionWorker& operator=(const CAcquisitionWorker&) = delete;
    ~CAcquisitionWorker();

    // Ends the thread (within one wait for a result), destroys the request control and
    // switches live off. Idempotent; afterwards Snap and switching live on do nothing.
    void Stop();

    // On: resets the request queue, gives a held request back and queues requests until the
    // driver takes no more; live when at least one was queued, else a warning box and live is
    // left as it was. Off: queued requests still finish and are handled. Returns IsLive().
    bool SetLive(bool on);
    bool IsLive() const { return m_live; }
    // Queues one request; what requestImage answered (the request's number, or a negative
    // code when none could be queued). A stopped worker queues nothing and answers 0.
    int Snap();
    // Only an attached worker keeps results and posts its message; a detached one gives every
    // finished request back.
    void SetAttached(bool attached) { m_attached = attached; }
    bool IsAttached() const { return m_attached; }

    // Shows the newest held request instead of the shown one (which goes back to the driver)
    // and gives the shown request's image record, expose time, gain and pixel format. 0 when an
    // image is shown, -1 when there is none. Throws when the request's image record cannot be
    // filled or a property of the request cannot be read.
    int FetchImage(Tolvex::revavaz::ImageBufferHolder& holder, int& exposeTime_us, double& gain_dB,
                   std::string& pixelFormat);

private:
    void ThreadMain();
    zkHandle DriverHandle() const;
    // Collects every finished request and gives it back, but the shown one. m_lock held.
    void GiveBackFinished(zkHandle driver);
    // Calls requestImage until it fails; the result of the first call.
    int QueueRequests(zkHandle driver) const;
    // The request object of requestNr after bringing the request objects up to date; nullptr
    // when there is none. m_lock held.
    Tolvex::revavaz::Request* RequestAt(int requestNr);
    // Handles a finished request under the lock; the warning to show afterwards, if any.
    QString HandleResult(zkHandle driver, int requestNr);
    void KeepNewest(zkHandle driver, int requestNr);
    QString StopLiveAfterFailure(zkHandle driver, const std::string& resultText);

    PromptService& m_prompts;
    Tolvex::revavaz::FunctionInterface* m_functionInterface;
    Tolvex::revavaz::Device* m_device;
    int m_message;
    CResultForwarder m_forwarder;
    std::unique_ptr<Tolvex::revavaz::ImageRequestControl> m_requestControl;

    // Guards the request indices, the writing of m_live, the request objects and the image
    // hand-over. Recursive: the warning box of SetLive is shown while it is held, and a message
    // handled during that box may fetch the image.
    std::recursive_mutex m_lock;
    int m_heldRequest = -1;  // newest good request the window has not taken; -1 none
    int m_shownRequest = -1; // request whose image the window shows; -1 none
    // Read without the lock by the thread's queueing step and by IsLive.
    std::atomic<bool> m_live{false};
    std::atomic<bool> m_attached{false};
    // A failed request, or one that could not be read, was reported and acquisition has not
    // been started since (SetLive on, Snap).
    std::atomic<bool> m_failureReported{false};

    CRunFlag m_run;
    std::thread m_thread;
};
