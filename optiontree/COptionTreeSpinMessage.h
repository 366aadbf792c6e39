#pragma once

#include <QEvent>

// A private message to the spinner window (one of the PGM codes with its two parameters).
// Posted ones are handled after the current event, like every queued event.
class COptionTreeSpinMessage : public QEvent {
public:
    COptionTreeSpinMessage(int message, int wParam, int lParam)
        : QEvent(TypeOf(message)), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

    static QEvent::Type TypeOf(int message) { return QEvent::Type(QEvent::User + message); }
    // The PGM code of an event type, or 0 for any other event.
    static int MessageOf(QEvent::Type type);

    int Message() const { return m_message; }
    int WParam() const { return m_wParam; }
    int LParam() const { return m_lParam; }

private:
    int m_message;
    int m_wParam;
    int m_lParam;
};
