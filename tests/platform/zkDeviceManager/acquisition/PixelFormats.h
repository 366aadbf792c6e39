// Every pixel format a frame can be produced in.
#pragma once

#include "zkDeviceManager.h"

#include <array>
#include <cstdint>

inline constexpr std::array<int32_t, 9> kPixelFormats = {
    ZK_PF_MONO8,  ZK_PF_MONO16, ZK_PF_RGBX888_PACKED, ZK_PF_YUV422_PACKED, ZK_PF_RGB888_PLANAR,
    ZK_PF_MONO10, ZK_PF_MONO12, ZK_PF_MONO14,         ZK_PF_YUV422_PLANAR};
