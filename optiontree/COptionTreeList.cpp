/*
 * Scroll area inside COptionTree that paints the visible rows and turns mouse, wheel and keyboard
 * input into calls on the tree. The tree owns the scroll position: the scroll bar is mirrored from
 * it by UpdateScrollBar, and the bar's actions become Scroll requests that the tree may correct. A
 * paint draws the rows the layout lists, then moves each editor registered with KeepEditorPlaced
 * onto its value rectangle. Repaints and scroll bar updates are coalesced by flags. The mouse
 * handlers compare the tree's removal count before and after notifications, and stop if the owner
 * removed rows in response.
 */
#include "optiontree/COptionTreeList.h"

#include "optiontree/COptionTree.h"
#include "optiontree/OptionTreeColors.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// Turns exclusive right and bottom edges into a size: (10, 20, 30, 25) gives x 10, y 20, width 20,
// height 5.
QRect EdgeRect(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// Also true for an empty string, so an empty or all-space label draws no text.
bool IsBlank(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
}

} // namespace

COptionTreeList::COptionTreeList(COptionTree& tree) : QAbstractScrollArea(&tree), m_tree(tree) {
    setObjectName(QStringLiteral("optionTreeList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(21);
    // actionTriggered fires before the bar applies the move, which lets OnScrollAction replace the
    // outcome with the grid's.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            &COptionTreeList::OnScrollAction);
    hide();
}

QRect COptionTreeList::ClientRect() const {
    return viewport()->rect();
}

void COptionTreeList::UpdateScrollBar() {
    m_scrollBarUpdatePending = false;
    // The page is the viewport height plus one, and the range ends at the total extent minus the
    // page, never below 0: extent 500 and height 199 give page 200 and range 0 to 300.
    const int page = ClientRect().height() + 1;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, m_tree.GetTotalExtent() - page));
    bar->setValue(m_tree.GetScrollPosition());
}

void COptionTreeList::ScheduleScrollBarUpdate() {
    // However many calls arrive before the event loop runs, only one UpdateScrollBar is queued; it
    // clears the flag as it starts.
    if (!m_scrollBarUpdatePending) {
        m_scrollBarUpdatePending = true;
        QMetaObject::invokeMethod(this, &COptionTreeList::UpdateScrollBar, Qt::QueuedConnection);
    }
}

void COptionTreeList::OnScrollAction(int action) {
    QScrollBar* bar = verticalScrollBar();
    COptionTree::ScrollRequest request = COptionTree::ScrollRequest::None;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        request = COptionTree::ScrollRequest::LineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        request = COptionTree::ScrollRequest::LineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        request = COptionTree::ScrollRequest::PageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        request = COptionTree::ScrollRequest::PageDown;
        break;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        // Dragging the thumb and jumping to either end all pass the slider position as the
        // thumb-track target.
        request = COptionTree::ScrollRequest::ThumbTrack;
        break;
    default:
        break;
    }
    // The bar has already moved its slider by its own rules; the grid's position wins.
    m_tree.Scroll(request, bar->sliderPosition());
    bar->setSliderPosition(m_tree.GetScrollPosition());
}

void COptionTreeList::scrollContentsBy(int, int) {
    // Rows are placed from the grid's scroll position at every paint; nothing to move here.
}

// Returns the text unchanged if it fits with the margin. Otherwise it returns the longest prefix
// plus "..." that fits. If none fits, it returns the first character plus "...", even when that is
// too wide.
QString COptionTreeList::FitText(const QFontMetrics& metrics, const QString& text, int width,
                                 int margin) {
    if (text.isEmpty() || metrics.horizontalAdvance(text) + margin <= width) {
        return text;
    }
    const QString ellipsis = QStringLiteral("...");
    const int ellipsisWidth = metrics.horizontalAdvance(ellipsis);
    for (qsizetype k = text.size() - 1; k >= 1; --k) {
        // A low surrogate at k would cut a pair, so the loop moves on and cuts before the high
        // surrogate instead.
        if (text.at(k).isLowSurrogate()) {
            continue; // never split a character in two
        }
        if (margin + ellipsisWidth + metrics.horizontalAdvance(text.left(k)) <= width) {
            return text.left(k) + ellipsis;
        }
    }
    // The fallback keeps a whole first character when it is a surrogate pair.
    const qsizetype first = (text.size() > 1 && text.at(0).isHighSurrogate()) ? 2 : 1;
    return text.left(first) + ellipsis;
}

