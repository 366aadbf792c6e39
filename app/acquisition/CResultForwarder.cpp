#include "acquisition/CResultForwarder.h"

#include "acquisition/CAcquisitionResultEvent.h"

#include <QCoreApplication>

void CResultForwarder::Post(QEvent* event) {
    QCoreApplication::postEvent(this, event);
}

bool CResultForwarder::event(QEvent* event) {
    if (dynamic_cast<CAcquisitionResultEvent*>(event) == nullptr) {
        return QObject::event(event);
    }
    if (m_receiver != nullptr) {
        QCoreApplication::sendEvent(m_receiver, event);
    }
    return true;
}
