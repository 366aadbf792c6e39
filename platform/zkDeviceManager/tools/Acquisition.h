// zkdmctl's snap and live: frames taken one by one, or requests kept queued for a while.
#pragma once

#include "Library.h"

#include <optional>
#include <span>
#include <string>

namespace zkdmctl {

struct LiveOptions {
    double seconds = 0;
    std::optional<double> unplugAt;
    std::optional<double> replugAt;
};

// The options of live from the words after the serial: "<seconds> [--unplug-at <s>]
// [--replug-at <s>]". Throws a UsageError naming the bad word.
LiveOptions liveOptions(std::span<const std::string> words);

// Takes `frames` frames one by one and prints a line describing each.
void snap(zkHandle driver, int32_t frames);

// Keeps every request queued for the given time and prints the frame rate once a second,
// 0 while the device is not present; pulls the device out and plugs it in again at the
// given times.
void live(const Device& device, const LiveOptions& options);

} // namespace zkdmctl
