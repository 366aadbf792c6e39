/*
 * Keeps the last frame handed to a display and builds its drawable QImage lazily: set only records
 * the frame and marks it stale, and image or view bring it up to date on first use. Directly
 * drawable layouts get a QImage over the caller's memory; the rest are converted into a buffer
 * that is reused across frames.
 */
#include "ShownImage.h"

#include "PixelConversion.h"

namespace zkdisplay {
namespace {

QImage::Format formatOf(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Grey8:
    case PixelLayout::Grey16:
        return QImage::Format_Grayscale8;
    case PixelLayout::Bgr24:
        return QImage::Format_BGR888;
    case PixelLayout::Bgrx32:
    case PixelLayout::Rgb24:
    case PixelLayout::RgbPlanar:
    case PixelLayout::Yuv422Packed:
    case PixelLayout::Yuv422Planar:
        return QImage::Format_RGB32;
    }
    return QImage::Format_Invalid;
}

} // namespace

void ShownImage::set(const SourceFrame& frame) {
    frame_ = frame;
    // Dropping the old wrapper at once means no QImage keeps pointing into the previous frame's
    // memory.
    wrapped_ = QImage();
    current_ = false;
}

const QImage& ShownImage::image() {
    if (!current_) {
        refresh();
        current_ = true;
    }
    // For an empty frame converted() is false and wrapped_ was reset by set, so a null image comes
    // back.
    return converted() ? buffer_ : wrapped_;
}

ShownImage::View ShownImage::view() {
    const QImage& drawable = image();
    if (drawable.isNull()) {
        return {};
    }
    // Frames drawn directly are handed back as the caller's own memory.
    const void* data = converted() ? drawable.constBits() : frame_.planes[0];
    return {data, drawable.width(), drawable.height(), drawable.depth(),
            static_cast<int>(drawable.bytesPerLine())};
}

bool ShownImage::converted() const {
    return !frame_.empty() && !drawsDirectly(frame_.layout);
}

void ShownImage::refresh() {
    if (frame_.empty()) {
        return;
    }
    const QImage::Format format = formatOf(frame_.layout);
    if (drawsDirectly(frame_.layout)) {
        wrapped_ = QImage(frame_.planes[0], frame_.width, frame_.height, frame_.pitches[0], format);
        return;
    }
    const QSize size(frame_.width, frame_.height);
    // Reallocated only on a change of size or format; a failed allocation leaves a null buffer,
    // which the next check skips, so image() returns null.
    if (buffer_.size() != size || buffer_.format() != format) {
        buffer_ = QImage(size, format);
    }
    if (!buffer_.isNull()) {
        convertFrame(frame_, buffer_.bits(), buffer_.bytesPerLine());
    }
}

} // namespace zkdisplay
