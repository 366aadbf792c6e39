/*
 * Paints the grid's description panel: the focused item's label in bold at the top and its
 * description text below it, both word-wrapped inside a sunken panel. The title and description
 * are read from the grid's focused item at each paint. With no focused item, they fall back to
 * fixed prompts when PGO_DEFAULTINFO is set, and are empty otherwise. Redraw merges repeated
 * requests through m_redrawPending, which paintEvent clears.
 */
#include "optiontree/COptionTreeInfo.h"

#include "optiontree/COptionTree.h"
#include "optiontree/OptionTreeColors.h"

#include <QPainter>
#include <qdrawutil.h>

COptionTreeInfo::COptionTreeInfo(COptionTree& tree) : QWidget(&tree), m_tree(tree) {
    setObjectName(QStringLiteral("optionTreeInfo"));
    // paintEvent fills its whole rect, so Qt can skip erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

QString COptionTreeInfo::GetTitle() const {
    if (const COptionTreeItem* focused = m_tree.GetFocusedItem()) {
        return focused->GetLabel();
    }
    if (m_tree.GetOptions() & PGO_DEFAULTINFO) {
        return QStringLiteral("No Item Selected");
    }
    return {};
}

QString COptionTreeInfo::GetDescription() const {
    if (const COptionTreeItem* focused = m_tree.GetFocusedItem()) {
        return focused->GetInfoText();
    }
    if (m_tree.GetOptions() & PGO_DEFAULTINFO) {
        return QStringLiteral("Select an item to see its description.");
    }
    return {};
}

void COptionTreeInfo::Redraw() {
    // No request is recorded while the panel is hidden or updates are off, so a call after showing
    // it still schedules a paint.
    if (!m_redrawPending && isVisible() && updatesEnabled()) {
        m_redrawPending = true;
        update();
    }
}

void COptionTreeInfo::paintEvent(QPaintEvent*) {
    m_redrawPending = false;
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, OptionTreeSysColor(SysColor::ButtonFace));
    qDrawShadePanel(&painter, client, palette(), true, 1);
    const QRect inner = client.adjusted(4, 4, -4, -4);

    painter.setPen(m_tree.isEnabled() ? OptionTreeSysColor(SysColor::ButtonText)
                                      : OptionTreeSysColor(SysColor::GrayText));
    painter.setFont(COptionTree::GetBoldFont());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const QString title = GetTitle();
    // An empty title leaves a zero-height rect at the inner top, so the description starts right
    // there.
    QRect titleRect(inner.left(), inner.top(), inner.width(), 0);
    if (!title.isEmpty()) {
        // The title is measured against a very tall rect so that its full wrapped height is found.
        // For example, a title that wraps to two 16-pixel lines gives a height of 32, and the
        // description starts 32 pixels lower.
        titleRect = painter.boundingRect(QRect(inner.left(), inner.top(), inner.width(), 0x7fff),
                                         flags, title);
        painter.drawText(titleRect, flags, title);
    }

    painter.setFont(COptionTree::GetNormalFont());
    const QRect descriptionRect(QPoint(inner.left(), titleRect.top() + titleRect.height()),
                                QPoint(inner.right(), inner.bottom()));
    // The clip keeps a long description from painting past the inner bottom onto the shaded
    // border.
    painter.setClipRect(descriptionRect);
    painter.drawText(descriptionRect, flags, GetDescription());
}