void COptionTreeList::paintEvent(QPaintEvent*) {
    // Cleared first so a Redraw during this paint can schedule the next one.
    m_redrawPending = false;
    const COptionTreeRows& layout = m_tree.GetLayout();
    const std::vector<COptionTreeRows::Row>& rows = layout.GetRows();

    QPainter painter(viewport());
    const QRect client = ClientRect();
    const bool enabled = m_tree.isEnabled();
    const quint32 options = m_tree.GetOptions();
    const QColor window = OptionTreeSysColor(SysColor::Window);
    const QColor buttonFace = OptionTreeSysColor(SysColor::ButtonFace);
    const QColor shadow = OptionTreeSysColor(SysColor::ButtonShadow);

    // Button face under everything, the window colour 2 pixels inside when enabled, and the
    // 16-pixel left margin shaded unless enabled without PGO_SHADEMARGIN.
    painter.fillRect(client, buttonFace);
    painter.fillRect(client.adjusted(2, 2, -2, -2), enabled ? window : buttonFace);
    painter.fillRect(QRect(0, 0, 16, client.height()),
                     (!(options & PGO_SHADEMARGIN) && enabled) ? window : buttonFace);

    // Only the rows that reach into the window are drawn, found from the scroll position.
    painter.setClipRect(client);
    const int scroll = m_tree.GetScrollPosition();
    // Starts at the first row ending below the scroll position and stops at the first row whose
    // top, in viewport pixels, lies past the bottom edge.
    for (std::size_t i = layout.FirstEndingBelow(scroll);
         i < rows.size() && rows[i].top - scroll <= client.height(); ++i) {
        PaintRow(painter, rows[i], client);
    }
    painter.setClipping(false);
    // Editors are realigned on every paint, after the rows, so they follow scrolling and resizing.
    PlaceEditors();

    painter.fillRect(QRect(16, 0, 1, client.height()), shadow);
    qDrawShadePanel(&painter, client, palette(), true, 1);

    // The divider drag band is 4 pixels wide, centred on m_dragX, and XOR-drawn over the rows.
    if (m_dragging) {
        const QRect band(m_dragX - 2, 0, 4, client.height());
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setBrushOrigin(band.left(), 0);
        painter.fillRect(band, QBrush(Qt::white, Qt::Dense4Pattern));
    }
}

// A category row is filled across from the margin, and other rows are filled right of the divider.
// The label is drawn into the label rectangles from GetRowRects, and the item paints its own value
// clipped to the value rectangle.
void COptionTreeList::PaintRow(QPainter& painter, const COptionTreeRows::Row& row,
                               const QRect& client) {
    COptionTreeItem& item = *row.item;
    const COptionTree::RowRects rects = m_tree.GetRowRects(row);
    const bool enabled = m_tree.isEnabled();
    const bool category = item.IsCategory();
    const int divider = m_tree.GetDivider();
    const int height = item.GetHeight();
    const int top = rects.row.top();
    const int bottom = top + height;
    const int right = client.left() + client.width();
    const QColor window = OptionTreeSysColor(SysColor::Window);
    const QColor shadow = OptionTreeSysColor(SysColor::ButtonShadow);
    const QRect& labelArea = rects.labelArea;

    if (category) {
        const bool plain = !(m_tree.GetOptions() & PGO_SHADECATEGORIES) && enabled;
        painter.fillRect(QRect(client.left() + 16, top, client.width() + 1, height),
                         plain ? window : item.GetCategoryColor());
    } else {
        // Stopping at right - 2 and bottom - 1 leaves room for the frame and the row's bottom
        // line.
        painter.fillRect(EdgeRect(divider, top, right - 2, bottom - 1), item.GetValueBackColor());
    }

    if (item.GetFirstChild()) {
        PaintExpandBox(painter, item, top);
    }

    painter.save();
    // Only non-category rows clip and fill the label area; a category label may run across the
    // value column.
    if (!category) {
        painter.setClipRect(labelArea, Qt::IntersectClip);
        painter.fillRect(labelArea, item.GetLabelBackColor());
    }
    const QRect& textRect = rects.labelText;
    if (!IsBlank(item.GetLabel())) {
        const QFont& font = category ? COptionTree::GetBoldFont() : COptionTree::GetNormalFont();
        QColor textColor = item.GetLabelTextColor();
        // A selected label is highlighted from the margin to 5 pixels past the label area; a
        // disabled grid's grey text overrides the selection colour.
        if (item.IsSelected()) {
            painter.fillRect(EdgeRect(16, labelArea.top(), labelArea.left() + labelArea.width() + 5,
                                      labelArea.top() + labelArea.height()),
                             OptionTreeSysColor(SysColor::Highlight));
            textColor = OptionTreeSysColor(SysColor::ButtonHighlight);
        }
        if (!enabled) {
            textColor = OptionTreeSysColor(SysColor::GrayText);
        }
        const QFontMetrics metrics(font);
        const QString fitted = FitText(metrics, item.GetLabel(), textRect.width(), 1);
        painter.setFont(font);
        painter.setPen(textColor);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fitted);
    }
    painter.restore();

    // Each row gets a bottom line; a category adds a top line, and other rows add the divider line
    // before their value.
    painter.fillRect(EdgeRect(16, bottom - 1, right + 16, bottom), shadow);
    if (category) {
        painter.fillRect(EdgeRect(16, top - 1, right + 16, top), shadow);
    } else {
        painter.fillRect(QRect(divider, top, 1, height), shadow);
        painter.save();
        painter.setClipRect(rects.value, Qt::IntersectClip);
        item.DrawValue(painter, rects.value);
        painter.restore();
    }
}

