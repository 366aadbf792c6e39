#pragma once

#include "optiontree/OptionTreeDefs.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

// One row of the property grid: label, description, place in the hierarchy, row geometry of the
// last layout, edit state and colours. Made by the caller, owned by the grid from AddItem on.
class COptionTreeItem {
public:
    COptionTreeItem();
    // The invisible root of tree's hierarchy: the parent of the categories.
    explicit COptionTreeItem(COptionTree& tree);
    virtual ~COptionTreeItem();
    COptionTreeItem(const COptionTreeItem&) = delete;
    COptionTreeItem& operator=(const COptionTreeItem&) = delete;

    // Hooks the grid calls; the base versions do nothing.
    virtual void DrawValue(QPainter& painter, const QRect& valueRect);
    virtual void OnActivate();
    virtual void OnLayoutChanged();
    virtual void OnRefresh();
    virtual void OnEndEdit();
    virtual void DestroyEditor();
    virtual void OnUnselected();
    virtual void OnSelected();
    virtual void OnExpandChanged(bool expanded);

    COptionTree* GetTree() const { return m_tree; }

    void SetLabel(const QString& label);
    const QString& GetLabel() const { return m_label; }
    void SetInfoText(const QString& text);
    const QString& GetInfoText() const { return m_infoText; }
    void SetItemData(quintptr data) { m_itemData = data; }
    quintptr GetItemData() const { return m_itemData; }

    COptionTreeItem* GetParent() const { return m_parent; }
    COptionTreeItem* GetNextSibling() const { return m_nextSibling; }
    COptionTreeItem* GetFirstChild() const { return m_firstChild; }

    bool IsExpanded() const { return m_expanded; }
    void Expand(bool expand);
    bool IsSelected() const { return m_selected; }
    void Select(bool select);
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool IsActivated() const { return m_activated; }
    void Activate();
    // end: close the editor; notify: report the value to the owner (PGN_VALUECHANGED).
    void FinishEdit(bool end, bool notify);
    bool IsCommitted() const { return m_committed; }
    bool IsCategory() const;
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible);
    int GetItemType() const { return m_type; }

    void SetValueBackColor(const QColor& color);
    QColor GetValueBackColor() const { return m_valueBackColor; }
    void SetValueTextColor(const QColor& color);
    QColor GetValueTextColor() const { return m_valueTextColor; }
    void SetLabelBackColor(const QColor& color);
    QColor GetLabelBackColor() const { return m_labelBackColor; }
    QColor GetLabelTextColor() const { return m_labelTextColor; }
    QColor GetCategoryColor() const { return m_categoryColor; }

    int GetHeight() const { return m_height; }
    void SetHeight(int height);
    // Row geometry of the current layout, scroll position and divider: indent and content y;
    // the value area and the label text in list-window coordinates; the expand box in content
    // coordinates. Empty (and a location of 0, 0) while the row is not shown.
    QPoint GetLocation() const;
    QRect GetValueRect() const;
    QRect GetExpandRect() const;
    QRect GetLabelRect() const;

    // Sum of the extents of the children, and the height the row takes with its children: its
    // own height, plus theirs while it is expanded.
    int GetChildrenExtent() const { return m_childrenExtent; }
    int GetExtent() const;

    // Changes of the hierarchy, made by the grid as its owner adds and removes items through
    // COptionTree::AddItem and RemoveItem.
    // child, in no tree, joins this item's tree as its last child.
    void AppendChild(COptionTreeItem& child);
    // Leaves parent and siblings; the item stays in its tree until Discard.
    void Unlink();
    // Leaves the tree, destroys the editor and deletes the item; while an event handler of the
    // item runs, the deletion waits for its end.
    void Discard();

    // The row's index among the rows that layout number `layout` of the grid shows; -1 when that
    // layout does not show it. Set by the grid's layout (COptionTreeRows).
    void SetShownIndex(quint64 layout, int index);
    int GetShownIndex(quint64 layout) const { return layout == m_layout ? m_shownIndex : -1; }

protected:
    void SetItemType(int type) { m_type = type; }

    // Draws a value text on one line, left-aligned and vertically centred, in the normal font.
    void DrawValueText(QPainter& painter, const QRect& rect, const QString& text) const;
    QColor ValueDrawColor() const;
    // The row-list window that editor windows live in; none without a tree.
    QWidget* EditorParent() const;
    // Shows an editor window in the row list. Editor windows join the list, and get the grid's
    // font, only when first shown: a grid of many thousand rows would otherwise pay, for every
    // row it inserts, a walk of the list's focus chain that grows with the rows already there,
    // and a font change that re-measures the whole editor.
    void ShowEditor(QWidget& editor) const;
    // Hides an editor window; a keyboard focus inside it goes to heir first, so the editor's
    // focus-loss handling runs exactly as when the user moves the focus away.
    static void HideEditorWindow(QWidget& window, QWidget* heir);
    // Hides the item's editor window, handing a keyboard focus inside it to the row list.
    void HideEditor(QWidget& editor) const;
    // Moves the item's editor window onto the value area of the current layout.
    void PlaceOnValueRect(QWidget& editor) const;

    // Marks an event handler of the item as running: a removal of the item during it (by the
    // owner answering a notification) postpones the deletion to the end of the handler.
    class EventScope {
    public:
        explicit EventScope(COptionTreeItem& item);
        ~EventScope();
        EventScope(const EventScope&) = delete;
        EventScope& operator=(const EventScope&) = delete;

    private:
        COptionTreeItem& m_item;
    };

private:
    // The row's look changed: the list repaints it.
    void Redraw() const;
    void PropagateExtent(int delta);
    void DeleteDeferred();

    COptionTree* m_tree = nullptr;
    QString m_label;
    QString m_infoText;
    quintptr m_itemData = 0;
    COptionTreeItem* m_parent = nullptr;
    COptionTreeItem* m_prevSibling = nullptr;
    COptionTreeItem* m_nextSibling = nullptr;
    COptionTreeItem* m_firstChild = nullptr;
    COptionTreeItem* m_lastChild = nullptr;

    quint64 m_layout = 0;
    int m_shownIndex = -1;

    bool m_committed = false;
    int m_height = 21;
    bool m_selected = false;
    bool m_expanded = false;
    bool m_activated = false;
    bool m_readOnly = false;
    int m_type = PGIT_STATIC;
    QColor m_valueBackColor;
    QColor m_valueTextColor;
    QColor m_categoryColor;
    QColor m_labelTextColor;
    QColor m_labelBackColor;
    bool m_visible = true;

    int m_childrenExtent = 0; // sum of the children's extents, kept up to date by the grid
    int m_eventDepth = 0;
    bool m_deletePending = false;
};
