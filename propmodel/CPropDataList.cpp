/*
 * Shows a component list as a static heading row whose value column carries the list's content
 * text. CreateItem inserts the row once and attaches this object; UpdateItem sets label and
 * colours and reapplies the remembered expansion; ParseColorTag takes a colour tag out of the
 * content text.
 */
#include "propmodel/CPropDataList.h"

#include "propmodel/CPropTreeNode.h"
#include "propmodel/PropModelColors.h"

#include "devaccess/ComponentList.h"
#include "optiontree/COptionTree.h"
#include "optiontree/COptionTreeItemStatic.h"
#include "optiontree/OptionTreeColors.h"

using Tolvex::revavaz::ComponentList;

CPropDataList::CPropDataList(zkHandle handle, std::string caption)
    : CPropData(handle), m_captionOverride(std::move(caption)) {
}

CPropDataList::~CPropDataList() {
    // Clears the row's data reference so that FromItem no longer yields this deleted object.
    Detach(m_item);
}

COptionTreeItem* CPropDataList::GetItem() const {
    return m_item;
}

void CPropDataList::OnExpanding() {
    if (m_item != nullptr) {
        // Called before the row toggles, so the new state is the opposite of the current one;
        // UpdateItem reapplies it, which keeps it across repopulation.
        m_expanded = !m_item->IsExpanded();
    }
}

void CPropDataList::CreateItem(CPropTreeNode& node, COptionTreeItem* parent) {
    if (m_item != nullptr) {
        return;
    }
    SetItemKind(ItemKind::Static);
    m_item = InsertItem<COptionTreeItemStatic>(node.Tree(), parent,
                                               [](auto& item) { return item.SetOption(0); });
    if (m_item != nullptr) {
        AttachTo(*m_item);
    }
}

void CPropDataList::UpdateItem(bool debugInfo, bool) {
    if (m_item == nullptr) {
        return;
    }
    const ComponentList list(Handle()); // throws for a component that is no list
    std::string text = m_captionOverride.empty() ? list.name() : m_captionOverride;
    if (debugInfo) {
        // With debug info the label gets the list's size, e.g. "Base[12]", then the details.
        text += '[' + std::to_string(list.size()) + ']';
        AppendDetails(text);
    }
    m_item->SetLabel(QString::fromStdString(text));
    m_item->Expand(m_expanded);

    std::string content = list.contentText();
    // The default content colour holds unless the text carries a tag.
    quint32 color = kListContentColor;
    ParseColorTag(content, color);
    m_item->SetValueTextColor(ColorFromBgr(color));
    m_item->SetStaticText(QString::fromStdString(content));
    m_item->SetValueBackColor(ColorFromBgr(kListBackColor));
    m_item->SetLabelBackColor(ColorFromBgr(kListBackColor));
}

bool ParseColorTag(std::string& content, quint32& color) {
    static constexpr std::string_view kTag = "<color>";
    const std::size_t tag = content.find(kTag);
    if (tag == std::string::npos) {
        return false;
    }
    // For "abc<color>rRed" the tag starts at 3 and the letter at 10 is 'r'; erasing 11 characters
    // leaves "Red", so text before the tag is dropped too.
    const std::size_t letter = tag + kTag.size();
    if (letter >= content.size()) {
        content.clear();
        return true;
    }
    switch (content[letter]) {
    case 'r':
        color = kTagRed;
        break;
    case 'g':
        color = kTagGreen;
        break;
    case 'b':
        color = kTagBlue;
        break;
    default:
        color = kTagOther;
        break;
    }
    content.erase(0, letter + 1);
    return true;
}
