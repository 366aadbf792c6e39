/*
 * Implements a grid row's state and its ties to the grid: hierarchy links, cached extents, the
 * edit lifecycle, geometry lookups and editor-window helpers. Each item caches m_childrenExtent,
 * the summed extents of its children. AppendChild, Unlink, Expand and SetHeight push each
 * difference up the parent chain through PropagateExtent, so the grid reads its total height from
 * the root without walking the tree. The geometry getters look up the item's row in the grid's
 * current layout and return empty values when it is not shown. Deletion goes through Discard,
 * which waits while an EventScope is open.
 */
#include "optiontree/COptionTreeItem.h"

#include "optiontree/COptionTree.h"
#include "optiontree/OptionTreeColors.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace {

// Returns true for empty text as well as for text made only of spaces; GetLabelRect gives such
// labels no rect.
bool IsBlank(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
}

} // namespace

// Colours start from the application palette: label and value text share the button-text colour,
// and label and value backgrounds share the window colour.
COptionTreeItem::COptionTreeItem() {
    const QPalette palette = QGuiApplication::palette();
    m_valueBackColor = OptionTreeSysColor(palette, SysColor::Window);
    m_valueTextColor = OptionTreeSysColor(palette, SysColor::ButtonText);
    m_categoryColor = OptionTreeSysColor(palette, SysColor::ButtonFace);
    m_labelTextColor = m_valueTextColor;
    m_labelBackColor = m_valueBackColor;
}

// Used for the root. Other items get m_tree only when AppendChild puts them into a tree.
COptionTreeItem::COptionTreeItem(COptionTree& tree) : COptionTreeItem() {
    m_tree = &tree;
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
    Redraw();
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
    // Only a real change moves extents and tells the layout. For example, expanding a row of
    // height 21 whose children extent is 63 changes its extent from 21 to 84, and +63 goes up to
    // its ancestors.
    if (m_expanded != expand) {
        const int before = GetExtent();
        m_expanded = expand;
        PropagateExtent(GetExtent() - before);
        m_tree->RowExpansionChanged(*this);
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
    Redraw();
}

void COptionTreeItem::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    Redraw();
}

void COptionTreeItem::Activate() {
    m_activated = true;
    m_committed = false;
    OnActivate();
}