// Draws a 9 by 9 box 4 pixels from the left and 5 below the row top, with a minus bar and, only
// while collapsed, a vertical bar making a plus; category rows keep their row fill inside the box.
void COptionTreeList::PaintExpandBox(QPainter& painter, const COptionTreeItem& item, int top) {
    const QColor shadow = OptionTreeSysColor(SysColor::ButtonShadow);
    const int left = 4;
    const int boxTop = top + 5;
    if (!item.IsCategory()) {
        painter.fillRect(QRect(left, boxTop, 9, 9), OptionTreeSysColor(SysColor::Window));
    }
    painter.fillRect(QRect(left, boxTop, 9, 1), shadow);
    painter.fillRect(QRect(left, boxTop + 8, 9, 1), shadow);
    painter.fillRect(QRect(left, boxTop, 1, 9), shadow);
    painter.fillRect(QRect(left + 8, boxTop, 1, 9), shadow);
    painter.fillRect(QRect(left + 2, boxTop + 4, 5, 1), Qt::black);
    if (!item.IsExpanded()) {
        painter.fillRect(QRect(left + 4, boxTop + 2, 1, 5), Qt::black);
    }
}

// No duplicates; QPointer entries become null if an editor is deleted.
void COptionTreeList::KeepEditorPlaced(QWidget& editor) {
    if (std::find(m_placedEditors.begin(), m_placedEditors.end(), &editor) ==
        m_placedEditors.end()) {
        m_placedEditors.emplace_back(&editor);
    }
}

void COptionTreeList::PlaceEditors() {
    // Drops editors that are deleted, are not items, belong to another tree or are hidden, so a
    // hidden editor must be registered again; the others are moved to their value rectangle.
    std::erase_if(m_placedEditors, [this](const QPointer<QWidget>& editor) {
        const auto* item = dynamic_cast<const COptionTreeItem*>(editor.data());
        if (!item || item->GetTree() != &m_tree || editor->isHidden()) {
            return true;
        }
        const QRect target = item->GetValueRect();
        if (editor->geometry() != target) {
            editor->setGeometry(target);
        }
        return false;
    });
}

bool COptionTreeList::AcceptsInput() const {
    return m_tree.isEnabled();
}

void COptionTreeList::Redraw() {
    QWidget* window = viewport();
    // An invisible viewport or one with updates disabled is skipped without setting the flag.
    if (!m_redrawPending && window->isVisible() && window->updatesEnabled()) {
        m_redrawPending = true;
        window->update();
    }
}

void COptionTreeList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The scroll range is recalculated before editors and the paint see the new size.
    m_tree.RecalcScrollRange();
    m_tree.NotifyLayoutChanged();
    Redraw();
}

