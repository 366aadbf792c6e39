/*
 * Builds and drives the main window's property grid over the library's component tree. The
 * constructor makes either one full-tree branch or, when its list is found, an Options branch,
 * then a record with a Device branch for each listed device. OpenDevice fills a device's record
 * with category branches, call interface, worker and statistics. SelectDevice moves the rows to
 * the chosen record's branches and stores the counters that Refresh later compares, repopulating
 * only branches whose list counter moved. m_currentDevice and m_currentEntry name the shown device
 * for Refresh, the getters and the next SelectDevice; a device selected before OpenDevice shows
 * its Device branch but has no categories or worker.
 */
#include "propmodel/COptionTreeDeviceManager.h"

#include "acquisition/CAcquisitionWorker.h"
#include "devaccess/ComponentLocator.h"
#include "devaccess/FunctionInterface.h"
#include "devaccess/Statistics.h"

using namespace Tolvex::revavaz;

namespace {

constexpr const char* kFullTreeCaption = "Full Tree";
constexpr const char* kDeviceCaption = "Device";
constexpr const char* kOptionsCaption = "Options";
// Name of the list searched below the root for the Options branch; when it is not found no Options
// branch is made.
constexpr const char* kOptionsListName = "voZeviri";

} // namespace

const std::vector<COptionTreeDeviceManager::CategoryEntry>&
COptionTreeDeviceManager::CategoryTable() {
    // Built once on the first call. The constructor copies it into m_categories, so each manager
    // keeps its own lastChangedCounter per category while the table's counters stay 0.
    static const std::vector<CategoryEntry> table = {
        {"Base", "Image Settings [Base]"},
        {"CameraDescriptions", "Camera Descriptions"},
        {"IOSubSystem", "Digital I/O"},
        {"ImageMemoryManager", "Image Memory Manager"},
        {"Info", "Info"},
        {"Requests", "Requests"},
        {"Statistics", "Statistics"},
        {"System", "System Settings"},
        {"DeviceSpecificData", "Device Specific Data"},
    };
    return table;
}

COptionTreeDeviceManager::COptionTreeDeviceManager(bool debugInfo, bool fullTree,
                                                   PromptService& prompts)
    : m_debugInfo(debugInfo), m_fullTree(fullTree), m_prompts(prompts) {
    // Both views get their Device branches through AddDeviceEntries below; only the category view
    // can have an Options branch.
    if (m_fullTree) {
        MakeFullTreeNode();
    } else {
        const zkHandle options =
            ComponentLocator(ZK_ROOT_LIST).findComponent(kOptionsListName, ZK_SEARCH_BELOW);
        if (options != ZK_INVALID_HANDLE) {
            m_optionsNode = std::make_unique<CPropTreeNode>(options, nullptr, kOptionsCaption,
                                                            *this, m_debugInfo);
        }
    }
    AddDeviceEntries();
    m_categories = CategoryTable();
}

COptionTreeDeviceManager::~COptionTreeDeviceManager() {
    // Workers stop and branches go while the grid and the library are still there.
    m_devices.clear();
    m_fullTreeNode.reset();
    m_optionsNode.reset();
}

CPropTreeNode* COptionTreeDeviceManager::MakeFullTreeNode() {
    m_fullTreeNode = std::make_unique<CPropTreeNode>(ZK_ROOT_LIST, nullptr, kFullTreeCaption, *this,
                                                     m_debugInfo);
    return m_fullTreeNode.get();
}

void COptionTreeDeviceManager::AddDeviceEntries() {
    // Records are added here but never removed, so an equal count skips the scan. Otherwise each
    // listed device without a record gets one, keyed by its Device pointer, with its own Device
    // branch made from the device handle.
    m_deviceManager.updateDeviceList();
    const unsigned int count = m_deviceManager.deviceCount();
    if (count == m_devices.size()) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        Device* device = m_deviceManager.getDevice(i);
        if (m_devices.find(device) == m_devices.end()) {
            m_devices.emplace(
                device, std::make_unique<CDeviceEntry>(std::make_unique<CPropTreeNode>(
                            device->deviceHandle(), nullptr, kDeviceCaption, *this, m_debugInfo)));
        }
    }
}

CDeviceEntry* COptionTreeDeviceManager::GetEntry(Device* device) const {
    const auto found = m_devices.find(device);
    return found != m_devices.end() ? found->second.get() : nullptr;
}

void COptionTreeDeviceManager::OpenDevice(const std::string& serial, int messageId,
                                          QObject* window) {
    Device* device = m_deviceManager.getDeviceBySerial(serial);
    // An unknown serial or an already open device leaves everything as it is, so a second open
    // makes nothing twice.
    if (device == nullptr || device->isOpen()) {
        return;
    }
    // Runs before open so that a device that appeared since the last listing has a record for
    // GetEntry below.
    AddDeviceEntries();
    device->open();
    CDeviceEntry* entry = GetEntry(device);
    if (entry == nullptr) {
        return;
    }
    // Category branches are rebuilt only when their number differs from the table; a list not
    // found below the driver is left out, so with nine table entries and eight lists found the
    // branches are rebuilt on each open.
    if (entry->categoryNodes.size() != m_categories.size()) {
        entry->categoryNodes.clear();
        const ComponentLocator locator(device->driverHandle());
        for (const CategoryEntry& category : m_categories) {
            const zkHandle list = locator.findComponent(category.listName, ZK_SEARCH_BELOW);
            if (list != ZK_INVALID_HANDLE) {
                entry->categoryNodes.push_back(std::make_unique<CPropTreeNode>(
                    list, nullptr, category.heading, *this, m_debugInfo));
            }
        }
    }
    // Each object is made once per record; the interface comes before the worker because the
    // worker is handed its pointer.
    if (!entry->functionInterface) {
        entry->functionInterface = std::make_unique<FunctionInterface>(device);
    }
    if (!entry->acquisitionWorker) {
        entry->acquisitionWorker = std::make_unique<CAcquisitionWorker>(
            entry->functionInterface.get(), device, messageId, window, m_prompts);
    }
    if (!entry->statistics) {
        entry->statistics = std::make_unique<Statistics>(device);
    }
    // A freshly opened device does not start live acquisition on its next selection.
    entry->liveWasRunning = false;
}

