#include "optiontree/COptionTreeRows.h"

#include "optiontree/COptionTreeItem.h"

#include <algorithm>

namespace {

// Children of the root (categories) and of categories are not indented; deeper levels are.
int ChildIndent(const COptionTreeItem& parent, int parentIndent) {
    return (!parent.GetParent() || parent.IsCategory()) ? parentIndent : parentIndent + 16;
}

} // namespace

void COptionTreeRows::Invalidate() {
    m_valid = false;
    m_rows.clear();
}

void COptionTreeRows::Rebuild(COptionTreeItem& root) {
    ++m_generation;
    m_rows.clear();
    m_valid = true;
    // Depth first with an explicit stack of the next sibling to visit at each level, so that
    // no depth of the tree can exhaust the call stack.
    struct Level {
        COptionTreeItem* next;
        int indent;
    };
    std::vector<Level> stack{{root.GetFirstChild(), 0}};
    int y = 0;
    while (!stack.empty()) {
        Level& level = stack.back();
        COptionTreeItem* item = level.next;
        if (!item) {
            stack.pop_back();
            continue;
        }
        level.next = item->GetNextSibling();
        if (!item->IsVisible()) {
            continue;
        }
        const int indent = level.indent;
        Add(*item, y, indent);
        y += item->GetHeight();
        if (item->IsExpanded() && item->GetFirstChild()) {
            stack.push_back({item->GetFirstChild(), ChildIndent(*item, indent)});
        }
    }
}

void COptionTreeRows::Inserted(COptionTreeItem& item) {
    if (!m_valid || !item.IsVisible() || !HasPlaceFor(item)) {
        return;
    }
    const COptionTreeItem* parent = item.GetParent();
    // The new row follows the last shown row of its parent's subtree; it ends the display
    // order when that is the last row of all.
    bool last = m_rows.empty() || !parent->GetParent();
    for (const COptionTreeItem* a = last ? nullptr : m_rows.back().item; a; a = a->GetParent()) {
        if (a == parent) {
            last = true;
            break;
        }
    }
    if (!last) {
        Invalidate();
        return;
    }
    const Row* parentRow = Find(*parent);
    Add(item, End(), parentRow ? ChildIndent(*parent, parentRow->indent) : 0);
}

void COptionTreeRows::ExpansionChanged(const COptionTreeItem& item) {
    if (m_valid && item.GetFirstChild() && Find(item)) {
        Invalidate();
    }
}

void COptionTreeRows::VisibilityChanged(const COptionTreeItem& item) {
    if (m_valid && HasPlaceFor(item)) {
        Invalidate();
    }
}

void COptionTreeRows::HeightChanged(const COptionTreeItem& item) {
    // The last row moves no other row.
    const Row* row = m_valid ? Find(item) : nullptr;
    if (row && row != &m_rows.back()) {
        Invalidate();
    }
}

const COptionTreeRows::Row* COptionTreeRows::Find(const COptionTreeItem& item) const {
    const int index = item.GetShownIndex(m_generation);
    if (!m_valid || index < 0 || std::size_t(index) >= m_rows.size() ||
        m_rows[std::size_t(index)].item != &item) {
        return nullptr;
    }
    return &m_rows[std::size_t(index)];
}

std::size_t COptionTreeRows::FirstEndingBelow(int y) const {
    // Rows follow each other without gaps: the row at y is the last that starts at or above it.
    const auto after = std::partition_point(m_rows.begin(), m_rows.end(),
                                            [y](const Row& row) { return row.top <= y; });
    if (after == m_rows.begin()) {
        return 0;
    }
    const Row& row = *(after - 1);
    const std::size_t index = std::size_t(after - m_rows.begin()) - 1;
    return row.top + row.item->GetHeight() > y ? index : index + 1;
}

void COptionTreeRows::Add(COptionTreeItem& item, int top, int indent) {
    item.SetShownIndex(m_generation, int(m_rows.size()));
    m_rows.push_back({&item, top, indent});
}

bool COptionTreeRows::HasPlaceFor(const COptionTreeItem& item) const {
    const COptionTreeItem* parent = item.GetParent();
    if (!parent) {
        return false;
    }
    return !parent->GetParent() || (parent->IsExpanded() && Find(*parent));
}

int COptionTreeRows::End() const {
    return m_rows.empty() ? 0 : m_rows.back().top + m_rows.back().item->GetHeight();
}
