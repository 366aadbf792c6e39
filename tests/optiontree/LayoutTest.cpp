// The row layout kept between changes of a big tree: what a paint draws, what a hit test finds
// and where an open editor sits must follow the rows' real positions after every change.

#include "GridFixture.h"
#include "optiontree/COptionTreeItemEdit.h"

#include <QApplication>

#include <algorithm>
#include <functional>

namespace {

// A row that remembers where the last paint drew its value.
class DrawnItem : public COptionTreeItemStatic {
public:
    // Remembers the rect this paint used, then draws as an ordinary static row does.
    void DrawValue(QPainter& painter, const QRect& valueRect) override {
        drawnAt = valueRect;
        COptionTreeItemStatic::DrawValue(painter, valueRect);
    }
    QRect drawnAt;
};

struct Placed {
    COptionTreeItem* item;
    int top;
};

// The shown rows with their content tops, walked from the tree itself.
void WalkShown(COptionTreeItem& parent, int& y, std::vector<Placed>& rows) {
    // Invisible rows are skipped together with their children, and children are walked only below
    // expanded rows. Each row advances y by its height, so the tops are computed from the tree
    // alone, independently of the grid's layout.
    for (COptionTreeItem* item = parent.GetFirstChild(); item; item = item->GetNextSibling()) {
        if (!item->IsVisible()) {
            continue;
        }
        rows.push_back({item, y});
        y += item->GetHeight();
        if (item->IsExpanded()) {
            WalkShown(*item, y, rows);
        }
    }
}

class LayoutTest : public GridTest {
protected:
    // Three categories of 120 rows each; every tenth row has three children of its own.
    void MakeBigTree() {
        for (int c = 0; c < 3; ++c) {
            COptionTreeItem* category = Add(QStringLiteral("Category %1").arg(c), nullptr);
            category->Expand(true);
            for (int i = 0; i < 120; ++i) {
                COptionTreeItem* row = Add(QStringLiteral("Row %1.%2").arg(c).arg(i), category);
                // Only rows 0, 10, …, 110 get leaves, which makes 12 branch rows per category. The
                // leaves stay hidden until their row is expanded.
                for (int k = 0; i % 10 == 0 && k < 3; ++k) {
                    Add(QStringLiteral("Leaf %1.%2.%3").arg(c).arg(i).arg(k), row);
                }
            }
        }
    }

    DrawnItem* Add(const QString& label, COptionTreeItem* parent) {
        auto* item = new DrawnItem;
        item->SetLabel(label);
        grid->AddItem(item, parent);
        // Every row is kept in all, so each paint check can reset the recorded rects.
        all.push_back(item);
        return item;
    }

    COptionTreeItem* Category(int c) {
        COptionTreeItem* item = grid->GetRootItem()->GetFirstChild();
        for (; c > 0; --c) {
            item = item->GetNextSibling();
        }
        return item;
    }

    COptionTreeItem* Row(int c, int i) {
        COptionTreeItem* item = Category(c)->GetFirstChild();
        for (; i > 0; --i) {
            item = item->GetNextSibling();
        }
        return item;
    }

    // Paints at the scroll position and compares the drawn rows and the hits with the rows
    // walked from the tree.
    void ExpectPaintAndHitsFollowTheTree(int scroll, const char* change) {
        grid->Scroll(COptionTree::ScrollRequest::ThumbTrack, scroll);
        // The position is read back because the grid limits it. For example, 999999 ends at the
        // last scroll position the grid allows.
        scroll = grid->GetScrollPosition();
        for (DrawnItem* item : all) {
            // Rows that the paint skips keep a null rect.
            item->drawnAt = QRect();
        }
        // repaint paints at once, so drawnAt is up to date on the next line.
        ListWindow()->repaint();

        std::vector<Placed> rows;
        int y = 0;
        WalkShown(*grid->GetRootItem(), y, rows);
        const int height = grid->GetList().ClientRect().height();
        int drawn = 0;
        for (const Placed& row : rows) {
            const int top = row.top - scroll;
            // A row counts as in the window if any part of it shows. For example, a 21-pixel row
            // with top -10 still counts.
            const bool inWindow = top + row.item->GetHeight() > 0 && top <= height;
            if (row.item->IsCategory()) {
                continue; // categories draw no value
            }
            const QRect drawnAt = static_cast<DrawnItem*>(row.item)->drawnAt;
            EXPECT_EQ(!drawnAt.isNull(), inWindow)
                << change << ": " << row.item->GetLabel().toStdString();
            if (inWindow) {
                EXPECT_EQ(drawnAt.top(), top)
                    << change << ": " << row.item->GetLabel().toStdString();
                ++drawn;
            }
        }
        EXPECT_GT(drawn, 0) << change;
        // Every 7th pixel is hit-tested. The expected row is the last one starting at or above at
        // + scroll, if that point is still inside it; below the last row, the expected row is
        // none.
        for (int at = 0; at < height; at += 7) {
            const auto hit = std::find_if(rows.rbegin(), rows.rend(), [&](const Placed& row) {
                return row.top <= at + scroll;
            });
            COptionTreeItem* expected =
                hit != rows.rend() && hit->top + hit->item->GetHeight() > at + scroll ? hit->item
                                                                                      : nullptr;
            EXPECT_EQ(grid->ItemFromPoint(QPoint(100, at)), expected)
                << change << ", scrolled to " << scroll << ", y " << at;
        }
    }

