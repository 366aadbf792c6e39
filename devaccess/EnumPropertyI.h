// Properties of 32-bit integers, read as int or as one of the integer enumerations.
#pragma once

#include "devaccess/Enumerations.h"
#include "devaccess/Property.h"
#include "devaccess/TranslationDictionary.h"

namespace Tolvex::revavaz {

// Instantiated for int and for every enumeration of Enumerations.h; they differ only in the
// value type they return.
template <typename ZKTYPE> class EnumPropertyI : public Property {
    static_assert(sizeof(ZKTYPE) == sizeof(std::int32_t), "32-bit integer values only");

public:
    using value_type = ZKTYPE;

    EnumPropertyI() = default;
    // Accepts 32-bit and 64-bit integer properties, else throws EInvalidValueType.
    explicit EnumPropertyI(zkHandle handle);

    // The value at `index`; ZK_VAL_MAX, ZK_VAL_MIN and ZK_VAL_STEP read the constants.
    ZKTYPE read(int index = 0) const;
    TranslationDictionary<ZKTYPE> getTranslationDict() const;
};

} // namespace Tolvex::revavaz
