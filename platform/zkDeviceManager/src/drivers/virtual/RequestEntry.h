// The entries of a virtual device's "Requests" list: one per request slot.
#pragma once

#include "core/store/TreeBuilder.h"

namespace zkdm {

// Builds request entry `index` ("Entry <index>" with "Result", "State", "Info", "ChunkData"
// and "Image") unattached, for the caller to attach once it is complete. The segment must
// have room for requestEntrySize() components.
Handle buildRequestEntry(TreeBuilder& b, int index);

// The number of components one request entry takes.
std::size_t requestEntrySize();

} // namespace zkdm
