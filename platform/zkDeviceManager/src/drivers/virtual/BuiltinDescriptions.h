// The device descriptions compiled into the library (descriptions/builtin/*.xml).
#pragma once

#include <span>
#include <string_view>

namespace zkdm {

struct BuiltinDescription {
    std::string_view name;
    std::string_view xml;
};

std::span<const BuiltinDescription> builtinDescriptions();

} // namespace zkdm
