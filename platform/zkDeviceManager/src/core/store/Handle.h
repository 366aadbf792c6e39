// Handle encoding of the component store.
//
// A handle is (segment << 16) | index: the upper half names a segment (segment 0 holds the
// library's own lists: the root list, the device list and the "voZeviri" options; every
// device has one segment of its own for its entry and its driver tree), the lower half a
// component inside the segment. Consequences callers rely on:
//   * handle 0 (segment 0, index 0) is the root of all lists, -1 is never a handle;
//   * index 0xFFFF is never used for a component: "the entry after the last one" of a list
//     in segment s is (s << 16) | 0xFFFF, which is well-formed but never exists;
//   * the low 16 bits of an image request control list's handle identify that list within
//     its device's segment, so requestImage(driver, handle & 0xFFFF) finds it again, and
//     id 0 (the device entry's index, never a request control) stands for "Base".
//
// A driver handle names one opening of a device rather than a component: bit 30 set, the
// device's segment in bits 16..29 and the number of the opening in the lower half. Component
// handles never have bit 30 set (there are fewer than 0x4000 segments), so the store finds no
// component under a driver handle; the library takes the driver handle of a device's current
// opening for the root list of its driver tree and refuses those of earlier openings. The
// numbers of openings come round again after 65536 openings.
#pragma once

#include <cstdint>

namespace zkdm {

using Handle = std::int32_t;

constexpr int kSegmentShift = 16;
constexpr std::uint32_t kIndexMask = 0xFFFF;
constexpr std::uint32_t kEndIndex = 0xFFFF;
constexpr std::uint32_t kMaxComponentsPerSegment = kEndIndex;
constexpr std::uint32_t kMaxSegments = 0x4000;
constexpr std::uint32_t kOpeningBit = 0x40000000;
static_assert(kOpeningBit == kMaxSegments << kSegmentShift, "driver handles lie above segments");

constexpr Handle makeHandle(std::uint32_t segment, std::uint32_t index) {
    return static_cast<Handle>((segment << kSegmentShift) | (index & kIndexMask));
}
constexpr std::uint32_t segmentOf(Handle h) {
    return static_cast<std::uint32_t>(h) >> kSegmentShift;
}
constexpr std::uint32_t indexOf(Handle h) {
    return static_cast<std::uint32_t>(h) & kIndexMask;
}
constexpr Handle endOfList(std::uint32_t segment) {
    return makeHandle(segment, kEndIndex);
}

constexpr Handle makeDriverHandle(std::uint32_t segment, std::uint32_t opening) {
    return static_cast<Handle>(kOpeningBit |
                               static_cast<std::uint32_t>(makeHandle(segment, opening)));
}
constexpr bool isDriverHandle(Handle h) {
    return h >= 0 && (static_cast<std::uint32_t>(h) & kOpeningBit) != 0;
}
// The segment of a component handle, or of the device a driver handle names.
constexpr std::uint32_t deviceSegmentOf(Handle h) {
    return segmentOf(h) & (kMaxSegments - 1);
}

} // namespace zkdm
