/*
 * Provides the spinner's line edit, which reports to its owning spinner only through spin
 * messages. Every text change posts a repaint; Up and Down send a step that runs at once; Enter
 * and Escape post the end of the edit; and losing the focus to anything but the spinner posts
 * PGM_SPINCHANGED with flag 0. The text saved when focus arrives is what Escape puts back. The
 * context menu's commands all depend on the spinner's PGS_USEREDIT option.
 */
#include "optiontree/COptionTreeSpinnerEdit.h"

#include "optiontree/COptionTreeSpinnerButton.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

COptionTreeSpinnerEdit::COptionTreeSpinnerEdit(COptionTreeSpinnerButton& owner)
    : QLineEdit(&owner), m_owner(owner) {
    setObjectName(QStringLiteral("edit"));
    connect(this, &QLineEdit::textChanged, this,
            [this] { m_owner.PostSpinMessage(PGM_SPINREDRAW, 0, 0); });
}

bool COptionTreeSpinnerEdit::event(QEvent* event) {
    // Tab stays in the field instead of moving the focus elsewhere.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void COptionTreeSpinnerEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // A popup such as the context menu takes and returns focus; ignoring that return keeps the
    // text saved when the edit began.
    if (event->reason() != Qt::PopupFocusReason) {
        m_savedText = text();
    }
}

void COptionTreeSpinnerEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason) {
        return;
    }
    // Focus moving to the spinner itself, as a click on its buttons does, keeps the edit going.
    if (QApplication::focusWidget() != &m_owner) {
        m_owner.PostSpinMessage(PGM_SPINCHANGED, 0, 0); // leaving the spinner cancels
    }
}

void COptionTreeSpinnerEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        // The step runs synchronously, before the line edit sees the key; accepting afterwards
        // keeps the key from propagating to parent widgets.
        m_owner.SendSpinMessage(PGM_SPINUP, 0, 0);
        QLineEdit::keyPressEvent(event);
        event->accept();
        return;
    case Qt::Key_Down:
        m_owner.SendSpinMessage(PGM_SPINDOWN, 0, 0);
        QLineEdit::keyPressEvent(event);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        // The value 13 travels unchanged as the key of the PGM_SPINCHANGED that event() posts for
        // PGM_SPINENDEDIT.
        m_owner.PostSpinMessage(PGM_SPINENDEDIT, 0, 13);
        return;
    case Qt::Key_Escape:
        event->accept();
        // Restoring the text emits textChanged, so a repaint is posted ahead of the end message.
        setText(m_savedText);
        m_owner.PostSpinMessage(PGM_SPINENDEDIT, 0, 0);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

std::unique_ptr<QMenu> COptionTreeSpinnerEdit::CreateContextMenu() {
    const bool userEdit = m_owner.GetSpinnerOptions() & PGS_USEREDIT;
    const bool selection = hasSelectedText();
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    const bool clipboardText = clip && clip->hasText();

    auto menu = std::make_unique<QMenu>(this);
    const auto add = [&menu](const QString& text, int id, bool enabled) {
        QAction* action = menu->addAction(text);
        // Each action carries its command id, which contextMenuEvent hands to RunCommand.
        action->setData(id);
        action->setEnabled(enabled);
    };
    add(QStringLiteral("&Undo"), kUndo, userEdit && isUndoAvailable());
    menu->addSeparator();
    add(QStringLiteral("Cu&t"), kCut, userEdit && selection);
    add(QStringLiteral("&Copy"), kCopy, selection);
    add(QStringLiteral("&Paste"), kPaste, userEdit && clipboardText);
    add(QStringLiteral("&Delete"), kClear, userEdit && selection);
    menu->addSeparator();
    add(QStringLiteral("Select &All"), kSelectAll, userEdit && clipboardText);
    return menu;
}

void COptionTreeSpinnerEdit::RunCommand(int commandId) {
    if (!(m_owner.GetSpinnerOptions() & PGS_USEREDIT)) {
        return;
    }
    switch (commandId) {
    case kUndo:
        undo();
        break;
    case kCut:
        cut();
        break;
    case kCopy:
        copy();
        break;
    case kPaste:
        paste();
        break;
    case kClear:
        // del() with no selection would delete the character after the cursor, so Delete acts only
        // on a selection.
        if (hasSelectedText()) {
            del();
        }
        break;
    case kSelectAll:
        selectAll();
        break;
    default:
        break;
    }
}

void COptionTreeSpinnerEdit::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    const std::unique_ptr<QMenu> menu = CreateContextMenu();
    // exec blocks until the menu closes and returns null when it is dismissed; the unique_ptr
    // deletes the menu on return.
    if (const QAction* chosen = menu->exec(event->globalPos())) {
        RunCommand(chosen->data().toInt());
    }
}
