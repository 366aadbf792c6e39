/*
 * Wraps either a line edit or a multi-line text edit in a hidden widget that the row list places
 * over the row's value rectangle. The event filter on that inner field runs the edit. Gaining
 * focus opens the edit and saves the text. Losing focus writes the saved text back and ends the
 * edit. Enter first saves the current text, so that write-back keeps the typed value. Create must
 * run once the item is in a grid and only once, and DrawValue paints the text itself whenever the
 * field is not showing.
 */
#include "optiontree/COptionTreeItemEdit.h"

#include "optiontree/COptionTree.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

// The line edit exists from the start so setText and text work before Create; Create replaces it
// with a multi-line field when asked, carrying over any text already set.
COptionTreeItemEdit::COptionTreeItemEdit() : m_line(new QLineEdit(this)) {
    SetItemType(PGIT_EDIT);
    m_line->setObjectName(QStringLiteral("field"));
    // Filtering the field's own events lets this item see focus changes and keys before the field
    // acts on them.
    m_line->installEventFilter(this);
    hide();
}

bool COptionTreeItemEdit::Create(quint32 options, quint32 extraStyle) {
    if (!GetTree() || m_windowCreated) {
        return false;
    }
    // After this branch m_line is null, so a non-null m_multi is what selects the multi-line path
    // in text, setText and GetField.
    if (options & PGE_MULTILINE) {
        m_multi = new QPlainTextEdit(this);
        m_multi->setObjectName(QStringLiteral("field"));
        m_multi->setPlainText(m_line->text());
        m_multi->installEventFilter(this);
        delete m_line;
        m_line = nullptr;
    } else {
        if (options & PGE_PASSWORD) {
            m_line->setEchoMode(QLineEdit::Password);
        }
        if (options & PGE_NUMBER) {
            // The validator is parented to the line edit and goes with it; the pattern accepts
            // only empty or all-digit text, and the multi-line field gets no validator (OnFieldKey
            // filters it instead).
            m_line->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), m_line));
        }
        m_line->setFrame(true);
        m_line->setCursorPosition(0);
    }
    m_options = options;
    m_extraStyle = extraStyle;
    // Names the widget from the item data, e.g. data 7 gives "editor7".
    setObjectName(QStringLiteral("editor%1").arg(GetItemData()));
    if (options & PGE_MULTILINE) {
        SetHeight(75);
    }
    // Placed on the value rectangle now but kept hidden until OnActivate shows it.
    setGeometry(GetValueRect());
    hide();
    m_windowCreated = true;
    return true;
}

void COptionTreeItemEdit::setText(const QString& text) {
    if (m_multi) {
        m_multi->setPlainText(text);
    } else {
        m_line->setText(text);
    }
    // While the edit is open the field shows the value itself, so no list repaint is asked for;
    // none is asked for before the grid exists either.
    if (GetTree() && GetTree()->IsCreated() && !m_inEdit) {
        GetTree()->GetList().Redraw();
    }
}

QString COptionTreeItemEdit::text() const {
    return m_multi ? m_multi->toPlainText() : m_line->text();
}

QWidget* COptionTreeItemEdit::GetField() const {
    // Both branches are cast to QWidget* so the conditional has one type.
    return m_multi ? static_cast<QWidget*>(m_multi) : static_cast<QWidget*>(m_line);
}

void COptionTreeItemEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The inner field always fills this widget, so placing this widget places the field.
    GetField()->setGeometry(rect());
}

void COptionTreeItemEdit::DrawValue(QPainter& painter, const QRect& valueRect) {
    // An open field shows the value itself; a hidden one whose edit is still winding up does not.
    if ((m_inEdit && !isHidden()) || !GetTree() || !m_windowCreated) {
        return;
    }
    // The hidden widget is kept on the current value rectangle before its text is painted in that
    // place.
    PlaceOnValueRect(*this);
    const QString value = text();
    if (m_options & PGE_PASSWORD) {
        // One star per code point, so a character stored as a surrogate pair shows as one star:
        // "ab" plus one emoji gives three stars.
        DrawValueText(painter, valueRect, QString(value.toUcs4().size(), u'*'));
    } else if (m_options & PGE_MULTILINE) {
        // From the top-left corner, breaking lines only where the text breaks them.
        painter.save();
        painter.setFont(COptionTree::GetNormalFont());
        painter.setPen(ValueDrawColor());
        painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignTop, value);
        painter.restore();
    } else {
        DrawValueText(painter, valueRect, value);
    }
}