    std::vector<DrawnItem*> all;
};

TEST_F(LayoutTest, PaintsAndHitsFollowTheRowsAfterEveryChange) {
    MakeBigTree();
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"nothing", [] {}},
        {"a branch expanded", [&] { Row(0, 10)->Expand(true); }},
        {"a category collapsed", [&] { Category(1)->Expand(false); }},
        {"rows hidden",
         [&] {
             // Hides row 3 of category 0 and row 50 of category 2.
             Row(0, 3)->SetVisible(false);
             Row(2, 50)->SetVisible(false);
         }},
        {"a row made taller", [&] { Row(0, 20)->SetHeight(60); }},
        {"a row inserted before others", [&] { Add(QStringLiteral("Inserted"), Category(0)); }},
        {"a row appended", [&] { Add(QStringLiteral("Appended"), Category(2)); }},
        {"a row removed",
         [&] {
             // The row is taken out of all before removal, because the next checks go through all.
             all.erase(std::find(all.begin(), all.end(), Row(0, 5)));
             grid->RemoveItem(Row(0, 5));
         }},
        {"a hidden row shown again", [&] { Row(0, 3)->SetVisible(true); }},
        {"the last row made taller",
         [&] {
             // The last shown row is taken from the grid's own layout.
             COptionTreeItem* last = grid->GetLayout().GetRows().back().item;
             last->SetHeight(40);
         }},
        {"a row appended after that", [&] { Add(QStringLiteral("After"), Category(2)); }},
    };
    for (const Change& change : changes) {
        change.apply();
        // The layout is recomputed after each change before the paint and hit checks run.
        grid->RecalcLayout(true);
        // Four scroll positions are checked: the top, two positions in the middle and one past the
        // end.
        for (const int scroll : {0, 1000, 3333, 999999}) {
            ExpectPaintAndHitsFollowTheTree(scroll, change.name);
        }
    }
}

TEST_F(LayoutTest, AnOpenEditorStaysOnItsRowWhenOtherRowsMoveIt) {
    struct Case {
        const char* name;
        std::function<void(COptionTreeItem& category, COptionTreeItem& above)> change;
        bool inWindow;
    };
    const Case cases[] = {
        {"a row above hidden",
         [](COptionTreeItem&, COptionTreeItem& above) { above.SetVisible(false); }, true},
        {"a row above grows past the window",
         [](COptionTreeItem&, COptionTreeItem& above) { above.SetHeight(1000); }, false},
        {"its category collapsed",
         [](COptionTreeItem& category, COptionTreeItem&) { category.Expand(false); }, false},
    };
    for (const Case& c : cases) {
        grid->RemoveItem(nullptr);
        COptionTreeItem* category = AddStatic(QStringLiteral("Category"));
        category->Expand(true);
        COptionTreeItem* above = AddStatic(QStringLiteral("Above"), category);
        auto* edit = new COptionTreeItemEdit;
        edit->SetLabel(QStringLiteral("Edit"));
        grid->AddItem(edit, category);
        ASSERT_TRUE(edit->Create(0));
        for (int i = 0; i < 20; ++i) {
            AddStatic(QStringLiteral("Below %1").arg(i), category);
        }
        Click(ValuePoint(*edit));
        ASSERT_EQ(QApplication::focusWidget(), edit->GetField()) << c.name;

        c.change(*category, *above);
        // Flush lets the grid handle the change before the editor is checked.
        Flush();
        EXPECT_TRUE(edit->IsInEdit()) << c.name << ": nothing took the focus";
        // After each change the open field must sit exactly on its row's value rect.
        EXPECT_EQ(edit->geometry(), edit->GetValueRect()) << c.name;
        // Hiding the row above moves the field up, and it stays in the window. A 1000-pixel row
        // above pushes it out, and collapsing its category also leaves it outside.
        EXPECT_EQ(edit->geometry().intersects(ListWindow()->rect()), c.inWindow) << c.name;
        grid->RemoveItem(nullptr);
    }
}

} // namespace
