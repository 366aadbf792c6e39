// Properties of 64-bit integers.
#pragma once

#include "devaccess/Property.h"
#include "devaccess/TranslationDictionary.h"

namespace Tolvex::revavaz {

template <typename ZKTYPE> class EnumPropertyI64;

template <> class EnumPropertyI64<__int64> : public Property {
public:
    using value_type = __int64;

    EnumPropertyI64() = default;
    // Accepts 64-bit integer properties only, else throws EInvalidValueType.
    explicit EnumPropertyI64(zkHandle handle);

    TranslationDictionary<__int64> getTranslationDict() const;
};

} // namespace Tolvex::revavaz
