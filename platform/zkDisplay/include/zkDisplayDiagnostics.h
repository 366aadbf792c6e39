// zkDisplay diagnostics: what a display has done, for tests, benchmarks and debug output.
// Not one of the display's operations; zkDisplay.h is all a caller needs to show images.
#pragma once

#include "zkDisplay.h"

// How many times the display has painted its window (scheduled repaints and grabs alike);
// ZKD_INVALID_HANDLE when there is no such display.
long long getPaintCount(zkDisplayHandle display);
