#pragma once

#include "devaccess/DeviceManagerLibrary.h"

#include <QRect>
#include <QSize>

#include <array>

// How an image record of the library is handed to the display: the display's format code,
// the bits per pixel, the three plane pointers into the record's own memory and the line
// pitch. valid is false when the record does not describe an image that lies within its
// memory; the display then gets nothing.
struct ImagePlanes {
    bool valid = false;
    int displayFormat = 2;
    int bitsPerPixel = 8;
    std::array<const void*, 3> planes{};
    int width = 0;
    int height = 0;
    int linePitch = 0;
};

ImagePlanes DescribeImage(const ImageBuffer& buffer);

// Where the image goes in the display window: the display mode to set (0 stretched into
// destination, 1 at its own size) and the destination rectangle, centred where it is smaller
// than the window. scaled is the window's "Scaled" choice.
struct ImagePlacement {
    int displayMode = 1;
    QRect destination;
};

ImagePlacement PlaceImage(bool scaled, QSize image, QSize client);
