/*
 * Implements a Qt property-grid widget: a tree of items under a root that is never shown, drawn as
 * rows in a list child with an optional info panel below it. Adding and removing items invalidate
 * a row layout that is rebuilt lazily on next use, update the scroll range and notify an owner;
 * focus moves, hit tests and expand/collapse all read those cached rows. Layout, scroll range,
 * repaint and notification return early until Create has run. The normal and bold fonts are shared
 * by every instance, loaded by the first and freed when the last is destroyed.
 */
#include "optiontree/COptionTree.h"

#include <QApplication>
#include <QFontDatabase>
#include <QResizeEvent>

#include <algorithm>
#include <memory>

namespace {

struct SharedFonts {
    QFont normal;
    QFont bold;
};

// The shared fonts are created on first use and reset when the last tree goes; GetNormalFont and
// GetBoldFont reload them if they are absent.
std::unique_ptr<SharedFonts>& Fonts() {
    static std::unique_ptr<SharedFonts> fonts;
    return fonts;
}

// Counts live trees: the first constructor loads the fonts and the last destructor frees them.
int g_instanceCount = 0;

// A rectangle given by its edges, right and bottom excluded.
QRect EdgeRect(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// Only these codes reach the notify target; SendNotify drops any other code and returns 0.
bool IsKnownNotification(int code) {
    switch (code) {
    case PGN_INSERTED:
    case PGN_DELETING:
    case PGN_VALUECHANGED:
    case PGN_SELCHANGED:
    case PGN_EXPANDING:
    case PGN_DIVIDERDRAG:
    case PGN_BEGINEDIT:
    case PGN_DBLCLK:
        return true;
    default:
        return false;
    }
}

} // namespace

COptionTree::COptionTree() : m_info(*this), m_list(*this) {
    if (g_instanceCount++ == 0) {
        ReloadFonts();
    }
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

COptionTree::~COptionTree() {
    // The window is going: no notification, repaint or scroll range from here on.
    m_created = false;
    // A null item means the whole tree: every child of the root is removed and the root stays. No
    // PGN_DELETING reaches the owner, since m_created is already false.
    RemoveItem(nullptr, false);
    if (--g_instanceCount == 0) {
        Fonts().reset();
    }
}

// A second call is refused. m_created is set before the list is shown, because LayoutChildren,
// RecalcScrollRange and RepaintGrid do nothing while it is false.
bool COptionTree::Create(QWidget* parent, const QRect& rect, quint32 options, int controlId) {
    if (m_created) {
        return false;
    }
    m_options = options;
    m_controlId = controlId;
    setParent(parent);
    setGeometry(rect);
    m_created = true;
    m_list.show();
    m_info.setVisible(m_options & PGO_INFOPANEL);
    LayoutChildren();
    show();
    RecalcScrollRange();
    RepaintGrid();
    return true;
}

// A target that is also a QObject is held in a guarded pointer, so SendNotify stops sending once
// it is deleted; any other target is not tracked. enable only sets or clears PGO_NOTIFY.
void COptionTree::SetNotifyTarget(bool enable, COptionTreeNotifyTarget* target) {
    m_target = target;
    m_targetObject = dynamic_cast<QObject*>(target);
    m_targetIsObject = !m_targetObject.isNull();
    if (enable) {
        m_options |= PGO_NOTIFY;
    } else {
        m_options &= ~PGO_NOTIFY;
    }
    LayoutChildren();
}

void COptionTree::LayoutChildren() {
    if (!m_created) {
        return;
    }
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0) {
        return;
    }
    // With the panel, the bottom 50 pixels go to it and the rest to the list: height 300 gives a
    // list 250 high and the panel at y 250.
    if (m_options & PGO_INFOPANEL) {
        m_info.setGeometry(0, h - 50, w, 50);
        m_list.setGeometry(0, 0, w, std::max(0, h - 50));
    } else {
        m_list.setGeometry(0, 0, w, h);
    }
    RepaintGrid();
}

// Refuses a null item, an item already in a tree, or a parent from another tree; a null parent
// means the root. Each added item gets the next insertion number as its item data, so the first
// add gets 1.
COptionTreeItem* COptionTree::AddItem(COptionTreeItem* item, COptionTreeItem* parent, bool redraw) {
    if (!item || item->GetTree()) {
        return nullptr;
    }
    if (!parent) {
        parent = &m_root;
    } else if (parent->GetTree() != this) {
        return nullptr;
    }

    ++m_insertionCounter;
    item->SetItemData(m_insertionCounter);
    parent->AppendChild(*item);
    m_rows.Inserted(*item);

    SendNotify(PGN_INSERTED, item);
    if (m_created && m_redrawEnabled) {
        RecalcScrollRange();
        if (redraw) {
            RepaintGrid();
        }
    }
    return item;
}

void COptionTree::RemoveItem(COptionTreeItem* item, bool redraw) {
    if (item && item->GetTree() != this) {
        return;
    }
    // Counted once per call, recursive calls included; ToggleItem compares it to detect removals
    // made while the owner answered a notification.
    ++m_removalCount;
    // The notification for an item goes out before those of its children, so the owner hears of a
    // parent before its descendants.
    SendNotify(PGN_DELETING, item);
    if (!item) {
        item = &m_root;
    }
    // Children go first to last; the chain is read anew each time because the owner may
    // change it while answering PGN_DELETING.
    while (COptionTreeItem* child = item->GetFirstChild()) {
        RemoveItem(child, redraw);
    }
    if (item == &m_root) {
        return;
    }
    // The layout is invalidated so the next use rebuilds it without this row, and focus is cleared
    // if this was the focused item.
    item->Unlink();
    m_rows.Invalidate();
    if (item == m_focused) {
        SetFocusedItem(nullptr);
    }
    // An editor that has the keyboard focus ends its edit before it goes.
    if (auto* window = dynamic_cast<QWidget*>(item)) {
        const QWidget* focus = window->window()->focusWidget();
        if (focus && (focus == window || window->isAncestorOf(focus))) {
            m_list.setFocus(Qt::OtherFocusReason);
        }
    }
    item->Discard();
    if (m_created && m_redrawEnabled) {
        RecalcScrollRange();
        if (redraw) {
            RepaintGrid();
        }
    }
}

// Changes only the focus pointer; it does not select the item or notify the owner.
void COptionTree::SetFocusedItem(COptionTreeItem* item) {
    m_focused = item;
    if (item) {
        ScrollIntoView(item);
    }
    RepaintGrid();
}

void COptionTree::EnsureLayout() {
    if (!m_rows.IsValid()) {
        m_rows.Rebuild(m_root);
    }
}

const COptionTreeRows& COptionTree::GetLayout() {
    EnsureLayout();
    return m_rows;
}

// Gives null for an item of another tree, or for one with no row, such as a child of a collapsed
// item.
const COptionTreeRows::Row* COptionTree::FindRow(const COptionTreeItem& item) {
    if (item.GetTree() != this) {
        return nullptr;
    }
    EnsureLayout();
    return m_rows.Find(item);
}

bool COptionTree::IsItemShown(const COptionTreeItem* item) {
    return item && FindRow(*item);
}

COptionTree::RowRects COptionTree::GetRowRects(const COptionTreeRows::Row& row) const {
    const int top = row.top - m_scrollPosition;
    const int bottom = top + row.item->GetHeight();
    const QRect client = m_list.ClientRect();
    const int right = client.left() + client.width();
    RowRects rects;
    rects.row = EdgeRect(0, top, right, bottom);
    rects.labelArea =
        EdgeRect(row.indent + 16, top, row.item->IsCategory() ? right : m_divider, bottom);
    rects.labelText = rects.labelArea.adjusted(5, 0, 0, 0);
    rects.value = EdgeRect(m_divider + 5, top, right, bottom - 1);
    return rects;
}

// The point is moved into content coordinates, and the row found is accepted only if it starts at
// or above y; otherwise the result is null.
COptionTreeItem* COptionTree::ItemFromPoint(QPoint listPoint) {
    const auto& rows = GetLayout().GetRows();
    const int y = listPoint.y() + m_scrollPosition;
    const std::size_t index = m_rows.FirstEndingBelow(y);
    return index < rows.size() && rows[index].top <= y ? rows[index].item : nullptr;
}

// The order of the tests matters. With divider 100, x 97 on a non-category row is the divider and
// x 106 is a value; a category at x 105 falls to the expand box or the label. The expand box is
// tested in content coordinates.
int COptionTree::HitTestPoint(QPoint listPoint) {
    const COptionTreeItem* row = ItemFromPoint(listPoint);
    if (!row) {
        return PGHT_NOWHERE;
    }
    const int x = listPoint.x();
    if (!row->IsCategory() && x >= m_divider - 5 && x <= m_divider + 5) {
        return PGHT_DIVIDER;
    }
    if (x > m_divider + 5) {
        return PGHT_VALUE;
    }
    if (row->GetExpandRect().contains(QPoint(x, listPoint.y() + m_scrollPosition))) {
        return PGHT_EXPANDBOX;
    }
    return PGHT_LABEL;
}

// At least 16, and once created with a non-empty rect at most width plus 16: with width 200, 300
// becomes 216 and 5 becomes 16.
void COptionTree::SetDivider(int x) {
    x = std::max(x, 16);
    if (m_created && !rect().isEmpty()) {
        x = std::min(x, width() + 16);
    }
    m_divider = x;
    RepaintGrid();
}

void COptionTree::RecalcLayout(bool repaint) {
    if (!m_created || !m_redrawEnabled) {
        return;
    }
    RecalcScrollRange();
    if (repaint) {
        RepaintGrid();
    }
}

// The page is the client height plus one, and the largest position is the total extent minus the
// page.
void COptionTree::RecalcScrollRange() {
    if (!m_created) {
        return;
    }
    const int total = GetTotalExtent();
    const int page = m_list.ClientRect().height() + 1;
    // Keeping the position inside the range also when the content shrinks keeps the view
    // and the scroll bar in step.
    m_scrollPosition = std::clamp(m_scrollPosition, 0, std::max(0, total - page));
    m_list.ScheduleScrollBarUpdate();
    SetDivider(m_divider);
}

// A line step is 21 pixels and a page step is the client height plus one; ThumbTrack jumps to
// thumbPosition. With total 500, page 201 and position 290, LineDown gives 311, which is clamped
// to 299.
void COptionTree::Scroll(ScrollRequest request, int thumbPosition) {
    m_list.setFocus(Qt::OtherFocusReason);
    const int page = m_list.ClientRect().height() + 1;
    const int total = GetTotalExtent();
    int position = m_scrollPosition;
    switch (request) {
    case ScrollRequest::LineUp:
        position -= 21;
        break;
    case ScrollRequest::LineDown:
        position += 21;
        break;
    case ScrollRequest::PageUp:
        position -= page;
        break;
    case ScrollRequest::PageDown:
        position += page;
        break;
    case ScrollRequest::ThumbTrack:
        position = thumbPosition;
        break;
    case ScrollRequest::None:
        break;
    }
    // Clamped to the top last, so content shorter than the page never scrolls.
    position = std::max(std::min(position, total - page), 0);
    m_scrollPosition = position;
    m_list.UpdateScrollBar();
    m_list.Redraw();
}

void COptionTree::ScrollIntoView(COptionTreeItem* item) {
    if (!item || item->GetTree() != this) {
        return;
    }
    // Every ancestor of a hidden item is expanded; if the item is still not shown afterwards,
    // nothing scrolls.
    if (!IsItemShown(item)) {
        for (COptionTreeItem* ancestor = item->GetParent(); ancestor;
             ancestor = ancestor->GetParent()) {
            ancestor->Expand(true);
        }
        if (m_redrawEnabled) {
            RecalcScrollRange();
            RepaintGrid();
        }
    }
    if (!IsItemShown(item)) {
        return;
    }
    const QRect client = m_list.ClientRect();
    // The highest position where a full row still fits: with scroll 0, client height 200 and row
    // height 20, that is 180.
    const int visibleBottom = m_scrollPosition + client.height() - item->GetHeight();
    const QPoint location = item->GetLocation();
    const bool inside = location.x() >= client.left() && location.x() <= client.right() &&
                        location.y() >= m_scrollPosition && location.y() < visibleBottom;
    if (inside) {
        return;
    }
    if (location.y() >= m_scrollPosition) {
        // The row ends up with one row height of space below it.
        Scroll(ScrollRequest::ThumbTrack,
               location.y() - (visibleBottom - m_scrollPosition) + item->GetHeight());
    } else {
        Scroll(ScrollRequest::ThumbTrack, location.y());
    }
}

// A null candidate keeps the current focus but still reselects it alone. PGN_SELCHANGED goes out
// only when the focus pointer changed. The candidate is returned, so the result is null when
// nothing moved, even if an item stays focused.
COptionTreeItem* COptionTree::ApplyFocusMove(COptionTreeItem* candidate) {
    COptionTreeItem* before = m_focused;
    if (candidate) {
        m_focused = candidate;
        ScrollIntoView(candidate);
        RepaintGrid();
    }
    if (m_focused) {
        SelectSubtree(nullptr, false);
        m_focused->Select(true);
    }
    if (m_focused != before) {
        SendNotify(PGN_SELCHANGED, m_focused);
    }
    return candidate;
}

COptionTreeItem* COptionTree::MoveFocusFirst() {
    const auto& rows = GetLayout().GetRows();
    if (!rows.empty()) {
        return ApplyFocusMove(rows.front().item);
    }
    // Nothing shown: nothing stays focused either.
    if (m_focused) {
        m_focused = nullptr;
        RepaintGrid();
        SendNotify(PGN_SELCHANGED, nullptr);
    }
    return nullptr;
}

COptionTreeItem* COptionTree::MoveFocusLast() {
    const auto& rows = GetLayout().GetRows();
    // With no rows, ApplyFocusMove gets null, so any current focus is kept, unlike in
    // MoveFocusFirst.
    return ApplyFocusMove(rows.empty() ? nullptr : rows.back().item);
}

COptionTreeItem* COptionTree::MoveFocusNext() {
    const auto& rows = GetLayout().GetRows();
    COptionTreeItem* candidate = nullptr;
    // With no focus, the move starts at the first row. From the last row, or from a focused item
    // that has no row, there is no move.
    if (!m_focused) {
        candidate = rows.empty() ? nullptr : rows.front().item;
    } else if (const COptionTreeRows::Row* row = FindRow(*m_focused);
               row && row + 1 != rows.data() + rows.size()) {
        candidate = row[1].item;
    }
    return ApplyFocusMove(candidate);
}

COptionTreeItem* COptionTree::MoveFocusPrevious() {
    const auto& rows = GetLayout().GetRows();
    COptionTreeItem* candidate = nullptr;
    // The mirror of MoveFocusNext: with no focus, the move starts at the last row; the first row
    // or a hidden focus gives no move.
    if (!m_focused) {
        candidate = rows.empty() ? nullptr : rows.back().item;
    } else if (const COptionTreeRows::Row* row = FindRow(*m_focused); row && row != rows.data()) {
        candidate = row[-1].item;
    }
    return ApplyFocusMove(candidate);
}

// A null item means the whole tree; the root itself is never passed to the callback.
void COptionTree::SelectSubtree(COptionTreeItem* item, bool select) {
    ForEachItem(item ? item : &m_root, [select](COptionTree&, COptionTreeItem& each) {
        each.Select(select);
        return true;
    });
}

bool COptionTree::ForEachItem(COptionTreeItem* item, const ItemCallback& callback) {
    if (!item || !callback) {
        return false;
    }
    return ForEachBelow(*item, callback);
}

// Visits in pre-order. A false from the callback skips that item's children and makes the result
// false, but its siblings are still visited.
bool COptionTree::ForEachBelow(COptionTreeItem& item, const ItemCallback& callback) {
    if (&item != &m_root && !callback(*this, item)) {
        return false;
    }
    bool result = true;
    for (COptionTreeItem* child = item.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!ForEachBelow(*child, callback)) {
            result = false;
        }
    }
    return result;
}

