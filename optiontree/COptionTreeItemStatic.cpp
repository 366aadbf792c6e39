/*
 * Holds a fixed value text and an option word for a row without an editor. SetStaticText repaints
 * the list once the grid is created, and DrawValue paints the text only while the item belongs to
 * a grid.
 */
#include "optiontree/COptionTreeItemStatic.h"

#include "optiontree/COptionTree.h"

COptionTreeItemStatic::COptionTreeItemStatic() {
    SetItemType(PGIT_STATIC);
}

void COptionTreeItemStatic::SetStaticText(const QString& text) {
    m_staticText = text;
    if (GetTree() && GetTree()->IsCreated()) {
        GetTree()->GetList().Redraw();
    }
}

bool COptionTreeItemStatic::SetOption(quint32 option) {
    if (!GetTree()) {
        return false;
    }
    m_option = option;
    return true;
}

void COptionTreeItemStatic::DrawValue(QPainter& painter, const QRect& valueRect) {
    if (GetTree()) {
        DrawValueText(painter, valueRect, m_staticText);
    }
}
