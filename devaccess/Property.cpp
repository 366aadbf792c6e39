#include "devaccess/Property.h"

#include "devaccess/TolvexRevavazException.h"

#include <cstring>
#include <memory>

namespace Tolvex::revavaz {

namespace {

const char* textOrNone(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

// Length of the text in a buffer, which a failed library call may have left unterminated.
std::size_t textLength(const char* buffer, std::size_t capacity) {
    const void* end = std::memchr(buffer, '\0', capacity);
    return end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - buffer)
                          : capacity;
}

// Runs `read(buffer, size)` with an 8192-byte buffer, and again with a buffer of the size the
// library asks for while it answers PH_INPUT_BUFFER_TOO_SMALL. A library that asks for no more
// than it already had would never be satisfied, so that answer ends the loop as an error.
// Stores the text in `text` and returns the last result.
template <typename Read> zkResult readIntoGrowingBuffer(Read read, std::string& text) {
    std::size_t capacity = kInitialTextBufferSize;
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    buffer[0] = '\0';
    std::size_t size = capacity;
    zkResult result = read(buffer.get(), &size);
    while (result == PH_INPUT_BUFFER_TOO_SMALL && size > capacity) {
        capacity = size;
        buffer = std::make_unique_for_overwrite<char[]>(capacity);
        buffer[0] = '\0';
        result = read(buffer.get(), &size);
    }
    text.assign(buffer.get(), textLength(buffer.get(), capacity));
    return result;
}

} // namespace

Property::Property(zkHandle handle) : Component(handle) {
    if ((type() & ZK_CT_PROPERTY) == 0) {
        throwFromErrorCode("Tolvex::revavaz::Property::Property", 2243, PH_NOT_A_PROPERTY,
                           m_handle);
    }
}

int Property::valCount() const {
    int32_t count = 0;
    const zkResult result = getValueCount(m_handle, &count);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Property::valCount", 2532, result, m_handle);
    }
    return count;
}

bool Property::isConstDefined(int which) const {
    int32_t defined = 0;
    const zkResult result = isConstantDefined(m_handle, which, &defined);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Property::isConstDefined", 2321, result, m_handle);
    }
    return defined != 0;
}

int Property::dictSize() const {
    int32_t count = 0;
    const zkResult result = getDictionarySize(m_handle, &count);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Property::dictSize", 2299, result, m_handle);
    }
    return count;
}

std::string Property::readS(int index, const std::string& format) const {
    std::string text;
    const zkResult result = readIntoGrowingBuffer(
        [&](char* buffer, std::size_t* size) {
            return readString(m_handle, buffer, size, textOrNone(format), index);
        },
        text);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Property::readS", 2366, result, m_handle);
    }
    return text;
}

std::string Property::readSArray(const std::string& format, const std::string& delimiter, int first,
                                 int last, int mode) const {
    std::string text;
    const zkResult result = readIntoGrowingBuffer(
        [&](char* buffer, std::size_t* size) {
            return readStringArray(m_handle, buffer, size, textOrNone(format),
                                   textOrNone(delimiter), first, last, mode);
        },
        text);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Property::readSArray", 2433, result, m_handle);
    }
    return text;
}

void Property::writeS(const std::string& value, int index) const {
    const zkResult result = writeString(m_handle, value.c_str(), index);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Property::writeS", 2593, result, m_handle, value);
    }
}

} // namespace Tolvex::revavaz