void COptionTree::RefreshItems(COptionTreeItem* item) {
    ForEachItem(item ? item : &m_root, [](COptionTree&, COptionTreeItem& each) {
        each.OnRefresh();
        return true;
    });
    if (m_created && m_redrawEnabled) {
        RecalcScrollRange();
        RepaintGrid();
    }
}

// Only informs the items; it neither recalculates the scroll range nor repaints.
void COptionTree::NotifyLayoutChanged() {
    ForEachItem(&m_root, [](COptionTree&, COptionTreeItem& each) {
        each.OnLayoutChanged();
        return true;
    });
}

// Returns 0 when nothing is sent, which is the same answer as a target that allows the action;
// ToggleItem and ToggleFocusedItem treat nonzero as a veto.
int COptionTree::SendNotify(int code, COptionTreeItem* item) {
    if (!m_created || !(m_options & PGO_NOTIFY) || !m_target) {
        return 0;
    }
    if (m_targetIsObject && m_targetObject.isNull()) {
        return 0;
    }
    if (!IsKnownNotification(code)) {
        return 0;
    }
    const PGNOTIFY notify{this, m_controlId, code, item};
    return m_target->OnOptionTreeNotify(m_controlId, notify);
}

// A nonzero answer to PGN_EXPANDING cancels the toggle. Afterwards the focus is dropped if the
// toggle hid the focused item.
bool COptionTree::ToggleItem(COptionTreeItem& item) {
    const quint64 removals = m_removalCount;
    if (SendNotify(PGN_EXPANDING, &item) != 0) {
        return false;
    }
    // The item cannot be trusted any more if the owner removed rows while answering.
    if (removals == m_removalCount) {
        item.Expand(!item.IsExpanded());
    }
    RecalcScrollRange();
    m_list.Redraw();
    DropHiddenFocus();
    return true;
}

