#include "optiontree/COptionTreeItem.h"

#include "optiontree/COptionTree.h"
#include "optiontree/OptionTreeColors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QWidget>

COptionTreeItem::COptionTreeItem() {
    const QPalette palette = QGuiApplication::palette();
    m_valueBackColor = OptionTreeSysColor(palette, SysColor::Window);
    m_valueTextColor = OptionTreeSysColor(palette, SysColor::ButtonText);
    m_categoryColor = OptionTreeSysColor(palette, SysColor::ButtonFace);
    m_labelTextColor = m_valueTextColor;
    m_labelBackColor = m_valueBackColor;
}

COptionTreeItem::~COptionTreeItem() = default;

void COptionTreeItem::DrawValue(QPainter&, const QRect&) {
}
void COptionTreeItem::OnActivate() {
}
void COptionTreeItem::OnLayoutChanged() {
}
void COptionTreeItem::OnRefresh() {
}
void COptionTreeItem::OnEndEdit() {
}
void COptionTreeItem::DestroyEditor() {
}
void COptionTreeItem::OnUnselected() {
}
void COptionTreeItem::OnSelected() {
}
void COptionTreeItem::OnExpandChanged(bool) {
}

void COptionTreeItem::SetLabel(const QString& label) {
    m_label = label;
    MarkLayoutDirty();
}

void COptionTreeItem::SetInfoText(const QString& text) {
    m_infoText = text;
    if (m_tree && m_tree->GetFocusedItem() == this) {
        m_tree->GetInfo().Redraw();
    }
}

void COptionTreeItem::Expand(bool expand) {
    if (!m_tree) {
        return;
    }
    if (m_expanded != expand) {
        const int before = m_height + (m_expanded ? m_childrenExtent : 0);
        m_expanded = expand;
        const int after = m_height + (m_expanded ? m_childrenExtent : 0);
        if (m_parent) {
            m_tree->PropagateExtent(m_parent, after - before);
        }
        m_tree->MarkLayoutDirty();
    }
    // Every descendant learns about it, expanded or not.
    OnExpandChanged(expand);
    m_tree->ForEachItem(this, [expand, this](COptionTree&, COptionTreeItem& item) {
        if (&item != this) {
            item.OnExpandChanged(expand);
        }
        return true;
    });
}

void COptionTreeItem::Select(bool select) {
    m_selected = select;
    if (select) {
        OnSelected();
    } else {
        OnUnselected();
    }
    MarkLayoutDirty();
}

void COptionTreeItem::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    MarkLayoutDirty();
}

void COptionTreeItem::Activate() {
    m_activated = true;
    m_committed = false;
    if (m_tree) {
        m_tree->EnsureLayout();
    }
    OnActivate();
}

void COptionTreeItem::FinishEdit(bool end, bool notify) {
    if (!m_tree) {
        return;
    }
    EventScope scope(*this);
    if (end) {
        m_activated = false;
        if (m_committed) {
            return;
        }
        m_committed = true;
        OnEndEdit();
    }
    if (notify) {
        m_tree->SendNotify(PGN_VALUECHANGED, this);
        if (!m_tree) {
            return; // the owner removed the item while answering
        }
    }
    m_tree->RefreshItems(this);
}

bool COptionTreeItem::IsCategory() const {
    return m_tree && m_parent == m_tree->GetRootItem();
}

void COptionTreeItem::SetVisible(bool visible) {
    m_visible = visible;
    MarkLayoutDirty();
}

void COptionTreeItem::SetValueBackColor(const QColor& color) {
    m_valueBackColor = color;
    MarkLayoutDirty();
}

void COptionTreeItem::SetValueTextColor(const QColor& color) {
    m_valueTextColor = color;
    MarkLayoutDirty();
}

void COptionTreeItem::SetLabelBackColor(const QColor& color) {
    m_labelBackColor = color;
    MarkLayoutDirty();
}

void COptionTreeItem::SetHeight(int height) {
    if (m_tree && m_parent && height != m_height) {
        m_tree->PropagateExtent(m_parent, height - m_height);
    }
    m_height = height;
    MarkLayoutDirty();
}

QPoint COptionTreeItem::GetLocation() const {
    if (m_tree) {
        m_tree->EnsureLayout();
    }
    return m_location;
}

QRect COptionTreeItem::GetValueRect() const {
    if (m_tree) {
        m_tree->EnsureLayout();
    }
    return m_valueRect;
}

QRect COptionTreeItem::GetExpandRect() const {
    if (m_tree) {
        m_tree->EnsureLayout();
    }
    return m_expandRect;
}

QRect COptionTreeItem::GetLabelRect() const {
    return m_tree ? m_tree->LabelRectOf(*this) : QRect();
}

QColor COptionTreeItem::ValueDrawColor() const {
    const bool enabled = m_tree && m_tree->isEnabled();
    return (m_readOnly || !enabled) ? OptionTreeSysColor(SysColor::GrayText) : m_valueTextColor;
}

void COptionTreeItem::DrawValueText(QPainter& painter, const QRect& rect,
                                    const QString& text) const {
    painter.save();
    painter.setFont(COptionTree::GetNormalFont());
    painter.setPen(ValueDrawColor());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QWidget* COptionTreeItem::EditorParent() const {
    return m_tree ? m_tree->GetList().viewport() : nullptr;
}

void COptionTreeItem::HideEditorWindow(QWidget& window, QWidget* heir) {
    if (window.isHidden()) {
        return;
    }
    const QWidget* focus = window.window()->focusWidget();
    if (heir && focus && (focus == &window || window.isAncestorOf(focus))) {
        heir->setFocus(Qt::OtherFocusReason);
    }
    window.hide();
}

void COptionTreeItem::HideEditor(QWidget& editor) const {
    HideEditorWindow(editor, m_tree ? &m_tree->GetList() : nullptr);
}

void COptionTreeItem::PlaceOnValueRect(QWidget& editor) const {
    const QRect target = GetValueRect();
    if (editor.geometry() != target) {
        editor.setGeometry(target);
    }
}

void COptionTreeItem::MarkLayoutDirty() const {
    if (m_tree) {
        m_tree->MarkLayoutDirty();
        if (m_tree->IsCreated()) {
            m_tree->GetList().Redraw();
        }
    }
}

void COptionTreeItem::DeleteDeferred() {
    if (auto* object = dynamic_cast<QObject*>(this)) {
        object->deleteLater(); // the toolkit may still be inside one of its handlers
    } else {
        delete this;
    }
}

COptionTreeItem::EventScope::EventScope(COptionTreeItem& item) : m_item(item) {
    ++m_item.m_eventDepth;
}

COptionTreeItem::EventScope::~EventScope() {
    if (--m_item.m_eventDepth == 0 && m_item.m_deletePending) {
        m_item.DeleteDeferred();
    }
}
