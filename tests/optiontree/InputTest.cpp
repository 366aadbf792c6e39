// Mouse and keyboard on the row list: selection, activation, expansion, divider drag,
// double-click, wheel and the key table.

#include "GridFixture.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace {

using Record = RecordingTarget::Record;

class InputTest : public GridTest {
protected:
    // Category (expanded) > Branch (collapsed) > Leaf, and a plain Row after the branch.
    void MakeBranch() {
        category = AddStatic(QStringLiteral("Category"));
        category->Expand(true);
        branch = AddStatic(QStringLiteral("Branch"), category);
        leaf = AddStatic(QStringLiteral("Leaf"), branch);
        row = AddStatic(QStringLiteral("Row"), category);
        target.records.clear();
    }

    // Sends a single wheel event at (100, 10). In Qt, 120 units of angle delta is one notch, and a
    // negative value turns towards the user.
    void Wheel(int delta) {
        const QPointF at(100, 10);
        QWheelEvent event(at, ListWindow()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(ListWindow(), &event);
    }

    // The divider is hit at the vertical middle of the row's value rect.
    int DividerY(const COptionTreeItem& item) { return ValuePoint(item).y(); }

    COptionTreeItem* category = nullptr;
    COptionTreeItem* branch = nullptr;
    COptionTreeItem* leaf = nullptr;
    COptionTreeItem* row = nullptr;
};

TEST_F(InputTest, ClickBelowTheLastRowClearsSelectionAndFocusAndAlwaysNotifies) {
    MakeBranch();
    // Three rows are shown here because the leaf is still collapsed, so y 250 lies below all of
    // them. A PGN_SELCHANGED with no item is sent even though nothing was selected.
    Click(QPoint(100, 250));
    EXPECT_EQ(target.records, (std::vector<Record>{{PGN_SELCHANGED, nullptr}}));

    Click(LabelPoint(*row));
    EXPECT_EQ(grid->GetFocusedItem(), row);
    EXPECT_TRUE(row->IsSelected());
    Click(QPoint(100, 250));
    EXPECT_EQ(grid->GetFocusedItem(), nullptr);
    EXPECT_FALSE(row->IsSelected());
    EXPECT_EQ(target.records.back(), (Record{PGN_SELCHANGED, nullptr}));
}

TEST_F(InputTest, OnlyAClickOnTheValueOfAnEditableRowActivatesIt) {
    struct Case {
        const char* name;
        bool onValue;
        bool category;
        bool readOnly;
        int beginEditAnswer;
        bool beginEditSent;
        bool activated;
    };
    // Only a click on the value of a non-category row asks PGN_BEGINEDIT. A read-only row is still
    // asked but stays inactive, and an answer of 1 vetoes activation. Every case selects and
    // focuses the row.
    const Case cases[] = {
        {"value", true, false, false, 0, true, true},
        {"label", false, false, false, 0, false, false},
        {"value of a category", true, true, false, 0, false, false},
        {"value of a read-only row", true, false, true, 0, true, false},
        {"value, begin-edit vetoed", true, false, false, 1, true, false},
    };
    for (const Case& c : cases) {
        // Passing a null item clears the grid, so each case starts from a fresh tree.
        grid->RemoveItem(nullptr);
        COptionTreeItem* cat = AddStatic(QStringLiteral("Category"));
        cat->Expand(true);
        COptionTreeItem* item = c.category ? cat : AddStatic(QStringLiteral("Row"), cat);
        item->SetReadOnly(c.readOnly);
        // The answers map keeps its entries between cases, so the answer is set again for each
        // one.
        target.answers[PGN_BEGINEDIT] = c.beginEditAnswer;
        target.records.clear();

        Click(c.onValue ? ValuePoint(*item) : LabelPoint(*item));
        std::vector<Record> expected{{PGN_SELCHANGED, item}};
        if (c.beginEditSent) {
            expected.push_back({PGN_BEGINEDIT, item});
        }
        EXPECT_EQ(target.records, expected) << c.name;
        EXPECT_EQ(item->IsActivated(), c.activated) << c.name;
        EXPECT_EQ(grid->GetFocusedItem(), item) << c.name;
        EXPECT_TRUE(item->IsSelected()) << c.name;
    }
}

TEST_F(InputTest, TheOwnerCanVetoExpandingForEveryWayOfAskingIt) {
    enum class Way { ExpandBox, DoubleClickLabel, RightKey, EnterKey };
    for (const Way way : {Way::ExpandBox, Way::DoubleClickLabel, Way::RightKey, Way::EnterKey}) {
        // An answer of 1 vetoes the expansion and 0 lets it happen. The tree is rebuilt for each
        // answer, so the branch always starts collapsed.
        for (const int answer : {1, 0}) {
            grid->RemoveItem(nullptr);
            MakeBranch();
            // The keys act on the focused row, so the branch is clicked first. The other two ways
            // point at it directly.
            if (way == Way::RightKey || way == Way::EnterKey) {
                Click(LabelPoint(*branch));
            }
            target.answers[PGN_EXPANDING] = answer;
            target.records.clear();
            switch (way) {
            case Way::ExpandBox:
                Click(ExpandBoxPoint(*branch));
                break;
            case Way::DoubleClickLabel:
                DoubleClick(LabelPoint(*branch));
                break;
            case Way::RightKey:
                Key(Qt::Key_Right);
                break;
            case Way::EnterKey:
                Key(Qt::Key_Return);
                break;
            }
            // Only is used because the clicks also send PGN_SELCHANGED. Each way must ask exactly
            // once.
            EXPECT_EQ(target.Only(PGN_EXPANDING), (std::vector<Record>{{PGN_EXPANDING, branch}}))
                << int(way);
            EXPECT_EQ(branch->IsExpanded(), answer == 0) << int(way) << " answer " << answer;
            EXPECT_EQ(grid->IsItemShown(leaf), answer == 0) << int(way);
        }
    }
}

TEST_F(InputTest, CollapsingTheParentOfTheFocusedRowDropsTheFocus) {
    MakeBranch();
    branch->Expand(true);
    Click(LabelPoint(*leaf));
    ASSERT_EQ(grid->GetFocusedItem(), leaf);
    target.records.clear();

    // Hiding the focused leaf drops the focus. PGN_EXPANDING comes first, then a PGN_SELCHANGED
    // with no item.
    Click(ExpandBoxPoint(*branch));
    EXPECT_FALSE(branch->IsExpanded());
    EXPECT_EQ(grid->GetFocusedItem(), nullptr);
    EXPECT_FALSE(leaf->IsSelected());
    EXPECT_EQ(target.records,
              (std::vector<Record>{{PGN_EXPANDING, branch}, {PGN_SELCHANGED, nullptr}}));
}

// The cases cover release x values below, at, inside and beyond the range.
TEST_F(InputTest, DividerDragIsAskedForAndClampedWhereTheButtonIsReleased) {
    MakeBranch();
    const int y = DividerY(*row);
    const int rightLimit = grid->GetList().ClientRect().width() - 25;
    struct Case {
        int releaseX;
        int veto;
        int expected;
    };
    const Case cases[] = {
        {10, 0, 41}, {41, 0, 41}, {260, 0, 260}, {399, 0, rightLimit}, {300, 1, 200}};
    for (const Case& c : cases) {
        grid->SetDivider(200);
        target.answers[PGN_DIVIDERDRAG] = c.veto;
        target.records.clear();
        // Pressing at x 203, 3 pixels right of the divider at 200, starts a drag unless the owner
        // vetoes it.
        QTest::mousePress(ListWindow(), Qt::LeftButton, Qt::NoModifier, QPoint(203, y));
        EXPECT_EQ(grid->GetList().IsDragging(), c.veto == 0);
        QTest::mouseMove(ListWindow(), QPoint(c.releaseX, y));
        QTest::mouseRelease(ListWindow(), Qt::LeftButton, Qt::NoModifier, QPoint(c.releaseX, y));
        // The owner is asked once per drag, with no item.
        EXPECT_EQ(target.records, (std::vector<Record>{{PGN_DIVIDERDRAG, nullptr}}));
        EXPECT_EQ(grid->GetDivider(), c.expected) << c.releaseX;
        EXPECT_FALSE(grid->GetList().IsDragging());
    }
}

TEST_F(InputTest, DoubleClickOnTheDividerFitsItToTheWidestLabel) {
    MakeBranch();
    row->SetLabel(QStringLiteral("A somewhat longer label"));
    const QFontMetrics metrics(COptionTree::GetNormalFont());
    DoubleClick(QPoint(200, DividerY(*row)));
    // The fitted divider is 21 plus the label's advance in the normal font plus 5.
    EXPECT_EQ(grid->GetDivider(), 21 + metrics.horizontalAdvance(row->GetLabel()) + 5);

    // A label wider than the list stops the divider 25 pixels before the right edge.
    row->SetLabel(QString(200, u'W'));
    // The divider moves to 400 first, so the double-click at x 400 lands on it.
    grid->SetDivider(400);
    DoubleClick(QPoint(400, DividerY(*row)));
    EXPECT_EQ(grid->GetDivider(), grid->GetList().ClientRect().width() - 25);
}

TEST_F(InputTest, DoubleClickOnARowWithChildrenDependsOnWhereItLands) {
    struct Case {
        const char* name;
        bool onCategory;
        bool onValue;
        bool toggled;
        bool focused;
    };
    // A double-click on the label of a collapsed branch toggles and focuses it. On a row's value
    // it does neither. On a category's value it does both.
    const Case cases[] = {
        {"label of a collapsed row", false, false, true, true},
        {"value of a row", false, true, false, false},
        {"value of a category", true, true, true, true},
    };
    for (const Case& c : cases) {
        grid->RemoveItem(nullptr);
        MakeBranch();
        COptionTreeItem* item = c.onCategory ? category : branch;
        const bool before = item->IsExpanded();
        const QPoint point = c.onValue ? ValuePoint(*item) : LabelPoint(*item);
        QTest::mouseDClick(ListWindow(), Qt::LeftButton, Qt::NoModifier, point);
        // PGN_DBLCLK is always the first notification, whatever follows.
        EXPECT_EQ(target.records.front(), (Record{PGN_DBLCLK, item})) << c.name;
        EXPECT_EQ(item->IsExpanded() != before, c.toggled) << c.name;
        EXPECT_EQ(grid->GetFocusedItem() == item, c.focused) << c.name;
        EXPECT_EQ(item->IsSelected(), c.focused) << c.name;
        target.records.clear();
    }
}

TEST_F(InputTest, CursorShowsTheDividerAndTheExpandBoxes) {
    MakeBranch();
    struct Case {
        const char* name;
        QPoint point;
        Qt::CursorShape shape;
    };
    // The divider zone reaches at least 5 pixels right of the divider on an ordinary row, but a
    // category row has no such zone.
    const Case cases[] = {
        {"divider", QPoint(grid->GetDivider() + 5, DividerY(*row)), Qt::SplitHCursor},
        {"expand box", ExpandBoxPoint(*branch), Qt::PointingHandCursor},
        {"label", LabelPoint(*row), Qt::ArrowCursor},
        {"no divider zone on a category", QPoint(grid->GetDivider(), DividerY(*category)),
         Qt::ArrowCursor},
        {"below the rows", QPoint(grid->GetDivider(), 250), Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        QTest::mouseMove(ListWindow(), c.point);
        EXPECT_EQ(ListWindow()->cursor().shape(), c.shape) << c.name;
    }
}

TEST_F(InputTest, WheelScrollsOneLinePerTurnOnlyWhenTheRowsExceedTheWindow) {
    MakeBranch();
    Wheel(-120);
    // Three 21-pixel rows fit in the window, so the wheel does nothing.
    EXPECT_EQ(grid->GetScrollPosition(), 0);

    for (int i = 0; i < 30; ++i) {
        AddStatic(QStringLiteral("More %1").arg(i), category);
    }
    Wheel(-120);
    // One notch scrolls 21 pixels, the height of one row here.
    EXPECT_EQ(grid->GetScrollPosition(), 21);
    Wheel(-480); // a large turn still scrolls one line
    EXPECT_EQ(grid->GetScrollPosition(), 42);
    Wheel(120);
    // Turning the wheel up scrolls back by the same single line.
    EXPECT_EQ(grid->GetScrollPosition(), 21);
}

TEST_F(InputTest, KeysMoveTheFocusAndTabOpensTheNextEditableRow) {
    MakeBranch();
    COptionTreeItem* readOnly = AddStatic(QStringLiteral("Read-only"), category);
    readOnly->SetReadOnly(true);
    COptionTreeItem* last = AddStatic(QStringLiteral("Last"), category);

    Click(LabelPoint(*category));
    target.records.clear();
    Key(Qt::Key_Tab);
    // Tab on a category neither moves the focus nor notifies.
    EXPECT_EQ(grid->GetFocusedItem(), category) << "Tab on a category does nothing";
    EXPECT_TRUE(target.records.empty());

    Key(Qt::Key_Up);
    EXPECT_EQ(grid->GetFocusedItem(), category) << "Up on the first row";
    Key(Qt::Key_End);
    EXPECT_EQ(grid->GetFocusedItem(), last);
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetFocusedItem(), last) << "Down on the last row";
    // Up on the first row and Down on the last move nothing and send nothing, so only End's move
    // is recorded.
    EXPECT_EQ(target.records, (std::vector<Record>{{PGN_SELCHANGED, last}}));

    // Shift+Tab goes back one row to the read-only row, which it focuses but does not activate.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->GetFocusedItem(), readOnly);
    EXPECT_FALSE(readOnly->IsActivated());
    Key(Qt::Key_Up);
    EXPECT_EQ(grid->GetFocusedItem(), row);
    EXPECT_FALSE(row->IsActivated()) << "arrow keys only move";
    // From the row, two Tabs end on the last row, and the Tab that lands there activates it.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->GetFocusedItem(), last);
    EXPECT_TRUE(last->IsActivated());
    Key(Qt::Key_Home);
    EXPECT_EQ(grid->GetFocusedItem(), category);
    EXPECT_TRUE(category->IsSelected());
    // Home moves the selection to the first row as well as the focus.
    EXPECT_FALSE(last->IsSelected());
}

} // namespace
