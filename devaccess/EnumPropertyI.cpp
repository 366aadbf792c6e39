/*
 * Implements the 32-bit integer property template once and instantiates it for int and each
 * integer enumeration, so the header needs no definitions. Error origins are built per type from
 * className, which every instantiation specialises, giving texts such as
 * "Tolvex::revavaz::EnumPropertyI<int>::read".
 */
#include "devaccess/EnumPropertyI.h"

#include "devaccess/TolvexRevavazException.h"

namespace Tolvex::revavaz {

namespace {

// The class name as origin texts spell it, e.g. "EnumPropertyI<enum Tolvex::revavaz::TBoolean>".
template <typename ZKTYPE> const char* className();

// Joins the namespace, the class name and the operation with "::"; for TBoolean and "read" this
// gives "Tolvex::revavaz::EnumPropertyI<enum Tolvex::revavaz::TBoolean>::read".
template <typename ZKTYPE> std::string origin(const char* operation) {
    return std::string("Tolvex::revavaz::") + className<ZKTYPE>() + "::" + operation;
}

} // namespace

template <typename ZKTYPE>
EnumPropertyI<ZKTYPE>::EnumPropertyI(zkHandle handle) : Property(handle) {
    const int word = type();
    // Both 32-bit and 64-bit integer types pass; any other type throws with this property's
    // handle.
    if (word != ZK_CT_PROP_INT && word != ZK_CT_PROP_INT64) {
        throwFromErrorCode(origin<ZKTYPE>("EnumPropertyI"), 3018, PH_INVALID_VALUE_TYPE, m_handle);
    }
}

template <typename ZKTYPE> ZKTYPE EnumPropertyI<ZKTYPE>::read(int index) const {
    int32_t value = 0;
    // The library fills a 32-bit value, which is then cast to ZKTYPE; the static_assert keeps the
    // two the same size.
    const zkResult result = readInt(m_handle, &value, index);
    if (result != ZK_OK) {
        throwFromErrorCode(origin<ZKTYPE>("read"), 3141, result, m_handle);
    }
    return static_cast<ZKTYPE>(value);
}

template <typename ZKTYPE>
TranslationDictionary<ZKTYPE> EnumPropertyI<ZKTYPE>::getTranslationDict() const {
    TranslationDictionary<ZKTYPE> dictionary;
    // The helper is given the library's value type, int32_t, separately from the dictionary's
    // ZKTYPE.
    const zkResult result = readTranslationDictionary<ZKTYPE, int32_t>(
        dictSize(),
        [this](char** texts, std::size_t size, int32_t* values, int32_t count) {
            return getIntDictionary(m_handle, texts, size, values, count);
        },
        dictionary);
    if (result != ZK_OK) {
        throwFromErrorCode(origin<ZKTYPE>("getTranslationDict"), 3080, result, m_handle);
    }
    return dictionary;
}

namespace {
// int is specialised by hand because the macro's text would call it an enumeration.
template <> const char* className<int>() {
    return "EnumPropertyI<int>";
}
} // namespace
// Explicit instantiation puts the member definitions for this type into this file.
template class EnumPropertyI<int>;

// Each use specialises className with the stringised enumeration name and instantiates the class.
// An enumeration used with EnumPropertyI needs its line here, or its members are never defined.
#define ZK_ENUM_PROPERTY_INSTANTIATION(T)                                                          \
    namespace {                                                                                    \
    template <> const char* className<T>() {                                                       \
        return "EnumPropertyI<enum Tolvex::revavaz::" #T ">";                                      \
    }                                                                                              \
    }                                                                                              \
    template class EnumPropertyI<T>

ZK_ENUM_PROPERTY_INSTANTIATION(TAcquisitionStartStopBehaviour);
ZK_ENUM_PROPERTY_INSTANTIATION(TBayerMosaicParity);
ZK_ENUM_PROPERTY_INSTANTIATION(TBoolean);
ZK_ENUM_PROPERTY_INSTANTIATION(TCameraOutput);
ZK_ENUM_PROPERTY_INSTANTIATION(TDeviceAccessMode);
ZK_ENUM_PROPERTY_INSTANTIATION(TDeviceCapability);
ZK_ENUM_PROPERTY_INSTANTIATION(TDeviceClass);
ZK_ENUM_PROPERTY_INSTANTIATION(TDeviceInterfaceLayout);
ZK_ENUM_PROPERTY_INSTANTIATION(TDeviceLoadSettings);
ZK_ENUM_PROPERTY_INSTANTIATION(TDeviceState);
ZK_ENUM_PROPERTY_INSTANTIATION(THWUpdateResult);
ZK_ENUM_PROPERTY_INSTANTIATION(TImageBufferPixelFormat);
ZK_ENUM_PROPERTY_INSTANTIATION(TImageRequestControlMode);
ZK_ENUM_PROPERTY_INSTANTIATION(TRequestImageMemoryMode);
ZK_ENUM_PROPERTY_INSTANTIATION(TRequestResult);
ZK_ENUM_PROPERTY_INSTANTIATION(TRequestState);
ZK_ENUM_PROPERTY_INSTANTIATION(TUserDataReconnectBehaviour);

#undef ZK_ENUM_PROPERTY_INSTANTIATION

} // namespace Tolvex::revavaz
