#include "PixelFormats.h"

namespace zkdm::genicam {

std::optional<int32_t> libraryPixelFormat(ArvPixelFormat format) {
    switch (format) {
    case ARV_PIXEL_FORMAT_MONO_8:
        return ZK_PF_MONO8;
    // The unpacked formats: one little-endian 16-bit word per pixel.
    case ARV_PIXEL_FORMAT_MONO_10:
        return ZK_PF_MONO10;
    case ARV_PIXEL_FORMAT_MONO_12:
        return ZK_PF_MONO12;
    case ARV_PIXEL_FORMAT_MONO_16:
        return ZK_PF_MONO16;
    case ARV_PIXEL_FORMAT_RGB_8_PACKED:
        return ZK_PF_RGB888_PACKED;
    default:
        return std::nullopt;
    }
}

} // namespace zkdm::genicam
