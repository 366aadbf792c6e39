/*
 * Keeps one grid branch in step with a component list: each Populate raises a population counter,
 * walks the list and finds or makes one data object per handle in m_dataByHandle, stamping it with
 * that population. Components whose handle became invalid lose data and rows at once; on an update
 * pass, rows whose data was not stamped in this population are removed while the others refresh.
 * Redraw is switched off around bulk changes and restored to its previous state. Rows are removed
 * only after the data objects below them forgot them, so no data object points at a deleted row.
 */
#include "propmodel/CPropTreeNode.h"

#include "propmodel/CPropDataList.h"
#include "propmodel/CPropDataMeth.h"
#include "propmodel/CPropDataProp.h"
#include "propmodel/CPropDataVec.h"

#include "optiontree/COptionTree.h"

using Tolvex::revavaz::Component;
using Tolvex::revavaz::ComponentIterator;

CPropTreeNode::CPropTreeNode(zkHandle list, COptionTreeItem* parentItem, std::string caption,
                             COptionTree& tree, bool debugInfo)
    : m_list(list), m_parentItem(parentItem), m_tree(tree), m_caption(std::move(caption)),
      m_debugInfo(debugInfo) {
}

CPropTreeNode::~CPropTreeNode() {
    // The redraw state is saved and restored rather than forced on, so a node destroyed inside
    // another bulk change leaves redraw off.
    const bool redraw = m_tree.IsRedrawEnabled();
    m_tree.SetRedrawEnabled(false);
    ClearItems();
    // The data objects go only after ClearItems, when none of them refers to a row any more.
    m_dataByHandle.clear();
    m_tree.SetRedrawEnabled(redraw);
    m_tree.RefreshItems();
}

int CPropTreeNode::Populate(bool updatePass, bool debugInfo) {
    // Every component met from here on gets this stamp; one no longer in the list keeps an older
    // stamp and SeenNow fails for it.
    ++m_population;
    // Index -1 asks for the list as a whole, shown with the node's caption.
    m_rootItem = FindOrCreateData(m_list.handle(), m_parentItem, -1, m_caption);
    if (m_rootItem != nullptr) {
        PurgeVanished();
        if (m_dataByHandle.find(m_list.handle()) == m_dataByHandle.end()) {
            // The list itself vanished, and its row with everything below it. The next
            // population tries again.
            m_rootItem = nullptr;
            return 0;
        }
        const bool redraw = m_tree.IsRedrawEnabled();
        m_tree.SetRedrawEnabled(false);
        AddChildren(m_list.firstChild(), m_rootItem, true);
        if (updatePass) {
            UpdateBranch(debugInfo);
        }
        m_tree.SetRedrawEnabled(redraw);
        m_tree.RecalcLayout(false);
    }
    // Returned also when no root row could be made.
    return m_list.changedCounter();
}

void CPropTreeNode::ClearItems() {
    const bool redraw = m_tree.IsRedrawEnabled();
    m_tree.SetRedrawEnabled(false);
    // Data objects let go of their rows before the root row goes, since removing the root takes
    // the whole branch with it.
    for (const auto& [handle, entry] : m_dataByHandle) {
        entry.data->ForgetItem();
    }
    if (m_rootItem != nullptr) {
        m_tree.RemoveItem(m_rootItem, false);
        m_rootItem = nullptr;
    }
    m_tree.SetRedrawEnabled(redraw);
}

std::unique_ptr<CPropData> CPropTreeNode::MakeData(zkHandle handle,
                                                   const std::string& caption) const {
    const Component component(handle);
    const int flags = component.flags();
    const int type = component.type();
    if (type == ZK_CT_LIST) {
        return std::make_unique<CPropDataList>(handle, caption);
    }
    if (type == ZK_CT_METHOD) {
        return std::make_unique<CPropDataMeth>(handle);
    }
    // The codes from ZK_CT_PROP_INT to ZK_CT_PROP_INT64 are the number properties; with the list
    // display flag they get a vector with one row per value, else a single row.
    if (type >= ZK_CT_PROP_INT && type <= ZK_CT_PROP_INT64) {
        if ((flags & ZK_CF_SHOULD_BE_DISPLAYED_AS_LIST) != 0) {
            return std::make_unique<CPropDataVec>(handle);
        }
        return std::make_unique<CPropDataProp>(handle, -1);
    }
    return nullptr; // no other component types occur in the library's trees
}

