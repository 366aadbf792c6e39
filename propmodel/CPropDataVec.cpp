/*
 * Shows a vector property as a static heading row whose text lists all values in brackets, with
 * one CPropDataProp element per value owned here and shown as child rows. CreateItem makes the
 * heading once, then asks the node for each element's row; the node finds this object again by
 * handle and calls SyncElements and GetElement. The expanded state lives in m_expanded, which
 * UpdateItem reapplies on every refresh.
 */
#include "propmodel/CPropDataVec.h"

#include "propmodel/CPropTreeNode.h"
#include "propmodel/PropModelColors.h"

#include "optiontree/COptionTree.h"
#include "optiontree/COptionTreeItemStatic.h"

#include <climits>

CPropDataVec::CPropDataVec(zkHandle handle) : CPropData(handle), m_property(handle) {
}

// The elements detach from their rows as they go; no row is deleted here.
CPropDataVec::~CPropDataVec() {
    Detach(m_item);
}

COptionTreeItem* CPropDataVec::GetItem() const {
    return m_item;
}

void CPropDataVec::ForgetItem() {
    m_item = nullptr;
    ItemForgotten();
    // Element rows hang below the heading, so the elements forget their rows too and none keeps a
    // pointer to a row the heading took with it.
    for (const auto& element : m_elements) {
        element->ForgetItem();
    }
}

void CPropDataVec::OnExpanding() {
    if (m_item != nullptr) {
        // IsExpanded still reports the state before the grid's toggle, so the stored state is its
        // negation.
        m_expanded = !m_item->IsExpanded();
    }
}

void CPropDataVec::CreateItem(CPropTreeNode& node, COptionTreeItem* parent) {
    if (m_item == nullptr) {
        SetItemKind(ItemKind::Static);
        m_item = InsertItem<COptionTreeItemStatic>(node.Tree(), parent,
                                                   [](auto& item) { return item.SetOption(0); });
        if (m_item == nullptr) {
            return;
        }
        AttachTo(*m_item);
    }
    // The same handle is passed for every element; with a value count of 3 the node is asked for
    // elements 0, 1 and 2, each making or refreshing its row under the heading.
    for (int i = 0; i < m_property.valCount(); ++i) {
        node.FindOrCreateData(Handle(), m_item, i, {});
    }
}

void CPropDataVec::UpdateItem(bool debugInfo, bool) {
    if (m_item == nullptr) {
        return;
    }
    std::string text = m_property.name();
    if (debugInfo) {
        AppendDetails(text);
    }
    m_item->Expand(m_expanded);
    m_item->SetLabel(QString::fromStdString(text));
    const std::string values = m_property.readSArray({}, ", ", 0, INT_MAX, 0);
    // The values come joined with ", " and are wrapped in brackets, e.g. values 1 and 2 show as
    // [1, 2].
    m_item->SetStaticText(QString::fromStdString('[' + values + ']'));
    m_item->SetValueTextColor(ValueColor(m_property.isDefault()));
}

void CPropDataVec::SyncElements() {
    // A negative value count is clamped to zero before the cast, so it cannot wrap to a huge size.
    const auto count = static_cast<std::size_t>(std::max(m_property.valCount(), 0));
    if (m_elements.size() > count) {
        m_elements.resize(count); // each element clears its row's data as it goes
    }
    while (m_elements.size() < count) {
        AppendElement();
    }
}

CPropDataProp& CPropDataVec::GetElement(int index) {
    // Gaps are filled in order, so each element's index equals its position: asking for 2 with
    // none present appends 0, 1 and 2.
    while (m_elements.size() <= static_cast<std::size_t>(index)) {
        AppendElement();
    }
    return *m_elements[static_cast<std::size_t>(index)];
}

void CPropDataVec::AppendElement() {
    // The new element's index is the current size, which is the position it takes.
    m_elements.push_back(
        std::make_unique<CPropDataProp>(Handle(), static_cast<int>(m_elements.size())));
}