void COptionTreeItemEdit::OnActivate() {
    if (!m_windowCreated) {
        return;
    }
    // Selecting all text means the first typed key replaces the old value.
    ShowEditor(*this);
    if (m_multi) {
        m_multi->selectAll();
        m_multi->ensureCursorVisible();
    } else {
        m_line->selectAll();
    }
    PlaceOnValueRect(*this);
    // This focus change passes through the filter's FocusIn case, which sets m_inEdit and saves
    // the text to restore.
    GetField()->setFocus(Qt::OtherFocusReason);
}

void COptionTreeItemEdit::OnLayoutChanged() {
    if (!m_windowCreated) {
        return;
    }
    PlaceOnValueRect(*this);
    // Outside an edit a layout change also hides the editor; during an edit it only moves it.
    if (!m_inEdit) {
        HideEditor(*this);
    }
}

void COptionTreeItemEdit::OnRefresh() {
    if (m_windowCreated) {
        PlaceOnValueRect(*this);
    }
}

void COptionTreeItemEdit::OnEndEdit() {
    HideEditor(*this);
}

void COptionTreeItemEdit::OnUnselected() {
    HideEditor(*this);
}

// Clearing m_windowCreated makes the other handlers do nothing and lets Create pass its guard
// again.
void COptionTreeItemEdit::DestroyEditor() {
    hide();
    setParent(nullptr);
    m_windowCreated = false;
}

bool COptionTreeItemEdit::eventFilter(QObject* watched, QEvent* event) {
    // Events of any other object go to the base filter untouched.
    if (watched != GetField()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        // Focus taken by a popup, such as the field's context menu, neither starts nor ends an
        // edit.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            m_inEdit = true;
            m_savedText = text();
        }
        break;
    case QEvent::FocusOut:
        // m_inEdit is cleared before the restore so setText asks the list for a repaint of the
        // restored value.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && GetTree()) {
            EventScope scope(*this);
            m_inEdit = false;
            setText(m_savedText);
            FinishEdit(true, false);
        }
        break;
    case QEvent::KeyPress:
        return OnFieldKey(*static_cast<QKeyEvent*>(event));
    default:
        break;
    }
    return false;
}

bool COptionTreeItemEdit::OnFieldKey(QKeyEvent& event) {
    switch (event.key()) {
    // Returning true swallows the key, so Tab never moves focus out of the field.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true; // the field keeps the focus
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With PGE_WANTRETURN a multi-line field gets the key and inserts a line break, while a
        // line edit has the key swallowed without ending the edit.
        if (m_extraStyle & PGE_WANTRETURN) {
            return !m_multi; // a line break for a multi-line field, nothing otherwise
        } else {
            EventScope scope(*this);
            // Saving the current text here means the restore done on the focus loss that follows
            // writes back this same text, so the typed value is kept.
            m_savedText = text();
            FinishEdit(true, true);
            return true;
        }
    case Qt::Key_Escape: {
        EventScope scope(*this);
        FinishEdit(true, false); // the focus loss that follows restores the text
        return true;
    }
    default:
        break;
    }
    // Digits only: a multi-line field has no validator, so other characters are dropped here.
    if (m_multi && (m_options & PGE_NUMBER) && !event.text().isEmpty()) {
        const QString typed = event.text();
        // Returning true drops the key. Digits and control characters such as Backspace pass, so
        // "5" is typed while "a" is dropped.
        return !std::all_of(typed.cbegin(), typed.cend(), [](QChar c) {
            return c.isDigit() || c.category() == QChar::Other_Control;
        });
    }
    return false;
}
