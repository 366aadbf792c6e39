// The ImageBuffer records the library hands out. Every record is registered, so that a
// pointer the library did not make, or one already released, is refused instead of being
// written through or freed twice.
#pragma once

#include "zkDeviceManager.h"

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace zkdm {

class ImageBufferRegistry {
public:
    static ImageBufferRegistry& instance();

    // A record without image memory, with room for at least three channel descriptors
    // (every pixel format's), whatever `channelCount` asks for.
    zkResult create(ImageBuffer** slot, std::int32_t channelCount);
    // A record that owns memory for one image of the format and size.
    zkResult createWithMemory(ImageBuffer** slot, std::int32_t pixelFormat, std::int32_t width,
                              std::int32_t height);
    // Each kind of record is released by its own operation; *slot becomes NULL.
    zkResult release(ImageBuffer** slot);
    zkResult releaseWithMemory(ImageBuffer** slot);

    // Lets `describe` fill a record made by create(); the record cannot be released meanwhile.
    // `describe` hands over a share of the memory it points the record into: the record keeps
    // it allocated until it is filled again or released, even when its device closes first.
    using Describe = std::function<zkResult(ImageBuffer&, std::shared_ptr<const void>&)>;
    zkResult fill(ImageBuffer* buffer, const Describe& describe);

private:
    struct Record;
    zkResult release(ImageBuffer** slot, bool withMemory);

    std::mutex mutex_;
    std::unordered_map<ImageBuffer*, std::unique_ptr<Record>> records_;
};

} // namespace zkdm