// State 1 expands, 0 collapses and -1 flips. Any other value changes nothing, but the scroll range
// is still recalculated.
void COptionTree::ToggleFocusedItem(int state) {
    COptionTreeItem* item = m_focused;
    if (!item || !item->GetFirstChild()) {
        return;
    }
    if (state == -1) {
        state = item->IsExpanded() ? 0 : 1;
    }
    if (SendNotify(PGN_EXPANDING, item) != 0) {
        return;
    }
    if (m_focused == item) { // a removed row is never focused
        if (!item->IsExpanded() && state == 1) {
            item->Expand(true);
        } else if (item->IsExpanded() && state == 0) {
            item->Expand(false);
        }
    }
    RecalcScrollRange();
    m_list.Redraw();
    DropHiddenFocus();
}

// When the focused item sits in a collapsed branch, it is deselected and focus is cleared,
// followed by PGN_SELCHANGED with null.
void COptionTree::DropHiddenFocus() {
    if (!m_focused || IsItemShown(m_focused)) {
        return;
    }
    m_focused->Select(false);
    SetFocusedItem(nullptr);
    SendNotify(PGN_SELCHANGED, nullptr);
    m_list.Redraw();
}

void COptionTree::RepaintGrid() {
    if (!m_created) {
        return;
    }
    m_list.Redraw();
    m_info.Redraw();
}

