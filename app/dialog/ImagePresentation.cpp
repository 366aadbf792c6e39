/*
 * Turns a library image record into what the display needs, and decides where in the window the
 * image goes. DescribeImage picks the display format, the bits per pixel and the plane pointers
 * from the record's pixel format, and checks that every plane lies within the record's memory,
 * reporting the outcome in valid. PlaceImage does not use the record: it takes the image and
 * window sizes and returns a display mode and a centred destination rectangle.
 */
#include "dialog/ImagePresentation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Pixel formats of the library and display formats of the display.
enum : int {
    kMono8 = 1,
    kMono16 = 2,
    kRgbPacked = 3,
    kYuv422Packed = 4,
    kRgbPlanar = 5,
    kMono10 = 6,
    kMono12 = 7,
    kMono14 = 8,
    kRgbPackedRedFirst = 9,
    kYuv422Planar = 12,
};
enum : int {
    kShowPackedRgb = 0,
    kShowRgbPlanar = 1,
    kShowMono = 2,
    kShowYuvPacked = 3,
    kShowYuvPlanar = 4,
    kShowPackedRgbRedFirst = 5
};

// Returns null when the record has no channel list or has fewer channels than index plus one.
const ChannelData* Channel(const ImageBuffer& buffer, int index) {
    if (buffer.channels == nullptr || index >= buffer.channelCount) {
        return nullptr;
    }
    return &buffer.channels[index];
}

// True when `lines` lines of `pitch` bytes from offset lie within the record's memory.
bool PlaneFits(const ImageBuffer& buffer, std::int64_t offset, std::int64_t pitch,
               std::int64_t lines) {
    // The sums are taken in 64 bits, so pitch times lines cannot overflow int. Example: offset 0,
    // pitch 640 and 480 lines need 307200 bytes, which fits any record of that size or larger.
    return offset >= 0 && pitch >= 0 && offset + pitch * lines <= buffer.size;
}

} // namespace

ImagePlanes DescribeImage(const ImageBuffer& buffer) {
    ImagePlanes image;
    image.width = buffer.width;
    image.height = buffer.height;
    const ChannelData* first = Channel(buffer, 0);
    // Missing data, no first channel or a non-positive size returns the defaults with valid false,
    // keeping the width and height as read.
    if (buffer.data == nullptr || first == nullptr || buffer.width <= 0 || buffer.height <= 0) {
        return image;
    }
    image.linePitch = first->linePitch;
    const auto* data = static_cast<const unsigned char*>(buffer.data);
    // Packed and mono formats read all three planes from the start of the data.
    image.planes = {data, data, data};
    bool planar = false;
    switch (buffer.pixelFormat) {
    case kMono8:
        break;
    case kMono16:
        image.bitsPerPixel = 16;
        break;
    case kRgbPacked:
        image.displayFormat = kShowPackedRgb;
        // Packed RGB takes its bit depth from the first channel's pixel pitch in bytes: a pitch of
        // 3 gives 24 bits, and 4 gives 32.
        image.bitsPerPixel = 8 * first->pixelPitch;
        break;
    case kYuv422Packed:
        image.displayFormat = kShowYuvPacked;
        break;
    case kRgbPackedRedFirst:
        image.displayFormat = kShowPackedRgbRedFirst;
        image.bitsPerPixel = 24;
        break;
    case kRgbPlanar:
    case kYuv422Planar: {
        const ChannelData* second = Channel(buffer, 1);
        const ChannelData* third = Channel(buffer, 2);
        if (second == nullptr || third == nullptr) {
            return image;
        }
        planar = true;
        if (buffer.pixelFormat == kRgbPlanar) {
            image.displayFormat = kShowRgbPlanar;
            // Planar RGB hands the planes to the display in reverse channel order, third channel
            // first; planar YUV keeps the channels in their own order.
            image.planes = {data + third->channelOffset, data + second->channelOffset,
                            data + first->channelOffset};
        } else {
            image.displayFormat = kShowYuvPlanar;
            image.planes = {data + first->channelOffset, data + second->channelOffset,
                            data + third->channelOffset};
        }
        // Each plane has to lie within the memory; chroma planes of 4:2:2 are half as wide.
        const std::int64_t chromaPitch = buffer.pixelFormat == kYuv422Planar
                                             ? (std::int64_t{first->linePitch} + 1) / 2
                                             : first->linePitch;
        // Example: a luma pitch of 641 gives a chroma pitch of (641+1)/2 = 321 for each of the
        // other two planes.
        if (!PlaneFits(buffer, first->channelOffset, first->linePitch, buffer.height) ||
            !PlaneFits(buffer, second->channelOffset, chromaPitch, buffer.height) ||
            !PlaneFits(buffer, third->channelOffset, chromaPitch, buffer.height)) {
            return image;
        }
        break;
    }
    case kMono10:
        image.bitsPerPixel = 10;
        break;
    case kMono12:
        image.bitsPerPixel = 12;
        break;
    case kMono14:
        image.bitsPerPixel = 14;
        break;
    // Unknown formats keep the mono display format at 8 bits and still get the bounds check below.
    default:
        break;
    }
    // Planar records reach this line only after all three planes passed their checks; every other
    // format needs height lines of the first channel's pitch, starting from offset zero.
    image.valid = planar || PlaneFits(buffer, 0, first->linePitch, buffer.height);
    return image;
}

ImagePlacement PlaceImage(bool scaled, QSize image, QSize client) {
    ImagePlacement placement;
    const int cw = client.width();
    const int ch = client.height();
    QSize shown;
    // Scaling is used only for an image with a positive size; otherwise the image is shown at its
    // own size and clipped.
    if (scaled && image.width() > 0 && image.height() > 0) {
        placement.displayMode = 0;
        // The ratio adds one to each side, so a 640x480 image gives 641/481, about 1.333.
        const double ratio = (image.width() + 1.0) / (image.height() + 1.0);
        int w = static_cast<int>(std::trunc(ch * ratio));
        int h = ch;
        if (w > cw) {
            w = cw;
            // Example: in a 400x400 window, a width of 400*1.333 truncates to 533, which is too
            // wide, so the width becomes 400 and the height, 400/1.333, truncates to 300.
            h = static_cast<int>(std::trunc(cw / ratio));
        }
        shown = QSize(w, h);
    } else {
        placement.displayMode = 1;
        // Unscaled, the shown size is the image clipped to the window, so a 640x480 image in a
        // 400x400 window gives 400x400.
        shown = QRect(0, 0, cw, ch).intersected(QRect(QPoint(0, 0), image)).size();
    }
    // Centring splits the spare space: in the scaled 400x300 example, x is 0 and y is (400-300)/2
    // = 50.
    const int x = shown.width() < cw ? (cw - shown.width()) / 2 : 0;
    const int y = shown.height() < ch ? (ch - shown.height()) / 2 : 0;
    placement.destination = QRect(QPoint(x, y), shown);
    return placement;
}
