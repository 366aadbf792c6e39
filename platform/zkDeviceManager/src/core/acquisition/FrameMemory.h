#pragma once

#include <cstddef>
#include <memory>

namespace zkdm {

// The image memory of one request: allocated when a frame first needs more than it holds and
// reused for every later frame, so producing a frame never allocates or faults in pages.
class FrameMemory {
public:
    FrameMemory() = default;

    // Makes room for `size` bytes; keeps the memory when it is already large enough. New
    // memory is zero-filled at once so its pages are mapped before the first frame.
    void reserve(std::size_t size);

    std::byte* data() { return memory_.get(); }
    std::size_t capacity() const { return capacity_; }

private:
    struct AlignedDelete {
        void operator()(std::byte* p) const;
    };
    std::unique_ptr<std::byte[], AlignedDelete> memory_;
    std::size_t capacity_ = 0;
};

} // namespace zkdm
