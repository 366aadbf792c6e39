// A shared reference to one image record of the library. A request and the window showing
// its image hold it together; the record goes back to the library, with the release call
// that matches how it was made, when the last reference goes.
#pragma once

#include "devaccess/DeviceManagerLibrary.h"

#include <atomic>

namespace Tolvex::revavaz {

class ImageBufferHolder {
public:
    // Refers to nothing.
    ImageBufferHolder() = default;
    // A record without image memory of its own (createImageBuffer); getRequestImageBuffer
    // points it at a request's memory. The holder has no record (buffer() is nullptr) when
    // the library cannot make one; what the library answered goes to *result when given.
    static ImageBufferHolder createForRequest(zkResult* result = nullptr);
    // A record that owns image memory of the given zkPixelFormat and size; without record
    // when the library cannot make one.
    static ImageBufferHolder createWithMemory(int pixelFormat, int width, int height);

    ImageBufferHolder(const ImageBufferHolder& other);
    ImageBufferHolder(ImageBufferHolder&& other) noexcept;
    ImageBufferHolder& operator=(const ImageBufferHolder& other);
    ImageBufferHolder& operator=(ImageBufferHolder&& other) noexcept;
    ~ImageBufferHolder();

    bool isNull() const { return m_record == nullptr; }
    // The image record, or nullptr.
    ImageBuffer* buffer() const { return m_record ? m_record->buffer : nullptr; }
    // Where the library keeps the record (getRequestImageBuffer); nullptr when null.
    ImageBuffer** slot() const { return m_record ? &m_record->buffer : nullptr; }
    bool ownsMemory() const { return m_record != nullptr && m_record->ownsMemory; }
    // Number of holders sharing the record; 0 when null.
    int refCount() const { return m_record ? m_record->refCount.load() : 0; }

private:
    // A request's holder may be released by the acquisition worker while the window
    // releases its own copy, hence the atomic count.
    struct Record {
        std::atomic<int> refCount{1};
        bool ownsMemory = false;
        ImageBuffer* buffer = nullptr;
    };
    explicit ImageBufferHolder(Record* record) : m_record(record) {}
    void release();

    Record* m_record = nullptr;
};

} // namespace Tolvex::revavaz
