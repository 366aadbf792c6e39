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
#pragma once

#include <cstdint>

namespace zkdm {

using Handle = std::int32_t;

constexpr int kSegmentShift = 16;
constexpr std::uint32_t kIndexMask = 0xFFFF;
constexpr std::uint32_t kEndIndex = 0xFFFF;
constexpr std::uint32_t kMaxComponentsPerSegment = kEndIndex;
constexpr std::uint32_t kMaxSegments = 0x8000;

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

} // namespace zkdm
