/*
 * Hands out ImageBuffer records and keeps each one in a map keyed by the buffer's own address, so
 * every later call can check that a pointer came from here and is still live. Each record is
 * heap-allocated and owned by the map, which keeps the buffer and its channel array at fixed
 * addresses while the map rehashes. create and createWithMemory make the two kinds of record, and
 * each release variant frees only its own kind. fill lets a describe callback point a plain record
 * at driver memory while the mutex is held.
 */
#include "ImageBufferRegistry.h"

#include "core/acquisition/FrameLayout.h"
#include "core/acquisition/FrameMemory.h"

#include <algorithm>
#include <vector>

namespace zkdm {
namespace {
constexpr std::int32_t kMinChannels = 3;
constexpr std::int32_t kMaxChannels = 64;
} // namespace

struct ImageBufferRegistry::Record {
    ImageBuffer buffer{};
    std::vector<ChannelData> channels;
    FrameMemory memory;
    std::shared_ptr<const void> requestMemory; // where a filled record's data points
    bool withMemory = false;
};

ImageBufferRegistry& ImageBufferRegistry::instance() {
    // Never destroyed: records may be released by other libraries during process exit.
    static ImageBufferRegistry* registry = new ImageBufferRegistry();
    return *registry;
}

zkResult ImageBufferRegistry::create(ImageBuffer** slot, std::int32_t channelCount) {
    if (slot == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    if (channelCount < 0 || channelCount > kMaxChannels) {
        return DEV_INVALID_PARAMETER;
    }
    auto record = std::make_unique<Record>();
    // A channelCount of 0 or 2 still yields 3 descriptors, while 10 yields 10.
    record->channels.resize(static_cast<std::size_t>(std::max(channelCount, kMinChannels)));
    record->buffer.channels = record->channels.data();
    ImageBuffer* buffer = &record->buffer;
    std::lock_guard lock(mutex_);
    records_.emplace(buffer, std::move(record));
    *slot = buffer;
    return ZK_OK;
}

zkResult ImageBufferRegistry::createWithMemory(ImageBuffer** slot, std::int32_t pixelFormat,
                                               std::int32_t width, std::int32_t height) {
    if (slot == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    const auto layout = frameLayoutFor(pixelFormat, width, height);
    if (!layout) {
        return DEV_INVALID_PARAMETER;
    }
    auto record = std::make_unique<Record>();
    record->withMemory = true;
    record->channels.resize(kMinChannels);
    record->buffer.channels = record->channels.data();
    // The buffer is described into the record's own memory, sized from the layout. A format or
    // size without a layout was refused above.
    record->memory.reserve(layout->size);
    describeFrame(*layout, record->memory.data(), record->buffer);
    ImageBuffer* buffer = &record->buffer;
    std::lock_guard lock(mutex_);
    records_.emplace(buffer, std::move(record));
    *slot = buffer;
    return ZK_OK;
}

zkResult ImageBufferRegistry::release(ImageBuffer** slot) {
    return release(slot, false);
}

zkResult ImageBufferRegistry::releaseWithMemory(ImageBuffer** slot) {
    return release(slot, true);
}

zkResult ImageBufferRegistry::release(ImageBuffer** slot, bool withMemory) {
    if (slot == nullptr || *slot == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    // The record is moved out and destroyed only after the block ends, so its memory is freed
    // outside the mutex.
    std::unique_ptr<Record> released;
    {
        std::lock_guard lock(mutex_);
        const auto it = records_.find(*slot);
        if (it == records_.end() || it->second->withMemory != withMemory) {
            return DEV_IMAGE_BUFFER_INVALID;
        }
        released = std::move(it->second);
        records_.erase(it);
    }
    *slot = nullptr;
    return ZK_OK;
}

zkResult ImageBufferRegistry::fill(ImageBuffer* buffer, const Describe& describe) {
    if (buffer == nullptr) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    std::lock_guard lock(mutex_);
    const auto it = records_.find(buffer);
    if (it == records_.end() || it->second->withMemory) {
        return DEV_IMAGE_BUFFER_INVALID;
    }
    std::shared_ptr<const void> memory;
    // describe runs with the mutex held, so the record cannot be released meanwhile. A failed
    // describe keeps the memory the record held before.
    const zkResult result = describe(*buffer, memory);
    if (result == ZK_OK) {
        it->second->requestMemory = std::move(memory);
    }
    return result;
}

} // namespace zkdm
