#include "DisplayWidget.h"

#include "Display.h"

#include <QEvent>
#include <QPainter>

namespace zkdisplay {

DisplayWidget::DisplayWidget(QWidget* window, Display& display)
    : QWidget(window), display_(display) {
    // Every pixel is painted on every paint: no background fill beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    window->installEventFilter(this);
    fitWindow();
    show();
}

void DisplayWidget::paintEvent(QPaintEvent*) {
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
