// The tree itself: insertion, removal and its notifications, row geometry, divider, scrolling
// and the focus moves.

#include "GridFixture.h"

#include <QScrollBar>
#include <QTest>

namespace {

using Record = RecordingTarget::Record;

// A row that counts the hooks the grid calls on it.
class CountingItem : public COptionTreeItemStatic {
public:
    // Counts are read by the FinishEdit test to see which steps ran.
    void OnRefresh() override { ++refreshed; }
    void OnEndEdit() override { ++ended; }
    int refreshed = 0;
    int ended = 0;
};

class TreeTest : public GridTest {
protected:
    // A category with count rows under it.
    std::vector<COptionTreeItem*> AddRows(int count) {
        // Index 0 is the expanded category, so rows[i] is "Row i-1". With 21-pixel rows, rows[21]
        // starts at content y 441.
        std::vector<COptionTreeItem*> rows{AddStatic(QStringLiteral("Category"))};
        rows.front()->Expand(true);
        for (int i = 0; i < count; ++i) {
            rows.push_back(AddStatic(QStringLiteral("Row %1").arg(i), rows.front()));
        }
        return rows;
    }
};

// Item data numbers are given in insertion order starting at 1. Removing c does not free its 3:
// the next insertion gets 4.
TEST_F(TreeTest, ItemDataCountsEveryInsertionAndNeverReusesNumbers) {
    COptionTreeItem* a = AddStatic(QStringLiteral("a"));
    COptionTreeItem* b = AddStatic(QStringLiteral("b"), a);
    COptionTreeItem* c = AddStatic(QStringLiteral("c"));
    EXPECT_EQ(a->GetItemData(), 1u);
    EXPECT_EQ(b->GetItemData(), 2u);
    EXPECT_EQ(c->GetItemData(), 3u);
    grid->RemoveItem(c);
    EXPECT_EQ(AddStatic(QStringLiteral("d"), b)->GetItemData(), 4u);
    EXPECT_EQ((target.Only(PGN_INSERTED)),
              (std::vector<Record>{{PGN_INSERTED, a},
                                   {PGN_INSERTED, b},
                                   {PGN_INSERTED, c},
                                   {PGN_INSERTED, b->GetFirstChild()}}));
}

// AddItem refuses null, an item already in the grid, and a parent that belongs to another grid.
// Each refusal returns null and leaves the tree unchanged, still one 21-pixel row.
TEST_F(TreeTest, AddItemRefusesWhatWouldCorruptTheTree) {
    COptionTreeItem* a = AddStatic(QStringLiteral("a"));
    EXPECT_EQ(grid->AddItem(nullptr), nullptr);
    EXPECT_EQ(grid->AddItem(a), nullptr) << "an item already in the grid";
    COptionTree other;
    auto* foreignParent = new COptionTreeItemStatic;
    other.AddItem(foreignParent);
    auto* orphan = new COptionTreeItemStatic;
    EXPECT_EQ(grid->AddItem(orphan, foreignParent), nullptr) << "a parent of another grid";
    // The grid did not take the refused orphan, so the test deletes it.
    delete orphan;
    EXPECT_EQ(a->GetNextSibling(), nullptr);
    EXPECT_EQ(grid->GetTotalExtent(), 21);
}

// PGN_DELETING goes to the removed item first and then to its descendants depth first: a, a1, a11,
// a2. The focused a1 is dropped with no PGN_SELCHANGED, since the records must match this list
// exactly.
TEST_F(TreeTest, RemovalTellsTheOwnerParentsFirstAndDropsTheFocusSilently) {
    COptionTreeItem* a = AddStatic(QStringLiteral("a"));
    COptionTreeItem* a1 = AddStatic(QStringLiteral("a1"), a);
    COptionTreeItem* a11 = AddStatic(QStringLiteral("a11"), a1);
    COptionTreeItem* a2 = AddStatic(QStringLiteral("a2"), a);
    COptionTreeItem* b = AddStatic(QStringLiteral("b"));
    a->Expand(true);
    grid->SetFocusedItem(a1);
    target.records.clear();

    grid->RemoveItem(a);
    EXPECT_EQ(target.records,
              (std::vector<Record>{
                  {PGN_DELETING, a}, {PGN_DELETING, a1}, {PGN_DELETING, a11}, {PGN_DELETING, a2}}));
    EXPECT_EQ(grid->GetFocusedItem(), nullptr);
    EXPECT_EQ(grid->GetRootItem()->GetFirstChild(), b);
    EXPECT_EQ(grid->GetTotalExtent(), 21);

    target.records.clear();
    COptionTreeItem* c = AddStatic(QStringLiteral("c"));
    target.records.clear();
    // RemoveItem(nullptr) clears the whole tree. It first reports a null item, then reports each
    // remaining row, and leaves an extent of 0.
    grid->RemoveItem(nullptr);
    EXPECT_EQ(target.records,
              (std::vector<Record>{{PGN_DELETING, nullptr}, {PGN_DELETING, b}, {PGN_DELETING, c}}));
    EXPECT_EQ(grid->GetRootItem()->GetFirstChild(), nullptr);
    EXPECT_EQ(grid->GetTotalExtent(), 0);
}

// Children of a top-level category start at x 0, and each deeper level adds 16: the grandchild is
// at 16. Rows follow each other 21 apart, giving y values of 21 and 42. The value rect reaches the
// right edge of the list's client area and is 20 high.
TEST_F(TreeTest, ChildrenOfCategoriesAreNotIndentedDeeperLevelsAre) {
    COptionTreeItem* category = AddStatic(QStringLiteral("Category"));
    COptionTreeItem* child = AddStatic(QStringLiteral("Child"), category);
    COptionTreeItem* grandchild = AddStatic(QStringLiteral("Grandchild"), child);
    category->Expand(true);
    child->Expand(true);
    EXPECT_EQ(child->GetLocation(), QPoint(0, 21));
    EXPECT_EQ(grandchild->GetLocation(), QPoint(16, 42));
    // The label text starts 16 + 5 pixels right of the indent.
    EXPECT_EQ(child->GetLabelRect().left(), 21);
    EXPECT_EQ(grandchild->GetLabelRect().left(), 37);
    EXPECT_EQ(grandchild->GetValueRect(),
              QRect(205, 42, grid->GetList().ClientRect().width() - 205, 20));
}

// Calls in order: one confirmed finish, then Activate, one intermediate finish, and two confirmed
// finishes. The intermediate finish still refreshes and notifies but keeps the edit open. After
// it, refreshed is 1 + 1 + 1 = 3, ended is 2 and three value changes are reported, while the
// repeated final call adds nothing.
TEST_F(TreeTest, FinishEditReturnsEarlyOnceTheEditHasEnded) {
    auto* item = new CountingItem;
    grid->AddItem(item);
    // Never activated: the edit counts as open, so it runs fully.
    item->FinishEdit(true, true);
    EXPECT_EQ(item->ended, 1);
    EXPECT_EQ(item->refreshed, 1);
    EXPECT_EQ(target.Count(PGN_VALUECHANGED), 1);

    item->Activate();
    EXPECT_TRUE(item->IsActivated());
    item->FinishEdit(false, true); // an intermediate value keeps the edit open
    EXPECT_TRUE(item->IsActivated());
    item->FinishEdit(true, true);
    item->FinishEdit(true, true); // already ended: nothing more
    EXPECT_FALSE(item->IsActivated());
    EXPECT_EQ(item->ended, 2);
    EXPECT_EQ(item->refreshed, 3);
    EXPECT_EQ(target.Count(PGN_VALUECHANGED), 3);
}

// Requests below 16 become 16, requests above 416 become 416, and values in between are kept.
TEST_F(TreeTest, DividerStaysBetweenTheMarginAndTheRightEdge) {
    struct Case {
        int requested;
        int expected;
    };
    const Case cases[] = {{-50, 16},  {15, 16},   {16, 16},   {200, 200},
                          {416, 416}, {417, 416}, {5000, 416}};
    for (const Case& c : cases) {
        grid->SetDivider(c.requested);
        EXPECT_EQ(grid->GetDivider(), c.expected) << c.requested;
    }
    // Without a window there is no right edge, so 5000 is kept.
    COptionTree unplaced; // no window yet: only the lower limit
    unplaced.SetDivider(5000);
    EXPECT_EQ(unplaced.GetDivider(), 5000);
}

TEST_F(TreeTest, ScrollingStaysWithinTheContent) {
    AddRows(30); // 31 rows of 21 pixels in a list 300 high: positions 0 .. 651 - 301
    using R = COptionTree::ScrollRequest;
    struct Case {
        R request;
        int thumb;
        int expected;
    };
    // LineUp at 0 stays at 0. LineDown adds 21, and PageDown adds 301 to give 322. A second
    // PageDown stops at 350, which is 651 − 301. The thumb is clamped into 0..350. PageUp from 350
    // gives 49.
    const Case cases[] = {{R::LineUp, 0, 0},          {R::LineDown, 0, 21},
                          {R::PageDown, 0, 21 + 301}, {R::PageDown, 0, 350},
                          {R::ThumbTrack, 100, 100},  {R::ThumbTrack, -40, 0},
                          {R::ThumbTrack, 9999, 350}, {R::PageUp, 0, 49}};
    for (const Case& c : cases) {
        grid->Scroll(c.request, c.thumb);
        EXPECT_EQ(grid->GetScrollPosition(), c.expected) << int(c.request) << " " << c.thumb;
    }
    EXPECT_EQ(grid->GetList().verticalScrollBar()->value(), 49);
    // Collapsing the content under the window brings the view back to the top.
    grid->GetRootItem()->GetFirstChild()->Expand(false);
    grid->RecalcLayout(true);
    EXPECT_EQ(grid->GetScrollPosition(), 0);
}

// A row below the window is scrolled up until one row height, 21 pixels, is left beneath it. A row
// above goes to the top: rows[5] sets the scroll to 105. rows[8], at 168, is already within
// 105..406, so nothing moves.
TEST_F(TreeTest, ScrollIntoViewLeavesOneRowBelowPutsRowsAboveAtTheTopAndKeepsVisibleOnes) {
    const auto rows = AddRows(30);
    const int listHeight = grid->GetList().ClientRect().height();
    COptionTreeItem* below = rows[21]; // content y 441, under the window
    grid->ScrollIntoView(below);
    const int top = below->GetLocation().y() - grid->GetScrollPosition();
    EXPECT_EQ(listHeight - (top + below->GetHeight()), 21);

    COptionTreeItem* above = rows[5];
    grid->ScrollIntoView(above);
    EXPECT_EQ(grid->GetScrollPosition(), above->GetLocation().y());

    const int before = grid->GetScrollPosition();
    grid->ScrollIntoView(rows[8]);
    EXPECT_EQ(grid->GetScrollPosition(), before);
}

TEST_F(TreeTest, ContentShorterThanTheWindowNeverScrolls) {
    // Three rows fill the list exactly; bringing the last into view must not scroll the
    // content to a negative position.
    const int listHeight = grid->GetList().ClientRect().height();
    COptionTreeItem* rows[3];
    for (COptionTreeItem*& row : rows) {
        row = AddStatic(QStringLiteral("tall"));
        row->SetHeight(listHeight / 3);
    }
    grid->RecalcLayout(true);
    grid->ScrollIntoView(rows[2]);
    EXPECT_EQ(grid->GetScrollPosition(), 0);
    // With no scroll, the point one pixel below the top hits the first row.
    EXPECT_EQ(grid->ItemFromPoint(QPoint(100, 1)), rows[0]);
}

// Focusing a hidden leaf expands its category and branch without sending PGN_EXPANDING. This shows
// three 21-pixel rows, an extent of 63.
TEST_F(TreeTest, ScrollIntoViewExpandsCollapsedAncestorsWithoutAsking) {
    COptionTreeItem* category = AddStatic(QStringLiteral("Category"));
    COptionTreeItem* branch = AddStatic(QStringLiteral("Branch"), category);
    COptionTreeItem* leaf = AddStatic(QStringLiteral("Leaf"), branch);
    EXPECT_FALSE(grid->IsItemShown(leaf));
    grid->SetFocusedItem(leaf);
    EXPECT_TRUE(category->IsExpanded());
    EXPECT_TRUE(branch->IsExpanded());
    EXPECT_TRUE(grid->IsItemShown(leaf));
    EXPECT_EQ(target.Count(PGN_EXPANDING), 0);
    EXPECT_EQ(grid->GetTotalExtent(), 63);
}

// Next with no focus takes the category, rows[0]. At either end a move returns null and keeps the
// focus, so only two PGN_SELCHANGED are sent. On an empty tree every move returns null and sends
// nothing.
TEST_F(TreeTest, FocusMovesStopAtTheEndsWithoutNotifying) {
    const auto rows = AddRows(2);
    EXPECT_EQ(grid->MoveFocusNext(), rows[0]) << "without a focus, Next takes the first row";
    EXPECT_EQ(grid->MoveFocusPrevious(), nullptr);
    EXPECT_EQ(grid->GetFocusedItem(), rows[0]);
    EXPECT_EQ(grid->MoveFocusLast(), rows[2]);
    EXPECT_EQ(grid->MoveFocusNext(), nullptr);
    EXPECT_EQ(grid->GetFocusedItem(), rows[2]);
    EXPECT_TRUE(rows[2]->IsSelected());
    EXPECT_FALSE(rows[0]->IsSelected());
    EXPECT_EQ(target.Only(PGN_SELCHANGED),
              (std::vector<Record>{{PGN_SELCHANGED, rows[0]}, {PGN_SELCHANGED, rows[2]}}));

    grid->RemoveItem(nullptr);
    target.records.clear();
    EXPECT_EQ(grid->MoveFocusFirst(), nullptr);
    EXPECT_EQ(grid->MoveFocusLast(), nullptr);
    EXPECT_TRUE(target.records.empty());
}

TEST_F(TreeTest, ForEachItemSkipsTheChildrenOfARefusedItemButVisitsTheRest) {
    COptionTreeItem* a = AddStatic(QStringLiteral("a"));
    AddStatic(QStringLiteral("a1"), a);
    COptionTreeItem* b = AddStatic(QStringLiteral("b"));
    AddStatic(QStringLiteral("b1"), b);
    QStringList visited;
    // Visits in preorder. When the callback returns false for "a", a1 is skipped but b and b1 are
    // still visited, and the overall result is false. A null start also returns false.
    const bool result =
        grid->ForEachItem(grid->GetRootItem(), [&](COptionTree&, COptionTreeItem& i) {
            visited << i.GetLabel();
            return i.GetLabel() != QStringLiteral("a");
        });
    EXPECT_FALSE(result);
    EXPECT_EQ(visited, (QStringList{"a", "b", "b1"}));
    EXPECT_FALSE(grid->ForEachItem(nullptr, [](COptionTree&, COptionTreeItem&) { return true; }));
}

} // namespace
