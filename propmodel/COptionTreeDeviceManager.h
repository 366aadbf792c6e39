#pragma once

#include "propmodel/CDeviceEntry.h"

#include "devaccess/DeviceManager.h"
#include "optiontree/COptionTree.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class PromptService;
class QObject;

// The property grid of the main window: owns the device manager, one record per device ever
// listed and the branches that show the library's component tree, either as one full tree or
// as a "Device" branch, the category branches of the shown device and an "Options" branch.
class COptionTreeDeviceManager : public COptionTree {
public:
    // A category of the category view: the list searched below the driver and its heading.
    struct CategoryEntry {
        std::string listName;
        std::string heading;
        int lastChangedCounter = 0;
    };

    // Initialises the library; its errors propagate.
    COptionTreeDeviceManager(bool debugInfo, bool fullTree, PromptService& prompts);
    ~COptionTreeDeviceManager() override;

    // Opens the device and makes its category branches, request machinery, statistics and
    // worker, which posts messageId to window for every new image. Nothing is shown yet.
    void OpenDevice(const std::string& serial, int messageId, QObject* window);
    // Shows the device's branches: the previous device's rows go and its live acquisition
    // stops; the new device's live acquisition starts again if it ran when it was left.
    void SelectDevice(const std::string& serial);
    // Closes the device (its worker first). In the full-tree view the tree is rebuilt.
    void CloseDevice(const std::string& serial);
    // Refresh tick: repopulates every branch whose list change counter moved.
    void Refresh();
    // Makes the next Refresh repopulate every branch.
    void ResetChangedCounters();

    // The shown device's objects; none without one, or while it is closed.
    Tolvex::revavaz::FunctionInterface* GetFunctionInterface() const;
    CAcquisitionWorker* GetAcquisitionWorker() const;
    Tolvex::revavaz::Statistics* GetStatistics() const;
    Tolvex::revavaz::Device* GetCurrentDevice() const { return m_currentDevice; }

    Tolvex::revavaz::DeviceManager& GetDeviceManager() { return m_deviceManager; }
    PromptService& GetPrompts() const { return m_prompts; }
    bool IsDebugInfo() const { return m_debugInfo; }
    bool IsFullTree() const { return m_fullTree; }
    const std::vector<CategoryEntry>& GetCategories() const { return m_categories; }
    // The record of a device, or none.
    CDeviceEntry* GetEntry(Tolvex::revavaz::Device* device) const;

    // The headings of the category view, in order.
    static const std::vector<CategoryEntry>& CategoryTable();

private:
    void AddDeviceEntries();
    CPropTreeNode* MakeFullTreeNode();
    // Populates node with an update pass when its list counter differs from counter.
    void RepopulateIfChanged(CPropTreeNode& node, int& counter);

    bool m_debugInfo;
    bool m_fullTree;
    PromptService& m_prompts;
    Tolvex::revavaz::DeviceManager m_deviceManager;
    std::unique_ptr<CPropTreeNode> m_fullTreeNode;
    std::unique_ptr<CPropTreeNode> m_optionsNode;
    std::map<Tolvex::revavaz::Device*, std::unique_ptr<CDeviceEntry>> m_devices;
    Tolvex::revavaz::Device* m_currentDevice = nullptr;
    CDeviceEntry* m_currentEntry = nullptr;
    std::vector<CategoryEntry> m_categories;
    int m_fullTreeCounter = 0;
    int m_deviceNodeCounter = 0;
    int m_optionsCounter = 0;
};
