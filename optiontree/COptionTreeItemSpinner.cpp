/*
 * Builds a spinner row on COptionTreeSpinnerButton, which owns the text field reached through
 * GetEdit and calls OnSpinChanged. Focus on the spinner opens the edit and saves the field text. A
 * step saves the new text and reports it at once. Escape, leaving the spinner, or a spin change
 * with any key other than 13 writes the saved text back before finishing. Leaving for the
 * spinner's own field or for a popup does not end the edit.
 */
#include "optiontree/COptionTreeItemSpinner.h"

#include "optiontree/COptionTree.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

COptionTreeItemSpinner::COptionTreeItemSpinner() = default;

// All of the work, including the grid and once-only checks, is done by the base class.
bool COptionTreeItemSpinner::Create(quint32 options, double value, double minimum, double maximum) {
    return CreateSpinnerWindow(options, value, minimum, maximum);
}

void COptionTreeItemSpinner::DrawValue(QPainter& painter, const QRect& valueRect) {
    // An open spinner shows the value itself; a hidden one whose edit is still winding up (its
    // cancel message is on the way) does not.
    if ((m_inEdit && !isHidden()) || !GetTree()) {
        return;
    }
    // Outside an edit a created spinner is kept on the value rectangle but hidden, so the painted
    // text shows in its place.
    if (IsWindowCreated()) {
        PlaceOnValueRect(*this);
        if (!isHidden()) {
            hide();
        }
    }
    DrawValueText(painter, valueRect, GetEditText());
}

void COptionTreeItemSpinner::OnActivate() {
    if (!IsWindowCreated()) {
        return;
    }
    ShowEditor(*this);
    GetEdit().show();
    PlaceOnValueRect(*this);
    // The spinner takes focus first so focusInEvent opens the edit and saves the text; the field
    // then takes focus, and focusOutEvent's check of the focused widget keeps that hand-over from
    // ending the edit.
    setFocus(Qt::OtherFocusReason);
    GetEdit().setFocus(Qt::OtherFocusReason);
    GetEdit().selectAll();
}

void COptionTreeItemSpinner::OnLayoutChanged() {
    if (!IsWindowCreated()) {
        return;
    }
    PlaceOnValueRect(*this);
    if (!m_inEdit) {
        HideEditor(*this);
    }
}

void COptionTreeItemSpinner::OnRefresh() {
    if (IsWindowCreated()) {
        PlaceOnValueRect(*this);
    }
}

void COptionTreeItemSpinner::OnEndEdit() {
    HideEditorWindow(GetEdit(), this);
    HideEditor(*this);
}

void COptionTreeItemSpinner::OnUnselected() {
    HideEditor(*this);
}

void COptionTreeItemSpinner::DestroyEditor() {
    DestroySpinnerWindow();
}

void COptionTreeItemSpinner::OnSpinChanged(int flag, int key) {
    // Flag 1 stores the stepped text as the saved text, so a later restore keeps it, and reports
    // with false as the first FinishEdit argument.
    if (flag == 1) {
        GetEdit().SetSavedText(GetEditText());
        FinishEdit(false, true);
        return;
    }
    // Cleared first so DrawValue paints the value again once the spinner hides.
    m_inEdit = false;
    // Any key value other than 13 puts the saved text back; 13 keeps the text and passes true as
    // FinishEdit's second argument.
    if (key != 13) {
        GetEdit().setText(GetEdit().GetSavedText());
    }
    FinishEdit(true, key == 13);
}

void COptionTreeItemSpinner::focusInEvent(QFocusEvent* event) {
    COptionTreeSpinnerButton::focusInEvent(event);
    if (event->reason() == Qt::PopupFocusReason) {
        return;
    }
    m_inEdit = true;
    GetEdit().SetSavedText(GetEditText());
    // A click on the spinner while its field is showing hands the focus on to the field.
    if (event->reason() == Qt::MouseFocusReason && GetEdit().isVisible()) {
        GetEdit().setFocus(Qt::MouseFocusReason); // typing goes on in the field
    }
}

void COptionTreeItemSpinner::focusOutEvent(QFocusEvent* event) {
    COptionTreeSpinnerButton::focusOutEvent(event);
    // Focus going to a popup or into the spinner's own field, or an item with no grid, leaves the
    // edit open.
    if (event->reason() == Qt::PopupFocusReason || !GetTree() ||
        QApplication::focusWidget() == &GetEdit()) {
        return;
    }
    EventScope scope(*this);
    m_inEdit = false;
    FinishEdit(true, false);
}

void COptionTreeItemSpinner::keyPressEvent(QKeyEvent* event) {
    // Every key is accepted, so none travels on to the parent widgets.
    event->accept();
    EventScope scope(*this);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FinishEdit(true, true);
        break;
    case Qt::Key_Escape:
        GetEdit().setText(GetEdit().GetSavedText());
        FinishEdit(true, false);
        break;
    default:
        break;
    }
}
