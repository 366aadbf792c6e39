#pragma once

#include "optiontree/COptionTreeInfo.h"
#include "optiontree/COptionTreeItem.h"
#include "optiontree/COptionTreeList.h"
#include "optiontree/COptionTreeRows.h"
#include "optiontree/OptionTreeDefs.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QFont;

// The property grid: a tree of labelled rows with a movable label/value divider, in-place
// editors and a description panel. Owns its items; reports to one notify target.
class COptionTree : public QWidget {
    Q_OBJECT

public:
    COptionTree();
    ~COptionTree() override;

    // Places the grid in parent (none: a top-level window) on rect, creates the row list and the
    // description panel and shows everything. Fails when the grid was already created.
    bool Create(QWidget* parent, const QRect& rect, quint32 options, int controlId);
    bool IsCreated() const { return m_created; }
    quint32 GetOptions() const { return m_options; }
    int GetControlId() const { return m_controlId; }
    void SetNotifyTarget(bool enable, COptionTreeNotifyTarget* target);

    // Appends item as the last child of parent (none: top level) and takes ownership. Refuses
    // (returns none) an item that is none or already in a tree, or a parent not in this grid.
    COptionTreeItem* AddItem(COptionTreeItem* item, COptionTreeItem* parent = nullptr,
                             bool redraw = true);
    // Deletes item with its subtree; none empties the grid.
    void RemoveItem(COptionTreeItem* item, bool redraw = true);

    COptionTreeItem* GetRootItem() { return &m_root; }
    COptionTreeItem* GetFocusedItem() const { return m_focused; }
    void SetFocusedItem(COptionTreeItem* item);

    COptionTreeItem* ItemFromPoint(QPoint listPoint);
    int HitTestPoint(QPoint listPoint);

    // The divider is kept at x >= 16 and, once the grid has a size, at x <= width + 16.
    void SetDivider(int x);
    int GetDivider() const { return m_divider; }
    int GetScrollPosition() const { return m_scrollPosition; }

    void RecalcLayout(bool repaint);
    void RefreshItems(COptionTreeItem* item = nullptr);
    void NotifyLayoutChanged();
    void ScrollIntoView(COptionTreeItem* item);

    COptionTreeItem* MoveFocusFirst();
    COptionTreeItem* MoveFocusLast();
    COptionTreeItem* MoveFocusNext();
    COptionTreeItem* MoveFocusPrevious();

    void SelectSubtree(COptionTreeItem* item, bool select);
    // Visits item (unless it is the root) and its subtree in pre-order; a false answer skips
    // that item's children and makes the result false.
    using ItemCallback = std::function<bool(COptionTree&, COptionTreeItem&)>;
    bool ForEachItem(COptionTreeItem* item, const ItemCallback& callback);

    int SendNotify(int code, COptionTreeItem* item);
    bool IsItemShown(const COptionTreeItem* item);
    // The rows shown, in display order, with their tops in content coordinates.
    const COptionTreeRows& GetLayout();
    // The shown row of item; none when it is not shown.
    const COptionTreeRows::Row* FindRow(const COptionTreeItem& item);
    // Where a shown row lies in the list window at the current scroll position and divider.
    struct RowRects {
        QRect row;       // the whole row, from the left edge to the right edge of the list
        QRect labelArea; // from the row's indent to the divider (a category's to the right edge)
        QRect labelText; // the label area less the text margin
        QRect value;     // right of the divider, without the row's bottom line
    };
    RowRects GetRowRects(const COptionTreeRows::Row& row) const;
    // Items report changes of their rows; the rows are laid out anew when the change moves or
    // shows other rows.
    void RowExpansionChanged(const COptionTreeItem& item) { m_rows.ExpansionChanged(item); }
    void RowVisibilityChanged(const COptionTreeItem& item) { m_rows.VisibilityChanged(item); }
    void RowHeightChanged(const COptionTreeItem& item) { m_rows.HeightChanged(item); }

    void SetRedrawEnabled(bool enabled) { m_redrawEnabled = enabled; }
    bool IsRedrawEnabled() const { return m_redrawEnabled; }

    static const QFont& GetNormalFont();
    static const QFont& GetBoldFont();
    static void ReloadFonts();

    COptionTreeList& GetList() { return m_list; }
    COptionTreeInfo& GetInfo() { return m_info; }

    // Scrolling of the row list, as the scroll bar, the wheel and ScrollIntoView ask for it.
    enum class ScrollRequest { LineUp, LineDown, PageUp, PageDown, ThumbTrack, None };
    void Scroll(ScrollRequest request, int thumbPosition = 0);
    // Recomputes the scroll range from the extents of the rows (when the grid exists and
    // redrawing is enabled) and re-clamps the divider.
    void RecalcScrollRange();
    // Sum of the heights of all rows under expanded ancestors.
    int GetTotalExtent() const { return m_root.GetChildrenExtent(); }
    // Expands (1), collapses (0) or toggles (-1) the focused row after asking the owner.
    void ToggleFocusedItem(int state);
    // Expands or collapses item after asking the owner; false when the owner vetoed.
    bool ToggleItem(COptionTreeItem& item);
    // Unfocuses a focused row that is no longer shown, and tells the owner.
    void DropHiddenFocus();
    void RepaintGrid();
    // Counts removals, so an input handler can tell that items it holds may be gone.
    quint64 GetRemovalCount() const { return m_removalCount; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void LayoutChildren();
    // Lays the rows out anew when they changed since the last time.
    void EnsureLayout();
    bool ForEachBelow(COptionTreeItem& item, const ItemCallback& callback);
    COptionTreeItem* ApplyFocusMove(COptionTreeItem* candidate);

    quint32 m_options = 0;
    int m_controlId = 0;
    bool m_created = false;
    COptionTreeItem m_root{*this};
    COptionTreeItem* m_focused = nullptr;
    int m_divider = 200;
    int m_scrollPosition = 0;
    quint32 m_insertionCounter = 0;
    COptionTreeNotifyTarget* m_target = nullptr;
    QPointer<QObject> m_targetObject; // set when the target is a QObject, to see it vanish
    bool m_targetIsObject = false;
    bool m_redrawEnabled = true;
    quint64 m_removalCount = 0;

    COptionTreeRows m_rows;

    COptionTreeInfo m_info;
    COptionTreeList m_list;
};
