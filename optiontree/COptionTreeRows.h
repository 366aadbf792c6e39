#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

class COptionTreeItem;

// The rows the grid shows, in display order, each with its top in content coordinates and its
// indent. It is laid out anew only when the shown rows or their heights change, so that a paint
// or a hit test finds the rows at a scroll position by a binary search instead of a walk over
// the tree. Window geometry (scroll position, divider, width) is applied by whoever reads it.
class COptionTreeRows {
public:
    struct Row {
        COptionTreeItem* item;
        int top;
        int indent;
    };

    bool IsValid() const { return m_valid; }
    // Forgets the rows (they may have gone); the next Rebuild lays them out anew.
    void Invalidate();
    // Lays out the rows below root: every visible item whose ancestors are all expanded and
    // visible, children of categories at their category's indent, deeper levels 16 further in.
    void Rebuild(COptionTreeItem& root);
    // Keeps a valid layout valid after item became the last child of its parent: nothing changes
    // when item is not shown, and it is appended when it ends the display order; otherwise the
    // layout is invalidated.
    void Inserted(COptionTreeItem& item);
    // Invalidates the layout when expanding or collapsing item changes the rows shown.
    void ExpansionChanged(const COptionTreeItem& item);
    // Invalidates the layout when showing or hiding item changes the rows shown.
    void VisibilityChanged(const COptionTreeItem& item);
    // Invalidates the layout when a new height of item moves other rows.
    void HeightChanged(const COptionTreeItem& item);

    const std::vector<Row>& GetRows() const { return m_rows; }
    // The row of item; none when the layout does not show it.
    const Row* Find(const COptionTreeItem& item) const;
    // The index of the first row that ends below content y (the row at y when one is there);
    // the number of rows when none does.
    std::size_t FirstEndingBelow(int y) const;

private:
    void Add(COptionTreeItem& item, int top, int indent);
    // Whether item, visible, would be shown: its parent is the root or a shown, expanded row.
    bool HasPlaceFor(const COptionTreeItem& item) const;
    int End() const;

    std::vector<Row> m_rows;
    bool m_valid = false;
    quint64 m_generation = 0; // tells the items' shown indexes of this layout from older ones
};
