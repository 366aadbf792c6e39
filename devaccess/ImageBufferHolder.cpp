/*
 * Makes and shares library image records. Each factory allocates one Record with a count of one,
 * copies raise that count, moves pass the pointer on, and release lowers it. At zero the buffer
 * goes back through the release call that matches ownsMemory, and the Record is deleted.
 */
#include "devaccess/ImageBufferHolder.h"

#include <utility>

namespace Tolvex::revavaz {

ImageBufferHolder ImageBufferHolder::createForRequest(zkResult* result) {
    auto* record = new Record;
    const zkResult made = createImageBuffer(&record->buffer, 1);
    if (made != ZK_OK) {
        // On failure the holder still keeps a Record but with a nullptr buffer, so release skips
        // the library call and only deletes the Record.
        record->buffer = nullptr;
    }
    if (result != nullptr) {
        *result = made;
    }
    return ImageBufferHolder(record);
}

ImageBufferHolder ImageBufferHolder::createWithMemory(int pixelFormat, int width, int height) {
    auto* record = new Record;
    record->ownsMemory = true;
    if (createImageBufferWithMemory(&record->buffer, pixelFormat, width, height) != ZK_OK) {
        record->buffer = nullptr;
    }
    return ImageBufferHolder(record);
}

ImageBufferHolder::ImageBufferHolder(const ImageBufferHolder& other) : m_record(other.m_record) {
    if (m_record != nullptr) {
        ++m_record->refCount;
    }
}

ImageBufferHolder::ImageBufferHolder(ImageBufferHolder&& other) noexcept
    : m_record(std::exchange(other.m_record, nullptr)) {
}

ImageBufferHolder& ImageBufferHolder::operator=(const ImageBufferHolder& other) {
    // The other record's count goes up before release, so self-assignment keeps the record alive.
    // Example: a count of 1 rises to 2, release brings it back to 1, and nothing is freed.
    if (other.m_record != nullptr) {
        ++other.m_record->refCount;
    }
    release();
    m_record = other.m_record;
    return *this;
}

ImageBufferHolder& ImageBufferHolder::operator=(ImageBufferHolder&& other) noexcept {
    if (this != &other) {
        release();
        m_record = std::exchange(other.m_record, nullptr);
    }
    return *this;
}

ImageBufferHolder::~ImageBufferHolder() {
    release();
}

void ImageBufferHolder::release() {
    // The decrement is atomic, so only the holder that brings the count to zero frees the record.
    if (m_record == nullptr || --m_record->refCount != 0) {
        return;
    }
    if (m_record->buffer != nullptr) {
        if (m_record->ownsMemory) {
            releaseImageBufferWithMemory(&m_record->buffer);
        } else {
            releaseImageBuffer(&m_record->buffer);
        }
    }
    delete m_record;
}

} // namespace Tolvex::revavaz
