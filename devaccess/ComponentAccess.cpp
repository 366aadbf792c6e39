/*
 * Implements the handle-holding base. The constructor checks only that a handle is well formed,
 * isValid checks that it names an existing component without throwing, and the getters read
 * strings and change counters from the library. Any result other than ZK_OK becomes an exception
 * that carries the handle. Strings come back through a copy callback whose malloc'd buffer is
 * freed here.
 */
#include "devaccess/ComponentAccess.h"

#include "devaccess/TolvexRevavazException.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace Tolvex::revavaz {

namespace {

// Copy callback of getStringParameter: the copy is released with free().
char* copyLibraryText(const char* text, std::size_t size) {
    // Returns null when malloc fails. The size is copied exactly as given, with no terminator
    // added.
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

} // namespace

ComponentAccess::ComponentAccess(zkHandle handle) : m_handle(handle) {
    const zkResult result = checkHandle(handle, ZK_CHECK_CONSTRUCTION);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::ComponentAccess::ComponentAccess", 787, result,
                           handle);
    }
}

bool ComponentAccess::isValid() const {
    return checkHandle(m_handle, ZK_CHECK_EXISTENCE) == ZK_OK;
}

std::string ComponentAccess::compGetStringParam(int kind, int argument, int index) const {
    char* raw = nullptr;
    const zkResult result =
        getStringParameter(m_handle, kind, &raw, copyLibraryText, argument, index);
    // The buffer is owned before the result is checked, so it is freed even when
    // throwFromErrorCode throws.
    const std::unique_ptr<char, FreeDeleter> text(raw);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::ComponentAccess::compGetStringParam", 777, result,
                           m_handle);
    }
    // A null buffer yields an empty string.
    return text ? std::string(text.get()) : std::string();
}

int ComponentAccess::changedCounter() const {
    int32_t counter = 0;
    const zkResult result = getChangedCounter(m_handle, &counter);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::ComponentAccess::changedCounter", 868, result,
                           m_handle);
    }
    return counter;
}

int ComponentAccess::changedCounterAttr() const {
    int32_t counter = 0;
    const zkResult result = getAttributeChangedCounter(m_handle, &counter);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::ComponentAccess::changedCounterAttr", 893, result,
                           m_handle);
    }
    return counter;
}

} // namespace Tolvex::revavaz
