#pragma once

#include "SourceFrame.h"

namespace zkdisplay {

// Whether a window can draw frames of `layout` straight from their memory.
bool drawsDirectly(PixelLayout layout);

// Whether frames of `layout` convert into 8-bit grey (else into 0xffRRGGBB words).
bool convertsToGrey(PixelLayout layout);

// Converts `frame`, of a layout that is not drawn directly, into `target`: frame.width x
// frame.height pixels, `targetPitch` bytes from line to line, 8-bit grey or 0xffRRGGBB words
// as convertsToGrey says. 16-bit grey keeps the highest 8 of its significant bits; YUV is
// full-range BT.601.
void convertFrame(const SourceFrame& frame, uchar* target, qsizetype targetPitch);

} // namespace zkdisplay
