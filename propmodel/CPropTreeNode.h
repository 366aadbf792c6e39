#pragma once

#include "devaccess/ComponentIterator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class COptionTree;
class COptionTreeItem;
class CPropData;

// One component list of the library shown as a branch of the grid. Owns one data object per
// component met below the list and keeps the branch's rows in step with the library.
class CPropTreeNode {
public:
    // list must be a well-formed handle; caption replaces the list's name on the branch.
    CPropTreeNode(zkHandle list, COptionTreeItem* parentItem, std::string caption,
                  COptionTree& tree, bool debugInfo);
    // Removes the branch's rows and deletes the data objects.
    ~CPropTreeNode();
    CPropTreeNode(const CPropTreeNode&) = delete;
    CPropTreeNode& operator=(const CPropTreeNode&) = delete;

    // Makes rows for every component of the list (below sublists only while their row is
    // expanded), drops data of vanished components and, on an update pass, refreshes every
    // row from the branch's root row on. Returns the list's change counter afterwards.
    int Populate(bool updatePass, bool debugInfo);
    // Removes the branch's rows; the data objects stay for the next population.
    void ClearItems();

    // The row of handle (elementIndex >= 0: of that element of a vector) under parentItem,
    // made with its data object when new, and refreshed. None when no row could be made.
    COptionTreeItem* FindOrCreateData(zkHandle handle, COptionTreeItem* parentItem,
                                      int elementIndex, const std::string& caption);

    COptionTree& Tree() const { return m_tree; }
    zkHandle ListHandle() const { return m_list.handle(); }
    // The list's change counter as the library has it now.
    int ListChangedCounter() const { return m_list.changedCounter(); }
    COptionTreeItem* RootItem() const { return m_rootItem; }
    std::size_t DataCount() const { return m_dataByHandle.size(); }
    // Data objects refreshed since the node was made (the cost of keeping it current).
    std::size_t RefreshCount() const { return m_refreshCount; }

private:
    void AddChildren(Tolvex::revavaz::ComponentIterator iterator, COptionTreeItem* parentItem,
                     bool sublists);
    // Deletes the data objects of components that no longer exist, and their rows.
    void PurgeVanished();
    // Refreshes the root row and, below expanded rows, every row of the branch.
    void UpdateBranch(bool debugInfo);
    // Refreshes item and its following siblings with their shown descendants. Rows without
    // data, and rows of components that are no longer in their list, are removed.
    void UpdateItems(bool debugInfo, COptionTreeItem* item);
    void RefreshData(CPropData& data, bool debugInfo);
    // Removes a row that carries no data, after its descendants' data let go of their rows.
    void RemoveOrphan(COptionTreeItem& item);
    std::unique_ptr<CPropData> MakeData(zkHandle handle, const std::string& caption) const;

    Tolvex::revavaz::ComponentIterator m_list;
    COptionTreeItem* m_parentItem;
    COptionTree& m_tree;
    COptionTreeItem* m_rootItem = nullptr;
    std::string m_caption;
    struct DataEntry {
        std::unique_ptr<CPropData> data;
        // The population that last met the component in its list.
        std::uint64_t seen = 0;
    };
    // Whether the current population met the component of data in its list.
    bool SeenNow(const CPropData& data) const;

    std::unordered_map<zkHandle, DataEntry> m_dataByHandle;
    std::uint64_t m_population = 0;
    bool m_debugInfo;
    std::size_t m_refreshCount = 0;
};
