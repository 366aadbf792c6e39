/*
 * Reads the wanted Aravis interface ids from the environment, or from the default list when the
 * variable is unset. It then walks every interface Aravis reports, enabling each wanted one and
 * disabling the rest, and returns the enabled ids.
 */
#include "InterfaceSelection.h"

#include "Aravis.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace zkdm::genicam {

std::vector<std::string> requestedInterfaces() {
    const char* value = std::getenv("ZKDM_GENICAM_INTERFACES");
    // A variable that is set but empty yields no ids, so every interface is disabled.
    std::string_view list(value != nullptr ? value : kDefaultInterfaces);
    std::vector<std::string> ids;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        // Empty pieces, as in "Fake,,USB3Vision" or a trailing comma, are dropped; repeated ids
        // are kept.
        if (const std::string_view id = list.substr(0, comma); !id.empty()) {
            ids.emplace_back(id);
        }
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return ids;
}

std::string applyInterfaceSelection() {
    const std::vector<std::string> wanted = requestedInterfaces();
    std::string enabled;
    for (unsigned i = 0; i < arv_get_n_interfaces(); ++i) {
        const std::string id = arv_get_interface_id(i);
        if (std::find(wanted.begin(), wanted.end(), id) == wanted.end()) {
            arv_disable_interface(id.c_str());
            continue;
        }
        arv_enable_interface(id.c_str());
        // Ids are joined in Aravis's order, not the requested order.
        enabled += (enabled.empty() ? "" : ",") + id;
    }
    return enabled;
}

} // namespace zkdm::genicam
