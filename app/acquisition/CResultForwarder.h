// Hands the messages a worker thread posts on to their receiver, on the receiver's thread, and
// drops them once the receiver is gone. A worker thread cannot tell safely whether an object
// of another thread still exists; this forwarder lives as long as its worker, and Qt drops
// events still queued for it when it is destroyed.
#pragma once

#include <QObject>
#include <QPointer>

class CResultForwarder : public QObject {
public:
    // Lives in the calling thread, which must be the receiver's.
    explicit CResultForwarder(QObject* receiver) : m_receiver(receiver) {}

    // Posts `event` (taking it over) from any thread; the receiver gets it once this object's
    // thread handles its events.
    void Post(QEvent* event);

protected:
    bool event(QEvent* event) override;

private:
    QPointer<QObject> m_receiver;
};
