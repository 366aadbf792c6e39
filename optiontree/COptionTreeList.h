#pragma once

#include "optiontree/COptionTreeRows.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>

#include <vector>

class COptionTree;
class COptionTreeItem;
class QFontMetrics;
class QPainter;

// The scrolling row list of the grid: paints the rows and turns mouse and keyboard input into
// tree operations (selection, expansion, activation, divider drag, scrolling).
class COptionTreeList : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit COptionTreeList(COptionTree& tree);

    // The area the rows are drawn in (list-window coordinates), without the scroll bar.
    QRect ClientRect() const;
    bool IsDragging() const { return m_dragging; }
    int GetDragX() const { return m_dragX; }
    // Shows the grid's scroll range and position on the scroll bar now.
    void UpdateScrollBar();
    // The same once the current event is handled: a run of changes (a bulk insertion)
    // updates the scroll bar once.
    void ScheduleScrollBarUpdate();
    // Moves the divider just right of the widest label drawn, within the list.
    void AutoSizeDivider();
    // Asks for a paint of the rows; requests before that paint cost nothing more.
    void Redraw();
    // Keeps editor, a shown editor window that is its row's item, on the row's value area at
    // every paint while it stays shown, wherever scrolling or changes of other rows move the
    // row: outside the window when the row is scrolled away, empty when the row is not shown.
    void KeepEditorPlaced(QWidget& editor);

    // text unchanged when it fits into width with margin m, otherwise its longest prefix that
    // fits followed by "..." (at least the first character).
    static QString FitText(const QFontMetrics& metrics, const QString& text, int width, int margin);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool AcceptsInput() const;
    void OnScrollAction(int action);
    void PaintRow(QPainter& painter, const COptionTreeRows::Row& row, const QRect& client);
    void PlaceEditors();
    void PaintExpandBox(QPainter& painter, const COptionTreeItem& item, int top);
    void UpdateCursor(QPoint point);

    COptionTree& m_tree;
    bool m_dragging = false;
    int m_dragX = -1;
    bool m_redrawPending = false;
    bool m_scrollBarUpdatePending = false;
    std::vector<QPointer<QWidget>> m_placedEditors;
};
