// A method of a device.
#pragma once

#include "devaccess/Component.h"

namespace Tolvex::revavaz {

class Method : public Component {
public:
    Method() = default;
    // Throws ENotAMethod when the component is no method.
    explicit Method(zkHandle handle);

    // Calls the method with its parameters as text, separated by any of `delimiters`, and
    // returns the method's own result.
    int call(const std::string& parameters, const std::string& delimiters = " ") const;
    // Return type, then parameter types ('v' = no return value).
    std::string parameterSignature() const { return compGetStringParam(ZK_SP_METHOD_SIGNATURE); }
};

} // namespace Tolvex::revavaz
