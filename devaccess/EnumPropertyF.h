// Properties of double-precision floating-point values.
#pragma once

#include "devaccess/Property.h"
#include "devaccess/TranslationDictionary.h"

namespace Tolvex::revavaz {

template <typename ZKTYPE> class EnumPropertyF;

template <> class EnumPropertyF<double> : public Property {
public:
    using value_type = double;

    EnumPropertyF() = default;
    // Accepts floating-point properties only, else throws EInvalidValueType.
    explicit EnumPropertyF(zkHandle handle);

    // The value at `index`; ZK_VAL_MAX, ZK_VAL_MIN and ZK_VAL_STEP read the constants.
    double read(int index = 0) const;
    TranslationDictionary<double> getTranslationDict() const;
};

} // namespace Tolvex::revavaz
