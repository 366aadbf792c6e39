#pragma once

#include "SourceFrame.h"

#include <QImage>

namespace zkdisplay {

// The image a display shows: the frame it was last given and a drawable form of it. Frames
// that a window draws as they are get a QImage over their own memory; the others are
// converted, the first time they are needed, into one buffer kept from frame to frame and
// reallocated only when the size or kind of frame changes, so frames replaced before they
// are drawn cost no conversion.
class ShownImage {
public:
    // Where getImage finds the image: the drawable form's memory and numbers.
    struct View {
        const void* data = nullptr;
        int width = 0;
        int height = 0;
        int bitsPerPixel = 0;
        int pitch = 0;
    };

    // Takes `frame` (possibly empty); the previous frame's memory is not read again.
    void set(const SourceFrame& frame);

    // The frame's size, known without reading the frame.
    QSize size() const { return {frame_.width, frame_.height}; }

    // The frame, drawable: Grayscale8, BGR888 or RGB32. A null image when there is none or
    // the conversion buffer could not be had.
    const QImage& image();

    // The drawable form of the frame as memory; no data when there is none.
    View view();

private:
    // Whether the frame is shown through the conversion buffer.
    bool converted() const;
    void refresh();

    SourceFrame frame_;
    bool current_ = true; // wrapped_ or buffer_ shows frame_
    QImage wrapped_;      // over the frame's memory, for frames drawn directly
    QImage buffer_;       // the conversion of the others; never shared, so never detached
};

} // namespace zkdisplay