void COptionTreeItem::FinishEdit(bool end, bool notify) {
    if (!m_tree) {
        return;
    }
    // The scope keeps the item in memory through SendNotify. If the owner removes the item,
    // Discard clears m_tree and delays the delete until the scope ends, which is why m_tree is
    // checked again.
    EventScope scope(*this);
    if (end) {
        m_activated = false;
        // A second end of the same edit, such as Return followed by the focus loss it causes,
        // returns here. This way OnEndEdit runs once per Activate, which resets m_committed.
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
    // A category is a direct child of the invisible root; an item outside a tree never counts as
    // one.
    return m_tree && m_parent == m_tree->GetRootItem();
}

void COptionTreeItem::SetVisible(bool visible) {
    if (visible == m_visible) {
        return;
    }
    m_visible = visible;
    if (m_tree) {
        m_tree->RowVisibilityChanged(*this);
    }
    Redraw();
}

void COptionTreeItem::SetValueBackColor(const QColor& color) {
    m_valueBackColor = color;
    Redraw();
}

void COptionTreeItem::SetValueTextColor(const QColor& color) {
    m_valueTextColor = color;
    Redraw();
}

void COptionTreeItem::SetLabelBackColor(const QColor& color) {
    m_labelBackColor = color;
    Redraw();
}

void COptionTreeItem::SetHeight(int height) {
    // The extent is taken before and after the change. For example, raising a collapsed row's
    // height from 21 to 30 adds 9 to each ancestor up to the first collapsed one.
    const int before = GetExtent();
    m_height = height;
    PropagateExtent(GetExtent() - before);
    if (m_tree) {
        m_tree->RowHeightChanged(*this);
    }
    Redraw();
}

QPoint COptionTreeItem::GetLocation() const {
    const COptionTreeRows::Row* row = m_tree ? m_tree->FindRow(*this) : nullptr;
    return row ? QPoint(row->indent, row->top) : QPoint();
}

QRect COptionTreeItem::GetValueRect() const {
    const COptionTreeRows::Row* row = m_tree ? m_tree->FindRow(*this) : nullptr;
    return row ? m_tree->GetRowRects(*row).value : QRect();
}

QRect COptionTreeItem::GetExpandRect() const {
    const COptionTreeRows::Row* row = m_tree ? m_tree->FindRow(*this) : nullptr;
    // The expand box is 8 by 8 at x 4, 5 below the row top, in content coordinates, and only rows
    // with children have one.
    return row && m_firstChild ? QRect(4, row->top + 5, 8, 8) : QRect();
}

QRect COptionTreeItem::GetLabelRect() const {
    const COptionTreeRows::Row* row = m_tree ? m_tree->FindRow(*this) : nullptr;
    if (!row || IsBlank(m_label)) {
        return {};
    }
    const QFontMetrics metrics(IsCategory() ? COptionTree::GetBoldFont()
                                            : COptionTree::GetNormalFont());
    const QRect textRect = m_tree->GetRowRects(*row).labelText;
    // The label is fitted to the text area's width, so the rect covers only the text actually
    // drawn, with its width taken from that fitted string.
    const QString fitted = COptionTreeList::FitText(metrics, m_label, textRect.width(), 1);
    return QRect(textRect.left(), textRect.top(), metrics.horizontalAdvance(fitted),
                 metrics.height());
}

int COptionTreeItem::GetExtent() const {
    return m_height + (m_expanded ? m_childrenExtent : 0);
}

void COptionTreeItem::PropagateExtent(int delta) {
    // Items outside a tree keep no extents. AppendChild sets the child's m_tree before calling
    // this, so a newly joined child is counted.
    if (!m_tree) {
        return;
    }
    // Each ancestor gets the delta until the first collapsed non-root one. For example, adding a
    // child of height 21 under a collapsed row raises that row's children extent by 21 but leaves
    // its own extent, and so every higher ancestor, unchanged.
    for (COptionTreeItem* p = m_parent; p && delta != 0; p = p->m_parent) {
        p->m_childrenExtent += delta;
        // A collapsed row's own extent does not include its children; the root has no row.
        if (p->m_parent && !p->m_expanded) {
            break;
        }
    }
}

void COptionTreeItem::AppendChild(COptionTreeItem& child) {
    child.m_prevSibling = m_lastChild;
    child.m_nextSibling = nullptr;
    if (m_lastChild) {
        m_lastChild->m_nextSibling = &child;
    } else {
        m_firstChild = &child;
    }
    m_lastChild = &child;
    child.m_parent = this;
    child.m_tree = m_tree;
    // The child's whole extent, its own height plus any expanded children, is added to its
    // ancestors.
    child.PropagateExtent(child.GetExtent());
}

void COptionTreeItem::Unlink() {
    if (!m_parent) {
        return;
    }
    // The extent is removed while m_parent is still set, because PropagateExtent walks upward from
    // m_parent.
    PropagateExtent(-GetExtent());
    if (m_prevSibling) {
        m_prevSibling->m_nextSibling = m_nextSibling;
    } else {
        m_parent->m_firstChild = m_nextSibling;
    }
    if (m_nextSibling) {
        m_nextSibling->m_prevSibling = m_prevSibling;
    } else {
        m_parent->m_lastChild = m_prevSibling;
    }
    m_parent = nullptr;
    m_prevSibling = nullptr;
    m_nextSibling = nullptr;
}

void COptionTreeItem::Discard() {
    m_tree = nullptr;
    DestroyEditor();
    // m_tree is cleared first so that a handler still running, such as FinishEdit, can see that
    // the item has left the tree.
    if (m_eventDepth > 0) {
        m_deletePending = true;
    } else {
        delete this;
    }
}

void COptionTreeItem::SetShownIndex(quint64 layout, int index) {
    // Storing the layout number with the index makes old indices stale without touching each row:
    // GetShownIndex returns -1 for any other layout number.
    m_layout = layout;
    m_shownIndex = index;
}
QColor COptionTreeItem::ValueDrawColor() const {
    const bool enabled = m_tree && m_tree->isEnabled();
    // Read-only rows, and every row of a disabled grid, draw their value in gray text.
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

void COptionTreeItem::ShowEditor(QWidget& editor) const {
    QWidget* parent = EditorParent();
    if (parent == nullptr) {
        return;
    }
    if (editor.parentWidget() != parent) {
        // The geometry is kept across setParent so the editor stays where it was placed.
        const QRect geometry = editor.geometry();
        editor.setParent(parent);
        editor.setGeometry(geometry);
        editor.setFont(COptionTree::GetNormalFont());
    }
    editor.show();
}

void COptionTreeItem::HideEditorWindow(QWidget& window, QWidget* heir) {
    if (window.isHidden()) {
        return;
    }
    const QWidget* focus = window.window()->focusWidget();
    // Focus is handed to heir before hiding, and only when it lies in the window or one of its
    // children.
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
    // KeepEditorPlaced is called only when the editor is the item itself, as with items that are
    // also widgets.
    if (m_tree && editor.isVisible() && &editor == dynamic_cast<const QWidget*>(this)) {
        m_tree->GetList().KeepEditorPlaced(editor);
    }
}

void COptionTreeItem::Redraw() const {
    if (m_tree && m_tree->IsCreated()) {
        m_tree->GetList().Redraw();
    }
}

void COptionTreeItem::DeleteDeferred() {
    // Items that are QObjects are deleted later through the event loop; all other items are
    // deleted at once.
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
    // The delete happens only when the outermost scope ends after a Discard. Nested scopes, such
    // as OnUserSelection wrapping FinishEdit, each add to the depth.
    if (--m_item.m_eventDepth == 0 && m_item.m_deletePending) {
        m_item.DeleteDeferred();
    }
}
