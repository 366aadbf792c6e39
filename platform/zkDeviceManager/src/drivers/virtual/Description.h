// Device descriptions: the XML files that define a virtual device's tree (see
// descriptions/FORMAT.md), read and checked completely before anything is built.
#pragma once

#include "core/store/PropertyData.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zkdm {

// What one device may hold over all its properties: a description once `count` and `repeat`
// are applied, and a device whose values grow through writes. A hostile file of a few
// kilobytes must not take gigabytes.
constexpr std::size_t kMaxDeviceValues = std::size_t{1} << 20;
constexpr std::size_t kMaxDeviceTextBytes = std::size_t{16} << 20;

enum class RuleAttribute { Min, Max, Step, Value, Writable, Visible };

struct RuleDescription {
    std::string target;
    std::vector<std::pair<RuleAttribute, std::string>> expressions;
    int line = 0;
};

struct ComponentDescription {
    enum class Kind { List, Property, Method };

    Kind kind = Kind::List;
    std::string name;
    std::string documentation;
    std::string content;
    std::int32_t flags = 0;
    int line = 0;
    // Properties: values (the defaults), limits, dictionary and format.
    std::shared_ptr<const PropertyData> property;
    // Methods.
    std::string signature;
    std::string action;
    std::vector<std::string> targets;
    std::int32_t code = 0;
    // Lists.
    std::vector<ComponentDescription> children;
    std::vector<RuleDescription> rules;
};

struct DeviceDescription {
    std::string source;
    std::string serial;
    std::string product;
    std::string family;
    std::string deviceVersion = "1.0";
    std::int32_t deviceClass = 1;
    std::int32_t deviceId = 0;
    std::int32_t firmwareVersion = 1;
    std::int32_t state = 1;
    std::int32_t requestCount = 8;
    std::int32_t maxRequestCount = 128;
    std::vector<std::string> omittedEntryMembers;
    ComponentDescription entryExtras;
    ComponentDescription driver;
};

// Reads one description; on failure returns nullptr and sets `error` to
// "<source>:<line>: <problem>".
std::unique_ptr<DeviceDescription> parseDescription(std::string_view xml, const std::string& source,
                                                    std::string& error);

// The path resolution rules and methods use: '/'-separated names relative to a list,
// ".." for the list above. `ancestors` runs from the outermost list to the list that
// holds the path. Returns nullptr when the path leads nowhere.
const ComponentDescription*
resolveDescriptionPath(std::vector<const ComponentDescription*> ancestors, std::string_view path);

} // namespace zkdm
