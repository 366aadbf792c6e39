#include "optiontree/COptionTreeItemComboBox.h"

#include "optiontree/COptionTree.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

COptionTreeItemComboBox::COptionTreeItemComboBox() {
    SetItemType(PGIT_COMBOBOX);
    hide();
    connect(this, &QComboBox::activated, this, &COptionTreeItemComboBox::OnUserSelection);
}

bool COptionTreeItemComboBox::Create() {
    if (!GetTree() || m_windowCreated) {
        return false;
    }
    setObjectName(QStringLiteral("editor%1").arg(GetItemData()));
    setGeometry(GetValueRect());
    hide();
    m_windowCreated = true;
    return true;
}

void COptionTreeItemComboBox::DrawValue(QPainter& painter, const QRect& valueRect) {
    // An open list shows the value itself; a hidden one whose edit is still winding up does not.
    if ((m_inEdit && !isHidden()) || !GetTree() || !m_windowCreated) {
        return;
    }
    PlaceOnValueRect(*this);
    DrawValueText(painter, valueRect, currentText());
}

void COptionTreeItemComboBox::OnActivate() {
    if (!m_windowCreated) {
        return;
    }
    ShowEditor(*this);
    PlaceOnValueRect(*this);
    // The open list gets the drop height as room for its entries.
    setMaxVisibleItems(std::max(1, m_dropHeight / std::max(1, fontMetrics().height())));
    setFocus(Qt::OtherFocusReason);
}

void COptionTreeItemComboBox::OnLayoutChanged() {
    if (!m_windowCreated) {
        return;
    }
    PlaceOnValueRect(*this);
    if (!m_inEdit) {
        HideEditor(*this);
    }
}

void COptionTreeItemComboBox::OnRefresh() {
    if (m_windowCreated) {
        PlaceOnValueRect(*this);
    }
}

void COptionTreeItemComboBox::OnEndEdit() {
    HideEditor(*this);
}

void COptionTreeItemComboBox::OnUnselected() {
    HideEditor(*this);
}

void COptionTreeItemComboBox::DestroyEditor() {
    hide();
    setParent(nullptr);
    m_windowCreated = false;
}

void COptionTreeItemComboBox::OnUserSelection(int index) {
    if (index == m_savedSelection) {
        return; // the same entry chosen again changes nothing
    }
    EventScope scope(*this);
    m_savedSelection = index;
    FinishEdit(false, true);
}

bool COptionTreeItemComboBox::event(QEvent* event) {
    // Tab stays in the list instead of moving the focus elsewhere.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return QComboBox::event(event);
}

bool COptionTreeItemComboBox::IsInOwnPopup(const QWidget* widget) const {
    // Opening the list hands the keyboard focus to the list's view, which is part of the edit.
    return widget && view() && (widget == view() || view()->window()->isAncestorOf(widget));
}

void COptionTreeItemComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    if (event->reason() == Qt::PopupFocusReason || m_inEdit) {
        return; // back from the open list: still the same edit
    }
    m_inEdit = true;
    m_savedSelection = currentIndex();
}

void COptionTreeItemComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || IsInOwnPopup(QApplication::focusWidget()) ||
        !GetTree()) {
        return;
    }
    EventScope scope(*this);
    m_inEdit = false;
    FinishEdit(true, false);
}

void COptionTreeItemComboBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        event->accept();
        EventScope scope(*this);
        FinishEdit(true, true);
        return;
    }
    case Qt::Key_Escape: {
        event->accept();
        EventScope scope(*this);
        setCurrentIndex(m_savedSelection);
        FinishEdit(true, false);
        return;
    }
    default:
        QComboBox::keyPressEvent(event);
    }
}
