#pragma once

#include "optiontree/COptionTreeItem.h"

#include <QComboBox>

// A row edited by choosing from a drop-down list. Every choice is reported to the owner at
// once (PGN_VALUECHANGED); Escape and leaving the list only close it.
class COptionTreeItemComboBox : public QComboBox, public COptionTreeItem {
    Q_OBJECT

public:
    COptionTreeItemComboBox();

    // Makes the list a hidden child of the row list; refused without a grid or when done.
    bool Create();
    bool IsWindowCreated() const { return m_windowCreated; }
    bool IsInEdit() const { return m_inEdit; }
    // Room in pixels for the open list.
    void SetDropHeight(int height) { m_dropHeight = height; }
    int GetDropHeight() const { return m_dropHeight; }

    void DrawValue(QPainter& painter, const QRect& valueRect) override;
    void OnActivate() override;
    void OnLayoutChanged() override;
    void OnRefresh() override;
    void OnEndEdit() override;
    void DestroyEditor() override;
    void OnUnselected() override;

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnUserSelection(int index);
    bool IsInOwnPopup(const QWidget* widget) const;

    bool m_windowCreated = false;
    bool m_inEdit = false;
    int m_dropHeight = 100;
    int m_savedSelection = -1;
};
