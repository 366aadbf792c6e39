// Builds the component trees of device descriptions in one segment of the store.
#pragma once

#include "Description.h"
#include "core/store/ComponentStore.h"

#include <functional>

namespace zkdm {

// Answers the action of a described method, given its description and its handle.
using DescribedActions = std::function<MethodAction(const ComponentDescription&, Handle method)>;

// Creates `description` (and everything below it) under `parent` in `segment`; -1 when the
// segment cannot hold it. Methods get their actions from `actionFor`.
Handle buildDescribed(ComponentStore& store, std::uint32_t segment, Handle parent,
                      const ComponentDescription& description, const DescribedActions& actionFor);

} // namespace zkdm
