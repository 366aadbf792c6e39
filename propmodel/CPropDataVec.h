#pragma once

#include "propmodel/CPropDataProp.h"

#include <memory>
#include <vector>

class COptionTreeItemStatic;

// A property shown as a vector: a heading row with all values in brackets, and one row per
// value below it, each with an element data object this object owns.
class CPropDataVec : public CPropData {
public:
    explicit CPropDataVec(zkHandle handle);
    ~CPropDataVec() override;

    void OnExpanding() override;
    // Makes the heading unless it exists, then makes or refreshes every element's row.
    void CreateItem(CPropTreeNode& node, COptionTreeItem* parent) override;
    void UpdateItem(bool debugInfo, bool attributesChanged) override;
    COptionTreeItem* GetItem() const override;
    void ForgetItem() override;

    // Drops the elements beyond the value count (their rows lose their data and go with the
    // next update pass), or appends the missing ones.
    void SyncElements();
    // Element i, appending elements up to it when needed.
    CPropDataProp& GetElement(int index);
    std::size_t ElementCount() const { return m_elements.size(); }

private:
    void AppendElement();

    Tolvex::revavaz::Property m_property;
    COptionTreeItemStatic* m_item = nullptr;
    std::vector<std::unique_ptr<CPropDataProp>> m_elements;
    bool m_expanded = false;
};
