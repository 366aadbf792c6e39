#include "FrameMemory.h"

#include <cstring>
#include <new>

namespace zkdm {
namespace {
// Cache-line aligned, so rows and planes start where vector stores are fastest.
constexpr std::align_val_t kAlignment{64};
} // namespace

void FrameMemory::AlignedDelete::operator()(std::byte* p) const {
    ::operator delete[](p, kAlignment);
}

void FrameMemory::reserve(std::size_t size) {
    if (size <= capacity_) {
        return;
    }
    memory_.reset(static_cast<std::byte*>(::operator new[](size, kAlignment)));
    std::memset(memory_.get(), 0, size);
    capacity_ = size;
}

} // namespace zkdm
