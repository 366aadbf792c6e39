#pragma once

#include "propmodel/CPropTreeNode.h"

#include <memory>
#include <vector>

class CAcquisitionWorker;

namespace Tolvex::revavaz {
class FunctionInterface;
class Statistics;
} // namespace Tolvex::revavaz

// The grid's record of one device: its "Device" branch, and while it is open its category
// branches, request machinery, statistics and acquisition worker.
struct CDeviceEntry {
    explicit CDeviceEntry(std::unique_ptr<CPropTreeNode> deviceNode);
    ~CDeviceEntry();
    CDeviceEntry(const CDeviceEntry&) = delete;
    CDeviceEntry& operator=(const CDeviceEntry&) = delete;

    // Stops and deletes the worker, then deletes the category branches (last first), the
    // function interface and the statistics. The "Device" branch stays.
    void ReleaseOpenState();

    std::unique_ptr<CPropTreeNode> deviceNode;
    std::vector<std::unique_ptr<CPropTreeNode>> categoryNodes;
    std::unique_ptr<Tolvex::revavaz::FunctionInterface> functionInterface;
    std::unique_ptr<Tolvex::revavaz::Statistics> statistics;
    std::unique_ptr<CAcquisitionWorker> acquisitionWorker;
    bool liveWasRunning = false;
};
