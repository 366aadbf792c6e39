/*
 * Owns a device's grid state and releases its open-state parts in a fixed order.
 */
#include "propmodel/CDeviceEntry.h"

#include "acquisition/CAcquisitionWorker.h"
#include "devaccess/FunctionInterface.h"
#include "devaccess/Statistics.h"

CDeviceEntry::CDeviceEntry(std::unique_ptr<CPropTreeNode> node) : deviceNode(std::move(node)) {
}

CDeviceEntry::~CDeviceEntry() {
    ReleaseOpenState();
    deviceNode.reset();
}

void CDeviceEntry::ReleaseOpenState() {
    if (acquisitionWorker) {
        // Stop runs before the worker, and everything released after it, is deleted.
        acquisitionWorker->Stop();
        acquisitionWorker.reset();
    }
    while (!categoryNodes.empty()) {
        categoryNodes.pop_back();
    }
    functionInterface.reset();
    statistics.reset();
    // Clearing the flag leaves the entry as freshly constructed, apart from its Device branch.
    liveWasRunning = false;
}
