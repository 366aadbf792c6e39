#pragma once

#include "devaccess/Component.h"
#include "optiontree/COptionTree.h"

#include <memory>

#include <string>

class CPropTreeNode;
class PromptService;

// Kind of grid item a data object makes for its component.
enum class ItemKind { Static = 0, Spinner = 1, Edit = 2, ComboBox = 3 };

// The data object behind one grid row: knows its component, makes the row's item, refreshes
// it when the component's change counters move, and takes the user's edits. The item refers
// back to it through its item data; neither deletes the other.
class CPropData {
public:
    CPropData(const CPropData&) = delete;
    CPropData& operator=(const CPropData&) = delete;
    virtual ~CPropData() = default;

    // The row is about to expand or collapse.
    virtual void OnExpanding() {}
    // The user committed an edit in the row; failures are reported through prompts.
    virtual void OnItemChanged(PromptService& prompts);
    // Makes the item under parent (none: top level) unless it exists.
    virtual void CreateItem(CPropTreeNode& node, COptionTreeItem* parent) = 0;
    // Brings label, value, colours and state of the item up to date; only with an item.
    virtual void UpdateItem(bool debugInfo, bool attributesChanged) = 0;
    virtual COptionTreeItem* GetItem() const = 0;
    // The grid deletes the item; the data object lives on without it.
    virtual void ForgetItem() = 0;

    Tolvex::revavaz::Component GetComponent() const { return m_component; }
    zkHandle Handle() const { return m_component.handle(); }
    ItemKind GetItemKind() const { return m_itemKind; }

    // Shows or hides the item by the hidden flag, sets its description when the value counter
    // moved, and updates it unless the user is editing it and neither counter moved.
    void Refresh(bool debugInfo);
    // Appends the library's view of the component (handle, counter, flags, value count and
    // limits) to text.
    void AppendDetails(std::string& text) const;

    // The data object an item carries, or none.
    static CPropData* FromItem(const COptionTreeItem* item);

protected:
    // Checks the handle; throws for one that is not well formed.
    explicit CPropData(zkHandle handle);

    void SetItemKind(ItemKind kind) { m_itemKind = kind; }
    // Inserts a new Item as last child of parent (none: top level) and makes its window with
    // makeWindow. A refused insertion or window leaves no row behind and gives none.
    template <typename Item, typename MakeWindow>
    static Item* InsertItem(COptionTree& tree, COptionTreeItem* parent, MakeWindow makeWindow) {
        auto item = std::make_unique<Item>();
        if (tree.AddItem(item.get(), parent, false) == nullptr) {
            return nullptr;
        }
        Item* inserted = item.release(); // the grid owns it now
        if (!makeWindow(*inserted)) {
            tree.RemoveItem(inserted, false);
            return nullptr;
        }
        // The grid numbers new items through their item data; until AttachTo the row carries
        // no data object, and FromItem must not take that number for one.
        inserted->SetItemData(0);
        return inserted;
    }
    // The item went: the next item is filled from scratch like that of a new object, with
    // its description. Every ForgetItem calls it.
    void ItemForgotten();
    // Makes item carry this object.
    void AttachTo(COptionTreeItem& item);
    // Clears the data reference of an item that outlives this object.
    static void Detach(COptionTreeItem* item);

private:
    Tolvex::revavaz::Component m_component;
    int m_lastChangedCounter = -1;
    int m_lastChangedCounterAttr = -1;
    ItemKind m_itemKind = ItemKind::Static;
};
