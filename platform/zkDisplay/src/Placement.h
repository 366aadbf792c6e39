#pragma once

#include <QRect>
#include <QSize>

namespace zkdisplay {

// Where a display's image lands in its window.
struct Placement {
    // The whole image in window coordinates: the destination itself when stretched, the
    // image's own size at the destination's corner when unscaled.
    QRect image;
    // The window pixels that show the image: the image inside the destination and the window.
    // Empty when nothing of the image shows.
    QRect visible;
};

// The placement of an image of `imageSize` for a display in `mode` (zkDisplayMode) with
// `destination`, in a window whose contents are `window`. No image, or an empty
// destination, places nothing.
Placement placeImage(int mode, const QRect& destination, const QSize& imageSize,
                     const QRect& window);

} // namespace zkdisplay
