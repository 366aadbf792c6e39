#include "Display.h"

#include "DisplayWidget.h"
#include "Placement.h"

#include "zkDisplay.h"

#include <QPainter>
#include <QRegion>

namespace zkdisplay {
namespace {

constexpr int kMaxCoordinate = 1 << 20;

bool inRange(int value, int low) {
    return value >= low && value <= kMaxCoordinate;
}

} // namespace

Display::Display(QWidget* window) {
    // Made last: from here on the widget may paint, with every member of the display ready.
    widget_ = new DisplayWidget(window, *this);
}

Display::~Display() {
    delete widget_.data();
}

bool Display::setImage(const ImageDescription& description) {
    const std::optional<SourceFrame> frame = acceptFrame(description);
    image_.set(frame.value_or(SourceFrame{}));
    return frame.has_value();
}

bool Display::setMode(int mode) {
    if (mode != ZKD_MODE_STRETCH && mode != ZKD_MODE_UNSCALED) {
        return false;
    }
    mode_ = mode;
    return true;
}

bool Display::setRectangle(int x, int y, int width, int height) {
    if (!inRange(x, -kMaxCoordinate) || !inRange(y, -kMaxCoordinate) || !inRange(width, 0) ||
        !inRange(height, 0)) {
        destination_ = QRect();
        return false;
    }
    destination_ = QRect(x, y, width, height);
    return true;
}

void Display::update() {
    if (widget_) {
        widget_->requestPaint();
    }
}

void Display::paint(QPainter& painter, const QRect& area) {
    ++paints_;
    // The frame is read (and converted) only when some of it shows: a dialog that has let the
    // frame's memory go sets an empty rectangle first.
    Placement placement = placeImage(mode_, destination_, image_.size(), area);
    const QImage* image = placement.visible.isEmpty() ? nullptr : &image_.image();
    if (image != nullptr && image->isNull()) {
        placement = {}; // no conversion buffer to be had
    }
    paintBackground(painter, area, placement.visible);
    if (!placement.visible.isEmpty()) {
        scaler_.draw(painter, *image, placement.image, placement.visible);
    }
}

void Display::paintBackground(QPainter& painter, const QRect& area, const QRect& image) const {
    const QRegion outside = QRegion(area).subtracted(QRegion(image));
    const QColor base = widget_ ? widget_->palette().color(QPalette::Window) : Qt::black;
    for (const QRect& part : outside) {
        // A hatch or translucent brush leaves gaps that would show whatever was there before.
        if (!background_.isOpaque()) {
            painter.fillRect(part, base);
        }
        if (background_.style() != Qt::NoBrush) {
            painter.fillRect(part, background_);
        }
    }
}

} // namespace zkdisplay
