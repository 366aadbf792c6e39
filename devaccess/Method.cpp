/*
 * Wraps a device method. The constructor rejects components whose type lacks ZK_CT_METHOD. call
 * passes the text parameters to callMethod, throws on any library failure and otherwise returns
 * the method's own result.
 */
#include "devaccess/Method.h"

#include "devaccess/TolvexRevavazException.h"

namespace Tolvex::revavaz {

Method::Method(zkHandle handle) : Component(handle) {
    if ((type() & ZK_CT_METHOD) == 0) {
        throwFromErrorCode("Tolvex::revavaz::Method::Method", 1998, PH_NOT_A_METHOD, m_handle);
    }
}

int Method::call(const std::string& parameters, const std::string& delimiters) const {
    int32_t methodResult = 0;
    const zkResult result =
        callMethod(m_handle, parameters.c_str(), delimiters.c_str(), &methodResult);
    if (result != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Method::call", 2052, result, m_handle);
    }
    return methodResult;
}

} // namespace Tolvex::revavaz
