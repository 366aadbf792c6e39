/*
 * Wraps a floating-point property. The constructor rejects any other component type, read fetches
 * one double through the library, and getTranslationDict fills a double-keyed dictionary through
 * the shared reading helper.
 */
#include "devaccess/EnumPropertyF.h"

#include "devaccess/TolvexRevavazException.h"

namespace Tolvex::revavaz {

EnumPropertyF<double>::EnumPropertyF(zkHandle handle) : Property(handle) {
    // The type must match exactly, so integer properties are refused here, unlike EnumPropertyI,
    // which takes two types.
    if (type() != ZK_CT_PROP_FLOAT) {
        throwFromErrorCode("Tolvex::revavaz::EnumPropertyF<double>::EnumPropertyF", 2678,
                           PH_INVALID_VALUE_TYPE, m_handle);
    }
}

double EnumPropertyF<double>::read(int index) const {
    double value = 0.0;
    const zkResult result = readDouble(m_handle, &value, index);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::EnumPropertyF<double>::read", 2802, result, m_handle);
    }
    return value;
}

TranslationDictionary<double> EnumPropertyF<double>::getTranslationDict() const {
    TranslationDictionary<double> dictionary;
    // The lambda captures this property's handle, so the helper only supplies text buffers, their
    // size, the value array and the count.
    const zkResult result = readTranslationDictionary<double, double>(
        dictSize(),
        [this](char** texts, std::size_t size, double* values, int32_t count) {
            return getDoubleDictionary(m_handle, texts, size, values, count);
        },
        dictionary);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::EnumPropertyF<double>::getTranslationDict", 2741,
                           result, m_handle);
    }
    return dictionary;
}

} // namespace Tolvex::revavaz
