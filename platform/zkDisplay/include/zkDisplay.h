// zkDisplay: shows camera images in a window.
//
// A display is made on a window (a QWidget) and draws the image it was given into a
// destination rectangle of that window, stretched or at its own size, and fills the rest of
// the window with a background brush. It never copies the image when it need not: 8-bit mono
// and packed RGB images are drawn straight from the caller's memory; the other formats are
// converted, when they are drawn, into one buffer that the display keeps and reuses.
//
// The caller's image memory must stay valid until the next setImage or setImagePlanes on the
// same display (or until the display is destroyed); the display reads it until then, except
// that it paints nothing of it while the destination rectangle is empty.
//
// Every operation but createDisplay returns a zkDisplayResult: ZKD_OK (0) on success, a
// negative code on failure.
// All calls must come from the GUI thread.
#pragma once

#include <cstdint>

class QBrush;
class QWidget;

// Names one display; 0 names none. A handle is never reused within a process.
using zkDisplayHandle = std::int32_t;

enum zkDisplayResult : int {
    ZKD_OK = 0,
    // No display of this handle exists (never made, already destroyed, or 0).
    ZKD_INVALID_HANDLE = -1,
    // A required pointer is null, or a mode or rectangle is out of range. A refused rectangle
    // leaves the display with an empty one.
    ZKD_INVALID_ARGUMENT = -2,
    // The image description is of an unknown format, is inconsistent (a pitch shorter than a
    // row, a missing plane, misaligned 16- or 32-bit samples) or out of range (a negative
    // dimension or pitch, more than 65535 pixels a side, more than 2^31 - 1 bytes). The
    // display then holds no image and shows only its background.
    ZKD_INVALID_IMAGE = -3,
};

// Display formats of setImagePlanes.
enum zkDisplayFormat : int {
    // One plane of pixels in memory order blue, green, red (24 bits per pixel) or blue, green,
    // red, unused (32 bits per pixel: one little-endian word 0xxxRRGGBB).
    ZKD_FORMAT_PACKED_RGB = 0,
    // Three planes of 8-bit samples, in the order blue, green, red, all with the line pitch.
    ZKD_FORMAT_RGB_PLANAR = 1,
    // One plane of grey levels: 8 bits per pixel in bytes, or 10, 12, 14 or 16 significant
    // bits in the low bits of native 16-bit words; the highest 8 of them are shown (values
    // beyond the bit depth show white).
    ZKD_FORMAT_MONO = 2,
    // One plane of pixel pairs Y0 U Y1 V (8 bits each, full-range BT.601); a line holds
    // (width + 1) / 2 pairs, so the line pitch is at least that many times 4 bytes.
    ZKD_FORMAT_YUV422_PACKED = 3,
    // Three planes Y, U, V of 8-bit samples. Y has the line pitch; U and V hold
    // (width + 1) / 2 samples a line at (line pitch + 1) / 2 bytes from line to line.
    ZKD_FORMAT_YUV422_PLANAR = 4,
    // One plane of pixels in memory order red, green, blue (24 bits per pixel), as GenICam
    // cameras send RGB8; shown through the conversion buffer.
    ZKD_FORMAT_PACKED_RGB_RED_FIRST = 5,
};

// Display modes.
enum zkDisplayMode : int {
    // The whole image is stretched (nearest neighbour) into the destination rectangle.
    ZKD_MODE_STRETCH = 0,
    // The image is drawn at its own size from the rectangle's top-left corner, clipped to
    // the rectangle.
    ZKD_MODE_UNSCALED = 1,
};

// Makes a display on `window`: a child that always covers the window's contents rectangle,
// lets mouse events through to the window, and paints nothing but the background until it
// is given an image and a rectangle. Starts in ZKD_MODE_STRETCH with an empty rectangle.
// Returns 0 when `window` is null. If the window is destroyed first, the display stays valid
// but draws nowhere.
zkDisplayHandle createDisplay(QWidget* window);

// Destroys the display `*display` names and sets `*display` to 0.
int destroyDisplay(zkDisplayHandle* display);

// Gives the display a one-plane image: bitsPerPixel 8, 10, 12, 14 or 16 is ZKD_FORMAT_MONO,
// 24 or 32 is ZKD_FORMAT_PACKED_RGB. No data, or a width or height of 0, is an empty image
// (the bits per pixel must still be one of these).
int setImage(zkDisplayHandle display, const void* data, int width, int height, int bitsPerPixel,
             int pitch);

// Gives the display an image of `displayFormat` whose planes start at planes[0...]. Formats
// of one plane read planes[0] only; bitsPerPixel matters only for ZKD_FORMAT_PACKED_RGB (24
// or 32), ZKD_FORMAT_PACKED_RGB_RED_FIRST (24) and ZKD_FORMAT_MONO (8, 10, 12, 14 or 16). A
// width or height of 0 is an empty image.
int setImagePlanes(zkDisplayHandle display, const void* const planes[], int planeCount,
                   int displayFormat, int width, int height, int bitsPerPixel, int linePitch);

// Sets the zkDisplayMode.
int setDisplayMode(zkDisplayHandle display, int mode);

// Sets the destination rectangle in the window's contents coordinates. It may reach outside
// the window (it is clipped) but no coordinate or size beyond +-2^20; an empty rectangle
// shows no image.
int setDisplayRectangle(zkDisplayHandle display, int x, int y, int width, int height);

// Schedules a repaint with the current image, mode, rectangle and brush. It never paints at
// once: several calls before the window is next painted give one paint. Repaints come at most
// about once per refresh interval of the window's screen (that of 60 Hz when the screen gives
// no plausible rate): a call within an interval of the last paint is painted when the
// interval is over. A call thus waits at most one interval, and the paint shows what the
// display holds when it comes, so the last image handed over is always painted.
int updateDisplay(zkDisplayHandle display);

// Sets the brush that fills the window outside the image. A brush that is not opaque (a
// hatch pattern, a translucent colour) is laid over the window's palette colour. Until a
// brush is set, the palette colour alone is used.
int setBackgroundBrush(zkDisplayHandle display, const QBrush& brush);

// The image the display shows: for 8-bit mono and packed RGB the caller's own memory with
// its pitch and bits per pixel; for the other formats the display's converted buffer (8 bits
// per pixel for mono, 32 for colour as in ZKD_FORMAT_PACKED_RGB), valid until the next
// setImage or setImagePlanes. With no image, *data is null and the numbers are 0.
int getImage(zkDisplayHandle display, const void** data, int* width, int* height, int* bitsPerPixel,
             int* pitch);