void COptionTreeDeviceManager::SelectDevice(const std::string& serial) {
    Device* device = m_deviceManager.getDeviceBySerial(serial);
    if (device == nullptr) {
        return;
    }
    AddDeviceEntries();
    CDeviceEntry* entry = GetEntry(device);
    if (entry == nullptr) {
        return;
    }
    // Only when switching to another device: the old device's rows are cleared and its live state
    // saved before its worker is stopped and detached. Selecting the shown device again skips this
    // and only repopulates.
    if (m_currentEntry != nullptr && m_currentDevice != device) {
        m_currentEntry->deviceNode->ClearItems();
        for (const auto& node : m_currentEntry->categoryNodes) {
            node->ClearItems();
        }
        if (CAcquisitionWorker* worker = m_currentEntry->acquisitionWorker.get()) {
            m_currentEntry->liveWasRunning = worker->IsLive();
            worker->SetLive(false);
            worker->SetAttached(false);
        } else {
            m_currentEntry->liveWasRunning = false;
        }
    }
    m_currentDevice = device;
    m_currentEntry = entry;
    if (m_fullTree) {
        m_fullTreeNode->Populate(false, m_debugInfo);
    } else {
        // The Populate results become the baselines Refresh compares list counters against;
        // category branch i's counter goes into m_categories[i].
        m_deviceNodeCounter = entry->deviceNode->Populate(false, m_debugInfo);
        for (std::size_t i = 0; i < entry->categoryNodes.size(); ++i) {
            m_categories[i].lastChangedCounter =
                entry->categoryNodes[i]->Populate(true, m_debugInfo);
        }
    }
    // The worker is reattached in every case; live acquisition is started only for a device whose
    // saved live state was running.
    if (CAcquisitionWorker* worker = entry->acquisitionWorker.get()) {
        if (entry->liveWasRunning) {
            entry->liveWasRunning = worker->IsLive();
            worker->SetLive(true);
        }
        worker->SetAttached(true);
    }
    RecalcLayout(true);
}

void COptionTreeDeviceManager::CloseDevice(const std::string& serial) {
    Device* device = m_deviceManager.getDeviceBySerial(serial);
    if (device != nullptr && device->isOpen()) {
        if (CDeviceEntry* entry = GetEntry(device)) {
            if (entry->acquisitionWorker) {
                entry->acquisitionWorker->SetLive(false);
            }
            entry->ReleaseOpenState();
            device->close();
        }
    }
    // The full tree is dropped and rebuilt even when no open device matched the serial.
    if (m_fullTree) {
        m_fullTreeNode.reset(); // clears its rows as it goes
        MakeFullTreeNode()->Populate(false, m_debugInfo);
    }
}

void COptionTreeDeviceManager::RepopulateIfChanged(CPropTreeNode& node, int& counter) {
    // Populate's result becomes the new baseline, so the branch is repopulated again only after
    // its list counter moves once more.
    if (node.ListChangedCounter() != counter) {
        counter = node.Populate(true, m_debugInfo);
    }
}

void COptionTreeDeviceManager::Refresh() {
    if (m_fullTree) {
        RepopulateIfChanged(*m_fullTreeNode, m_fullTreeCounter);
    } else if (m_currentEntry != nullptr) {
        RepopulateIfChanged(*m_currentEntry->deviceNode, m_deviceNodeCounter);
        for (std::size_t i = 0; i < m_currentEntry->categoryNodes.size(); ++i) {
            RepopulateIfChanged(*m_currentEntry->categoryNodes[i],
                                m_categories[i].lastChangedCounter);
        }
    }
    // Checked in either view; the node exists only in the category view and only when its list was
    // found.
    if (m_optionsNode) {
        RepopulateIfChanged(*m_optionsNode, m_optionsCounter);
    }
}

void COptionTreeDeviceManager::ResetChangedCounters() {
    // With baselines at 0, every branch whose list counter is not 0 repopulates on the next
    // Refresh.
    m_fullTreeCounter = 0;
    if (m_currentEntry != nullptr) {
        m_deviceNodeCounter = 0;
        for (std::size_t i = 0; i < m_currentEntry->categoryNodes.size(); ++i) {
            m_categories[i].lastChangedCounter = 0;
        }
    }
    m_optionsCounter = 0;
}

FunctionInterface* COptionTreeDeviceManager::GetFunctionInterface() const {
    // Each of the three getters gives null when no device is shown or when the shown device's
    // record holds no such object.
    return m_currentEntry != nullptr ? m_currentEntry->functionInterface.get() : nullptr;
}

CAcquisitionWorker* COptionTreeDeviceManager::GetAcquisitionWorker() const {
    return m_currentEntry != nullptr ? m_currentEntry->acquisitionWorker.get() : nullptr;
}

Statistics* COptionTreeDeviceManager::GetStatistics() const {
    return m_currentEntry != nullptr ? m_currentEntry->statistics.get() : nullptr;
}