// The reference points into the shared fonts, which the next ReloadFonts or the last destructor
// replaces or frees.
const QFont& COptionTree::GetNormalFont() {
    if (!Fonts()) {
        ReloadFonts();
    }
    return Fonts()->normal;
}

const QFont& COptionTree::GetBoldFont() {
    if (!Fonts()) {
        ReloadFonts();
    }
    return Fonts()->bold;
}

// Starts from the application's menu font; bold is a copy of normal with bold weight.
void COptionTree::ReloadFonts() {
    auto fonts = std::make_unique<SharedFonts>();
    fonts->normal = QApplication::font("QMenu");
    // The classic face when it is installed (exact, case-sensitive name); otherwise the
    // classic fallback name, for which the font system picks its nearest match.
    const QString face = QFontDatabase::families().contains(QStringLiteral("Tahoma"))
                             ? QStringLiteral("Tahoma")
                             : QStringLiteral("MS Sans Serif");
    fonts->normal.setFamilies({face});
    fonts->normal.setStyleHint(QFont::SansSerif);
    fonts->bold = fonts->normal;
    fonts->bold.setWeight(QFont::Bold);
    // The whole set is replaced at once, so references returned earlier become invalid.
    Fonts() = std::move(fonts);
}

void COptionTree::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutChildren();
}

void COptionTree::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    // The fonts are shared, so a reload in one tree changes them for every tree.
    case QEvent::ApplicationFontChange:
        ReloadFonts();
        RepaintGrid();
        break;
    case QEvent::EnabledChange:
        RepaintGrid();
        break;
    default:
        break;
    }
}

void COptionTree::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    RepaintGrid();
}

void COptionTree::paintEvent(QPaintEvent*) {
    // The row list and the panel cover the whole grid and paint themselves.
}
