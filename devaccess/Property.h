// A property of any kind: value count, constants, dictionary size and values as text.
#pragma once

#include "devaccess/Component.h"

namespace Tolvex::revavaz {

class Property : public Component {
public:
    Property() = default;
    // Throws ENotAProperty when the component is no property.
    explicit Property(zkHandle handle);

    int valCount() const;
    // which: ZK_VAL_MAX, ZK_VAL_MIN or ZK_VAL_STEP.
    bool isConstDefined(int which) const;
    int dictSize() const;
    bool hasDictionary() const { return dictSize() != 0; }

    // The value at `index` (or a constant at a negative index) as text; an empty format
    // leaves formatting to the library.
    std::string readS(int index = 0, const std::string& format = {}) const;
    // Values first..last as one text, separated by `delimiter`.
    std::string readSArray(const std::string& format, const std::string& delimiter, int first,
                           int last, int mode) const;
    // On failure the exception quotes `value`.
    void writeS(const std::string& value, int index = 0) const;
    std::string displayFormat() const { return compGetStringParam(ZK_SP_FORMAT); }
};

} // namespace Tolvex::revavaz