void COptionTreeList::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    Redraw();
}

void COptionTreeList::UpdateCursor(QPoint point) {
    if (!AcceptsInput()) {
        return;
    }
    switch (m_tree.HitTestPoint(point)) {
    case PGHT_DIVIDER:
        viewport()->setCursor(Qt::SplitHCursor);
        break;
    case PGHT_EXPANDBOX:
        viewport()->setCursor(Qt::PointingHandCursor);
        break;
    default:
        viewport()->unsetCursor();
        break;
    }
}

void COptionTreeList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !AcceptsInput()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    event->accept();
    // The list takes focus before anything else.
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    const int hit = m_tree.HitTestPoint(point);
    // rowsRemoved becomes true once any row is removed, for instance by the owner handling a
    // notification, after which row may be gone.
    const quint64 removals = m_tree.GetRemovalCount();
    const auto rowsRemoved = [&] { return m_tree.GetRemovalCount() != removals; };

    if (hit == PGHT_DIVIDER) {
        // Only a 0 reply from the owner starts the divider drag.
        if (m_tree.SendNotify(PGN_DIVIDERDRAG, nullptr) == 0) {
            m_dragging = true;
            m_dragX = m_tree.GetDivider();
            Redraw();
        }
        return;
    }
    COptionTreeItem* row = m_tree.ItemFromPoint(point);
    if (hit == PGHT_EXPANDBOX) {
        if (row && row->GetFirstChild()) {
            m_tree.ToggleItem(*row);
        }
        return;
    }
    // A click below the rows clears the selection and focus and reports the change with no item.
    if (!row) {
        m_tree.SelectSubtree(nullptr, false);
        m_tree.SetFocusedItem(nullptr);
        m_tree.SendNotify(PGN_SELCHANGED, nullptr);
        Redraw();
        return;
    }
    COptionTreeItem* before = m_tree.GetFocusedItem();
    m_tree.SelectSubtree(nullptr, false);
    row->Select(true);
    if (row != before) {
        m_tree.SendNotify(PGN_SELCHANGED, row);
    }
    bool activate = false;
    // Editing is asked for only on a value click on a non-category row still present, and starts
    // only on a 0 reply for a row that is not read-only.
    if (!rowsRemoved() && hit == PGHT_VALUE && !row->IsCategory()) {
        activate = m_tree.SendNotify(PGN_BEGINEDIT, row) == 0 && !row->IsReadOnly();
    }
    if (rowsRemoved()) {
        Redraw();
        return;
    }
    // Focusing first scrolls a partly hidden row into view, so its editor opens where it
    // stays instead of being closed again by the scroll.
    m_tree.SetFocusedItem(row);
    if (activate) {
        row->Activate();
    }
    Redraw();
}

void COptionTreeList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_dragging) {
        m_dragX = point.x();
        Redraw();
    } else {
        UpdateCursor(point);
    }
    event->accept();
}

void COptionTreeList::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_dragging = false;
    const int x = event->position().toPoint().x();
    // Clamps the divider between 41 and the client width minus 25: in a 300-pixel client, x 30
    // gives 41 and x 290 gives 275.
    m_tree.SetDivider(x < 41 ? 41 : std::min(x, ClientRect().right() + 1 - 25));
    m_tree.NotifyLayoutChanged();
    Redraw();
}

// Sets the divider 5 pixels past the right edge of the widest non-empty non-category label, capped
// at the client width minus 25: a label ending at 120 gives 125.
void COptionTreeList::AutoSizeDivider() {
    int widest = 0;
    for (const COptionTreeRows::Row& row : m_tree.GetLayout().GetRows()) {
        if (!row.item->IsCategory()) {
            const QRect label = row.item->GetLabelRect();
            if (!label.isEmpty()) {
                widest = std::max(widest, label.left() + label.width());
            }
        }
    }
    m_tree.SetDivider(std::min(widest + 5, ClientRect().right() + 1 - 25));
    m_tree.NotifyLayoutChanged();
    Redraw();
}

