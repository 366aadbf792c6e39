// The message an acquisition worker posts when a new image is ready: an event whose type is the
// message id the worker was given, carrying the device (wParam) and a fixed lParam.
#pragma once

#include <QEvent>

namespace Tolvex::revavaz {
class Device;
}

class CAcquisitionResultEvent : public QEvent {
public:
    CAcquisitionResultEvent(int message, Tolvex::revavaz::Device* device, int lParam)
        : QEvent(static_cast<QEvent::Type>(message)), m_device(device), m_lParam(lParam) {}

    Tolvex::revavaz::Device* device() const { return m_device; }
    int lParam() const { return m_lParam; }

private:
    Tolvex::revavaz::Device* m_device;
    int m_lParam;
};
