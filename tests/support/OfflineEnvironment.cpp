// Linked into every test, benchmark and fuzz program (see the top-level CMakeLists.txt): the
// program starts with the environment that keeps the device-manager library off the network,
// whatever the environment it was started from, before main and before any library starts.
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

const bool kOffline = [] {
    for (const std::string_view assignment : {ZKQ_OFFLINE_ENVIRONMENT}) {
        const std::size_t equals = assignment.find('=');
        const std::string name(assignment.substr(0, equals));
        const std::string value(assignment.substr(equals + 1));
        setenv(name.c_str(), value.c_str(), 1);
    }
    return true;
}();

} // namespace