void COptionTreeList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !AcceptsInput()) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    const QPoint point = event->position().toPoint();
    COptionTreeItem* row = m_tree.ItemFromPoint(point);
    if (row) {
        const quint64 removals = m_tree.GetRemovalCount();
        // The owner may remove rows while handling the double-click notice, and then row must not
        // be used.
        m_tree.SendNotify(PGN_DBLCLK, row);
        if (m_tree.GetRemovalCount() != removals) {
            return;
        }
    }
    const int hit = m_tree.HitTestPoint(point);
    // On a row without children, only a double-click on the divider does anything: it sizes the
    // divider to the labels.
    if (!row || !row->GetFirstChild()) {
        if (hit == PGHT_DIVIDER) {
            AutoSizeDivider();
        }
        return;
    }
    switch (hit) {
    case PGHT_DIVIDER:
        AutoSizeDivider();
        return;
    case PGHT_EXPANDBOX:
        break;
    // A double-click on the value of a non-category row is left to the editor; on a category it
    // selects and toggles like a label click.
    case PGHT_VALUE:
        if (!row->IsCategory()) {
            return;
        }
        [[fallthrough]];
    default: {
        COptionTreeItem* before = m_tree.GetFocusedItem();
        m_tree.SelectSubtree(nullptr, false);
        m_tree.SetFocusedItem(row);
        row->Select(true);
        if (row != before) {
            const quint64 removals = m_tree.GetRemovalCount();
            m_tree.SendNotify(PGN_SELCHANGED, row);
            if (m_tree.GetRemovalCount() != removals) {
                return;
            }
        }
        break;
    }
    }
    m_tree.ToggleItem(*row);
}

void COptionTreeList::wheelEvent(QWheelEvent* event) {
    event->accept();
    const int delta = event->angleDelta().y();
    if (!AcceptsInput() || delta == 0) {
        return;
    }
    // Scrolls only when the rows fill at least the viewport, and by one line per wheel event
    // whatever the size of the delta.
    if (m_tree.GetTotalExtent() >= ClientRect().height()) {
        setFocus(Qt::OtherFocusReason);
        m_tree.Scroll(delta < 0 ? COptionTree::ScrollRequest::LineDown
                                : COptionTree::ScrollRequest::LineUp);
    }
}

bool COptionTreeList::event(QEvent* event) {
    // Tab and Shift+Tab move between rows instead of leaving the grid.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void COptionTreeList::keyPressEvent(QKeyEvent* event) {
    // The list takes every key, so none reaches the dialog (Escape would close it). Keys an
    // open editor did not use arrive here too; they are not meant for the rows.
    event->accept();
    // Keys that arrive while the list lacks focus, such as ones an editor passed on, stop here.
    if (!AcceptsInput() || !hasFocus()) {
        return;
    }
    const auto activatable = [](const COptionTreeItem* item) {
        return item && !item->IsCategory() && !item->IsReadOnly();
    };
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Focus moves only from a non-category row, but the focused row is activated afterwards
        // whether or not it moved.
        const COptionTreeItem* focused = m_tree.GetFocusedItem();
        if (focused && !focused->IsCategory()) {
            // Backtab or Tab with Shift pressed moves backwards.
            const bool back =
                event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
            if (back) {
                m_tree.MoveFocusPrevious();
            } else {
                m_tree.MoveFocusNext();
            }
        }
        if (COptionTreeItem* now = m_tree.GetFocusedItem(); activatable(now)) {
            now->Activate();
        }
        Redraw();
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter both opens the editor of an editable row and calls ToggleFocusedItem with -1.
        if (COptionTreeItem* focused = m_tree.GetFocusedItem(); activatable(focused)) {
            focused->Activate();
        }
        m_tree.ToggleFocusedItem(-1);
        break;
    case Qt::Key_Home:
        // Each move function's return value decides whether a repaint is asked for.
        if (m_tree.MoveFocusFirst()) {
            Redraw();
        }
        break;
    case Qt::Key_End:
        if (m_tree.MoveFocusLast()) {
            Redraw();
        }
        break;
    case Qt::Key_Up:
        if (m_tree.MoveFocusPrevious()) {
            Redraw();
        }
        break;
    case Qt::Key_Down:
        if (m_tree.MoveFocusNext()) {
            Redraw();
        }
        break;
    case Qt::Key_Left:
        m_tree.ToggleFocusedItem(0);
        break;
    case Qt::Key_Right:
        m_tree.ToggleFocusedItem(1);
        break;
    default:
        break;
    }
}
