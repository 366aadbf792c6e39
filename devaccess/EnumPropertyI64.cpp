/*
 * Wraps a 64-bit integer property: construction accepts only that component type, and
 * getTranslationDict reads its dictionary with int64_t values through the shared helper.
 */
#include "devaccess/EnumPropertyI64.h"

#include "devaccess/TolvexRevavazException.h"

namespace Tolvex::revavaz {

EnumPropertyI64<__int64>::EnumPropertyI64(zkHandle handle) : Property(handle) {
    // Unlike EnumPropertyI, this wrapper refuses a 32-bit integer property.
    if (type() != ZK_CT_PROP_INT64) {
        throwFromErrorCode("Tolvex::revavaz::EnumPropertyI64<__int64>::EnumPropertyI64", 3848,
                           PH_INVALID_VALUE_TYPE, m_handle);
    }
}

TranslationDictionary<__int64> EnumPropertyI64<__int64>::getTranslationDict() const {
    TranslationDictionary<__int64> dictionary;
    const zkResult result = readTranslationDictionary<__int64, int64_t>(
        dictSize(),
        [this](char** texts, std::size_t size, int64_t* values, int32_t count) {
            return getInt64Dictionary(m_handle, texts, size, values, count);
        },
        dictionary);
    // A failing read throws, and the local dictionary is discarded, so no caller gets a partly
    // filled one.
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::EnumPropertyI64<__int64>::getTranslationDict", 3909,
                           result, m_handle);
    }
    return dictionary;
}

} // namespace Tolvex::revavaz
