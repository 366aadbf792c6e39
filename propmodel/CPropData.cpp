/*
 * Holds the part shared by every grid row's data object: refreshing the row from the component's
 * change counters, the debug text that labels append, and the link between row and object through
 * the item's data field. Subclasses make and update the item; Refresh decides when their
 * UpdateItem runs.
 */
#include "propmodel/CPropData.h"

#include "devaccess/Property.h"
#include "optiontree/COptionTreeItem.h"

#include <cstdio>

using Tolvex::revavaz::Property;

CPropData::CPropData(zkHandle handle) : m_component(handle) {
}

// By default an edit is ignored; subclasses that take edits override this.
void CPropData::OnItemChanged(PromptService&) {
}

void CPropData::Refresh(bool debugInfo) {
    COptionTreeItem* item = GetItem();
    if (item == nullptr) {
        // The editor window could not be made; the next population tries again.
        return;
    }
    // Visibility is applied on every pass, whatever the counters say.
    item->SetVisible((m_component.flags() & ZK_CF_HIDDEN) == 0);
    const int changed = m_component.changedCounter();
    const int changedAttr = m_component.changedCounterAttr();
    const bool valueMoved = changed != m_lastChangedCounter;
    const bool attributesMoved = changedAttr != m_lastChangedCounterAttr;
    if (valueMoved) {
        item->SetInfoText(QString::fromStdString(m_component.documentation()));
    }
    // While the user edits an activated row it is left alone unless the library changed value or
    // attributes, so typing is not overwritten on every tick.
    if (!item->IsActivated() || valueMoved || attributesMoved) {
        UpdateItem(debugInfo, attributesMoved);
    }
    // The counters are stored only after UpdateItem returns, so an update that throws is tried
    // again on the next pass.
    m_lastChangedCounterAttr = changedAttr;
    m_lastChangedCounter = changed;
}

void CPropData::AppendDetails(std::string& text) const {
    const int flags = m_component.flags();
    const int changed = m_component.changedCounter();
    char buffer[96];
    // %.8X pads to eight hex digits: handle 0x1A2B shows as 00001A2B.
    std::snprintf(buffer, sizeof buffer, ", hObj: %.8X, cc: %d, f: %.8X",
                  static_cast<unsigned int>(m_component.handle()), changed,
                  static_cast<unsigned int>(flags));
    text += buffer;
    // Lists and methods stop after handle, counter and flags.
    if ((m_component.type() & ZK_CT_PROPERTY) == 0) {
        return;
    }
    const Property property(m_component.handle());
    const int count = property.valCount();
    if (count > 1) {
        std::snprintf(buffer, sizeof buffer, ", ValCount: %d", count);
        text += buffer;
    }
    static constexpr struct {
        int index;
        const char* label;
    } kConstants[] = {
        {ZK_VAL_MIN, ", min: "}, {ZK_VAL_MAX, ", max: "}, {ZK_VAL_STEP, ", step width: "}};
    // Only defined limits are appended, e.g. ", min: 0, max: 255" for a property without a step.
    for (const auto& constant : kConstants) {
        if (property.isConstDefined(constant.index)) {
            text += constant.label;
            text += property.readS(constant.index);
        }
    }
}

CPropData* CPropData::FromItem(const COptionTreeItem* item) {
    // Reads back the pointer AttachTo stored; data set to 0 by InsertItem or Detach gives none.
    return item != nullptr ? reinterpret_cast<CPropData*>(item->GetItemData()) : nullptr;
}

void CPropData::ItemForgotten() {
    m_lastChangedCounter = -1;
    m_lastChangedCounterAttr = -1;
}

void CPropData::AttachTo(COptionTreeItem& item) {
    item.SetItemData(reinterpret_cast<quintptr>(this));
}

void CPropData::Detach(COptionTreeItem* item) {
    if (item != nullptr) {
        item->SetItemData(0);
    }
}