COptionTreeItem* CPropTreeNode::FindOrCreateData(zkHandle handle, COptionTreeItem* parentItem,
                                                 int elementIndex, const std::string& caption) {
    auto found = m_dataByHandle.find(handle);
    // The check runs for known handles too, so a malformed handle throws before any row is
    // touched.
    const Component checked(handle); // throws for a handle that is not well formed
    CPropData* data = nullptr;
    if (found != m_dataByHandle.end()) {
        found->second.seen = m_population;
        data = found->second.data.get();
        // An element needs the handle's data to be a vector; the element list is synced to the
        // current value count before the element is handed out.
        if (elementIndex != -1) {
            auto* vector = dynamic_cast<CPropDataVec*>(data);
            if (vector == nullptr) {
                return nullptr;
            }
            vector->SyncElements();
            data = &vector->GetElement(elementIndex);
        }
    } else {
        std::unique_ptr<CPropData> made = MakeData(handle, caption);
        if (!made) {
            return nullptr;
        }
        data = made.get();
        // A new entry is stamped with the current population, so SeenNow holds for it at once.
        m_dataByHandle.emplace(handle, DataEntry{std::move(made), m_population});
    }
    // Found and new data both go through CreateItem and a refresh, so a row forgotten by
    // ClearItems is made again and an existing one is brought up to date.
    data->CreateItem(*this, parentItem);
    RefreshData(*data, m_debugInfo);
    // Null when CreateItem could not insert a row.
    return data->GetItem();
}

void CPropTreeNode::RefreshData(CPropData& data, bool debugInfo) {
    data.Refresh(debugInfo);
    ++m_refreshCount;
}

void CPropTreeNode::AddChildren(ComponentIterator iterator, COptionTreeItem* parentItem,
                                bool sublists) {
    for (; iterator.isValid(); ++iterator) {
        const zkHandle handle = iterator.handle();
        COptionTreeItem* item = FindOrCreateData(handle, parentItem, -1, {});
        // The sublist's own components always get rows; their sublists are walked further only
        // while this sublist's row is expanded.
        if (sublists && item != nullptr && CPropData::FromItem(item) != nullptr &&
            iterator.type() == ZK_CT_LIST) {
            AddChildren(iterator.firstChild(), item, item->IsExpanded());
        }
    }
}

void CPropTreeNode::PurgeVanished() {
    for (auto it = m_dataByHandle.begin(); it != m_dataByHandle.end();) {
        if (it->second.data->GetComponent().isValid()) {
            ++it;
            continue;
        }
        // The row goes at once, also below a collapsed row that no update pass walks. Rows
        // below it let go of their data objects, so none keeps a deleted row.
        COptionTreeItem* item = it->second.data->GetItem();
        it = m_dataByHandle.erase(it); // the data clears its row's reference as it goes
        if (item != nullptr) {
            RemoveOrphan(*item);
        }
    }
}

void CPropTreeNode::UpdateBranch(bool debugInfo) {
    // Only this branch: the top-level rows after it belong to other nodes, which keep their
    // own rows current when their lists change.
    RefreshData(*CPropData::FromItem(m_rootItem), debugInfo);
    // Rows below a collapsed root are left as they are.
    if (m_rootItem->IsExpanded()) {
        UpdateItems(debugInfo, m_rootItem->GetFirstChild());
    }
}

void CPropTreeNode::UpdateItems(bool debugInfo, COptionTreeItem* item) {
    while (item != nullptr) {
        // The next sibling is taken first, since RemoveOrphan may delete item.
        COptionTreeItem* next = item->GetNextSibling();
        CPropData* data = CPropData::FromItem(item);
        // A row with no data, or whose data was not met in this population, is removed together
        // with its subtree.
        if (data != nullptr && SeenNow(*data)) {
            RefreshData(*data, debugInfo);
            if (item->GetFirstChild() != nullptr && item->IsExpanded()) {
                UpdateItems(debugInfo, item->GetFirstChild());
            }
        } else {
            RemoveOrphan(*item);
        }
        item = next;
    }
}

bool CPropTreeNode::SeenNow(const CPropData& data) const {
    const auto found = m_dataByHandle.find(data.Handle());
    // E.g. with population 5, data last seen in population 4 is not seen now.
    return found != m_dataByHandle.end() && found->second.seen == m_population;
}

void CPropTreeNode::RemoveOrphan(COptionTreeItem& item) {
    // A data object must never keep a row the grid deleted: rows below the orphan let go of
    // their data first.
    m_tree.ForEachItem(&item, [](COptionTree&, COptionTreeItem& row) {
        // The data forgets the row and the row's item data is zeroed, so neither side points at
        // the other afterwards.
        if (CPropData* data = CPropData::FromItem(&row)) {
            data->ForgetItem();
            row.SetItemData(0);
        }
        return true;
    });
    // Runs only after every row in the subtree was released above.
    m_tree.RemoveItem(&item, false);
}
