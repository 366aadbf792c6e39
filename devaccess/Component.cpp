/*
 * Reads a component's type word, flag word and default state through the library, and restores its
 * default. Each call passes the held handle, and any result other than ZK_OK becomes an exception
 * through throwFromErrorCode, carrying the method's name, a number and the handle.
 */
#include "devaccess/Component.h"

#include "devaccess/TolvexRevavazException.h"

namespace Tolvex::revavaz {

int Component::type() const {
    int32_t word = 0;
    const zkResult result = getType(m_handle, &word);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Component::type", 1147, result, m_handle);
    }
    return word;
}

int Component::flags() const {
    int32_t word = 0;
    const zkResult result = getFlags(m_handle, &word);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Component::flags", 1004, result, m_handle);
    }
    return word;
}

bool Component::isDefault() const {
    int32_t flag = 0;
    const zkResult result = ::isDefault(m_handle, &flag);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Component::isDefault", 1045, result, m_handle);
    }
    // Any nonzero flag counts as default.
    return flag != 0;
}

const Component& Component::restoreDefault() const {
    const zkResult result = ::restoreDefault(m_handle);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Component::restoreDefault", 1133, result, m_handle);
    }
    // Returns the component itself so further calls can be chained on it.
    return *this;
}

} // namespace Tolvex::revavaz
