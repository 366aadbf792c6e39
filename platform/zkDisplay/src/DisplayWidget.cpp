#include "DisplayWidget.h"

#include "Display.h"

#include <QEvent>
#include <QPainter>
#include <QScreen>

namespace zkdisplay {
namespace {

// Refresh rates a screen may plausibly report; anything else is taken for unknown.
constexpr double kLowestRefresh_Hz = 20.0;
constexpr double kHighestRefresh_Hz = 1000.0;
constexpr double kDefaultRefresh_Hz = 60.0;

} // namespace

DisplayWidget::DisplayWidget(QWidget* window, Display& display)
    : QWidget(window), display_(display) {
    // Every pixel is painted on every paint: no background fill beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    window->installEventFilter(this);
    due_.setSingleShot(true);
    due_.setTimerType(Qt::PreciseTimer);
    connect(&due_, &QTimer::timeout, this, &DisplayWidget::requestPaint);
    fitWindow();
    show();
}

void DisplayWidget::requestPaint() {
    if (due_.isActive()) {
        // The paint already waiting will show the newest image.
        return;
    }
    // Before the first paint there is no interval to keep.
    const std::chrono::nanoseconds wait =
        sinceLastPaint_.isValid()
            ? interval_ - std::chrono::nanoseconds(sinceLastPaint_.nsecsElapsed())
            : std::chrono::nanoseconds::zero();
    if (wait <= std::chrono::nanoseconds::zero()) {
        update();
        return;
    }
    // Another paint (an expose, a grab) may come first; then the timer finds the interval
    // not yet over and waits again for the rest of it.
    due_.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

std::chrono::nanoseconds DisplayWidget::refreshInterval() const {
    const QScreen* shownOn = screen();
    double rate = shownOn != nullptr ? shownOn->refreshRate() : 0.0;
    if (!(rate >= kLowestRefresh_Hz && rate <= kHighestRefresh_Hz)) {
        rate = kDefaultRefresh_Hz;
    }
    return std::chrono::nanoseconds(static_cast<long long>(1e9 / rate));
}

void DisplayWidget::paintEvent(QPaintEvent*) {
    sinceLastPaint_.start();
    // Looked up here rather than on every request: finding a window's screen is not cheap,
    // and paints are few. The pace follows the window to another screen from its next paint.
    interval_ = refreshInterval();
    QPainter painter(this);
    display_.paint(painter, rect());
}

bool DisplayWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange)) {
        fitWindow();
    }
    return QWidget::eventFilter(watched, event);
}

void DisplayWidget::fitWindow() {
    setGeometry(parentWidget()->contentsRect());
}

} // namespace zkdisplay
