/*
 * Places a display's image in its window; the visible part is the image clipped to both the
 * destination and the window.
 */
#include "Placement.h"

#include "zkDisplay.h"

namespace zkdisplay {

Placement placeImage(int mode, const QRect& destination, const QSize& imageSize,
                     const QRect& window) {
    if (destination.isEmpty() || imageSize.isEmpty()) {
        return {};
    }
    // Example: an unscaled 100x50 image at destination (10,10,40,40) gives image (10,10,100,50)
    // and, before window clipping, visible (10,10,40,40).
    const QRect image =
        mode == ZKD_MODE_UNSCALED ? QRect(destination.topLeft(), imageSize) : destination;
    return {image, image.intersected(destination).intersected(window)};
}

} // namespace zkdisplay
