#include "acquisition/CResultForwarder.h"

#include "acquisition/CAcquisitionResultEvent.h"

#include <QCoreApplication>

// Qt's event queue hands an event from the posting thread to the receiving one under its own
// lock, which ThreadSanitizer cannot see inside the uninstrumented Qt libraries; it would take
// the receiver's first look at an event the worker made for a race. These annotations state the
// hand-over the queue makes. They cost nothing in other builds.
#if defined(__SANITIZE_THREAD__)
#define ZKQ_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZKQ_THREAD_SANITIZER 1
#endif
#endif

#if defined(ZKQ_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace {

void HandedOver(QEvent* event) {
#if defined(ZKQ_THREAD_SANITIZER)
    __tsan_release(event);
#else
    (void)event;
#endif
}

void TakenOver(QEvent* event) {
#if defined(ZKQ_THREAD_SANITIZER)
    __tsan_acquire(event);
#else
    (void)event;
#endif
}

} // namespace

void CResultForwarder::Post(QEvent* event) {
    HandedOver(event);
    QCoreApplication::postEvent(this, event);
}

bool CResultForwarder::event(QEvent* event) {
    TakenOver(event);
    if (dynamic_cast<CAcquisitionResultEvent*>(event) == nullptr) {
        return QObject::event(event);
    }
    if (m_receiver != nullptr) {
        QCoreApplication::sendEvent(m_receiver, event);
    }
    return true;
}
