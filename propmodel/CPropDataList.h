#pragma once

#include "propmodel/CPropData.h"

class COptionTreeItemStatic;

// A component list: a heading row whose value column shows the list's content text, in the
// colour its tag asks for.
class CPropDataList : public CPropData {
public:
    // caption replaces the list's own name on the row when it is not empty.
    CPropDataList(zkHandle handle, std::string caption);
    ~CPropDataList() override;

    void OnExpanding() override;
    void CreateItem(CPropTreeNode& node, COptionTreeItem* parent) override;
    void UpdateItem(bool debugInfo, bool attributesChanged) override;
    COptionTreeItem* GetItem() const override;
    void ForgetItem() override {
        m_item = nullptr;
        ItemForgotten();
    }

    bool IsExpanded() const { return m_expanded; }

private:
    COptionTreeItemStatic* m_item = nullptr;
    std::string m_captionOverride;
    bool m_expanded = false;
};

// Finds "<color>" in content: sets color (0x00BBGGRR) from the letter after it ('r', 'g',
// 'b'; any other letter black), leaves in content only what follows that letter and returns
// true. Without the tag nothing changes and the answer is false. A tag at the very end
// carries no letter: color stays and content becomes empty.
bool ParseColorTag(std::string& content, quint32& color);
