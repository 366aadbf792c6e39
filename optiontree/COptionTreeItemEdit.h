#pragma once

#include "optiontree/COptionTreeItem.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

// A row edited in a text field (single-line, digits only, password or multi-line). Only Enter
// confirms a typed value; every other way of leaving the field restores its earlier text.
class COptionTreeItemEdit : public QWidget, public COptionTreeItem {
    Q_OBJECT

public:
    COptionTreeItemEdit();

    // Makes the field a hidden child of the row list with the PGE options; extraStyle may hold
    // PGE_WANTRETURN. Refused without a grid or when done. A multi-line field is 75 pixels high.
    bool Create(quint32 options, quint32 extraStyle = 0);
    bool IsWindowCreated() const { return m_windowCreated; }
    quint32 GetOptions() const { return m_options; }
    bool IsInEdit() const { return m_inEdit; }

    // The value: the text of the field.
    void setText(const QString& text);
    QString text() const;
    // The widget that takes the keyboard input (a line edit or a multi-line text edit).
    QWidget* GetField() const;

    void DrawValue(QPainter& painter, const QRect& valueRect) override;
    void OnActivate() override;
    void OnLayoutChanged() override;
    void OnRefresh() override;
    void OnEndEdit() override;
    void DestroyEditor() override;
    void OnUnselected() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool OnFieldKey(QKeyEvent& event);

    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    bool m_windowCreated = false;
    quint32 m_options = 0;
    quint32 m_extraStyle = 0;
    bool m_inEdit = false;
    QString m_savedText;
};
