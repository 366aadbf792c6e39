// The edit field and the drop-down list: when an edit starts, confirms, cancels and what the
// owner hears of it; value drawing; removal of a row while its editor reports.

#include "GridFixture.h"
#include "optiontree/COptionTreeItemComboBox.h"
#include "optiontree/COptionTreeItemEdit.h"
#include "optiontree/COptionTreeItemSpinner.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

namespace {

using Record = RecordingTarget::Record;

class EditorTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        category = AddStatic(QStringLiteral("Category"));
        category->Expand(true);
    }

    // The field is created with the given options and its text is set before the records are
    // cleared, so a test's counts start after setup.
    COptionTreeItemEdit* AddEdit(const QString& text, quint32 options = 0) {
        auto* item = new COptionTreeItemEdit;
        item->SetLabel(QStringLiteral("Edit"));
        grid->AddItem(item, category);
        EXPECT_TRUE(item->Create(options));
        item->setText(text);
        target.records.clear();
        return item;
    }

    // The list starts on index 0, "one", and setup notifications are cleared.
    COptionTreeItemComboBox* AddCombo() {
        auto* item = new COptionTreeItemComboBox;
        item->SetLabel(QStringLiteral("Combo"));
        grid->AddItem(item, category);
        EXPECT_TRUE(item->Create());
        item->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        item->setCurrentIndex(0);
        target.records.clear();
        return item;
    }

    // What DrawValue paints for item, on white.
    QImage DrawnValue(COptionTreeItem& item) {
        // A fixed 120×20 white canvas lets two drawings be compared pixel for pixel.
        QImage image(120, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        item.DrawValue(painter, image.rect());
        return image;
    }

    COptionTreeItem* category = nullptr;
};

TEST_F(EditorTest, EditFieldKeepsTypedTextOnlyWhenEnterConfirmsIt) {
    COptionTreeItemEdit* edit = AddEdit(QStringLiteral("old"));
    COptionTreeItem* other = AddStatic(QStringLiteral("Other"), category);
    // Thirty extra rows make the list taller than its window, so the scroll-step way of leaving
    // has a scroll bar to act on.
    for (int i = 0; i < 30; ++i) {
        AddStatic(QStringLiteral("Filler"), category); // for a scroll bar
    }
    target.records.clear();

    // Each way of leaving the field but Enter restores the text.
    const std::function<void()> leaves[] = {
        [&] { Click(LabelPoint(*other)); },
        [&] { Key(Qt::Key_Escape); },
        [&] {
            grid->GetList().verticalScrollBar()->triggerAction(
                QAbstractSlider::SliderSingleStepAdd);
        },
    };
    for (const auto& leave : leaves) {
        // Each round goes back to the top first, because the scroll-step leave of the round before
        // moved the rows.
        grid->Scroll(COptionTree::ScrollRequest::ThumbTrack, 0);
        Click(ValuePoint(*edit));
        ASSERT_EQ(QApplication::focusWidget(), edit->GetField());
        EXPECT_TRUE(edit->IsInEdit());
        QTest::keyClicks(edit->GetField(), QStringLiteral("new"));
        // The field must start with its whole text selected. Otherwise typing "new" would not
        // replace "old".
        EXPECT_EQ(edit->text(), QStringLiteral("new")) << "the whole text was selected";
        leave();
        EXPECT_EQ(edit->text(), QStringLiteral("old"));
        EXPECT_FALSE(edit->isVisible());
        EXPECT_FALSE(edit->IsActivated());
    }
    // None of the three ways of leaving reports a change.
    EXPECT_EQ(target.Count(PGN_VALUECHANGED), 0);

    grid->Scroll(COptionTree::ScrollRequest::ThumbTrack, 0);
    Click(ValuePoint(*edit));
    QTest::keyClicks(edit->GetField(), QStringLiteral("new"));
    Key(Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("new"));
    EXPECT_EQ(target.Only(PGN_VALUECHANGED), (std::vector<Record>{{PGN_VALUECHANGED, edit}}));
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &grid->GetList());
    // The second Enter reaches the list, which now holds the focus. The count staying at 1 shows
    // that the edit does not commit again.
    Key(Qt::Key_Return); // on the list now: the edit is over
    EXPECT_EQ(target.Count(PGN_VALUECHANGED), 1);
}

TEST_F(EditorTest, FieldOptionsDecideWhatTypingAndEnterDo) {
    struct Case {
        const char* name;
        quint32 options;
        quint32 extraStyle;
        int height;
        const char* committed; // the text after typing "1a2" and Enter; nullptr: still editing
    };
    // Single-line fields are 21 pixels high and multi-line ones 75. PGE_NUMBER drops the "a", so
    // "1a2" commits as "12". With PGE_WANTRETURN, Enter adds a newline and the field stays open
    // without reporting.
    const Case cases[] = {
        {"plain", 0, 0, 21, "1a2"},
        {"digits only", PGE_NUMBER, 0, 21, "12"},
        {"multi-line", PGE_MULTILINE, 0, 75, "1a2"},
        {"multi-line digits", PGE_MULTILINE | PGE_NUMBER, 0, 75, "12"},
        {"multi-line taking Enter", PGE_MULTILINE, PGE_WANTRETURN, 75, nullptr},
    };
    for (const Case& c : cases) {
        auto* item = new COptionTreeItemEdit;
        item->SetLabel(QStringLiteral("Edit"));
        grid->AddItem(item, category);
        ASSERT_TRUE(item->Create(c.options, c.extraStyle));
        EXPECT_EQ(item->GetHeight(), c.height) << c.name;
        target.records.clear();
        Click(ValuePoint(*item));
        ASSERT_EQ(QApplication::focusWidget(), item->GetField()) << c.name;
        QTest::keyClicks(item->GetField(), QStringLiteral("1a2"));
        QTest::keyClick(item->GetField(), Qt::Key_Return);
        if (c.committed) {
            EXPECT_EQ(item->text(), QString::fromLatin1(c.committed)) << c.name;
            EXPECT_EQ(target.Count(PGN_VALUECHANGED), 1) << c.name;
            EXPECT_FALSE(item->isVisible()) << c.name;
        } else {
            EXPECT_EQ(item->text(), QStringLiteral("1a2\n")) << c.name;
            EXPECT_EQ(target.Count(PGN_VALUECHANGED), 0) << c.name;
            EXPECT_TRUE(item->isVisible()) << c.name;
        }
        // Removing the field leaves the category empty for the next case.
        grid->RemoveItem(item);
    }
}

TEST_F(EditorTest, PasswordFieldDrawsOneStarPerCharacter) {
    COptionTreeItemEdit* password = AddEdit(QStringLiteral("abc"), PGE_PASSWORD);
    COptionTreeItemEdit* stars = AddEdit(QStringLiteral("***"));
    COptionTreeItemEdit* plain = AddEdit(QStringLiteral("abc"));
    // Matching a plain field that shows "***" checks both the number of stars and that they are
    // drawn like ordinary text. Differing from "abc" shows the real text is hidden.
    EXPECT_EQ(DrawnValue(*password), DrawnValue(*stars));
    EXPECT_NE(DrawnValue(*password), DrawnValue(*plain));

    password->setText(QString());
    QImage blank(120, 20, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // An empty password draws nothing, not even one star.
    EXPECT_EQ(DrawnValue(*password), blank);
}

TEST_F(EditorTest, DropDownReportsEveryChoiceAtOnceAndEscapeOnlyCloses) {
    COptionTreeItemComboBox* combo = AddCombo();
    Click(ValuePoint(*combo));
    ASSERT_EQ(QApplication::focusWidget(), combo);
    target.records.clear();

    // Each Down changes the choice and reports it at once, with no separate confirm.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(target.records, (std::vector<Record>{{PGN_VALUECHANGED, combo}}));
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(target.Count(PGN_VALUECHANGED), 2);
    EXPECT_TRUE(combo->isVisible()) << "the list stays open while choosing";

    QTest::keyClick(combo, Qt::Key_Escape);
    // Two Downs from index 0 give index 2, "three". Escape closes the field without going back to
    // the choice it opened with.
    EXPECT_EQ(combo->currentIndex(), 2) << "Escape keeps what was reported";
    EXPECT_EQ(target.Count(PGN_VALUECHANGED), 2);
    EXPECT_FALSE(combo->isVisible());
    EXPECT_FALSE(combo->IsInEdit());
}

TEST_F(EditorTest, OpeningTheDropDownsListKeepsTheEditOpen) {
    COptionTreeItemComboBox* combo = AddCombo();
    Click(ValuePoint(*combo));
    target.records.clear();
    combo->showPopup();
    // The popup list lives in its own window, which is reached through the view.
    QWidget* popup = combo->view()->window();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(combo->isVisible());
    EXPECT_TRUE(combo->IsInEdit());
    EXPECT_TRUE(combo->IsActivated());

    // Choosing an entry reports it and leaves the field open on the row.
    QTest::keyClick(combo->view(), Qt::Key_Down);
    // Down then Return in the open list picks index 1, "two". One change is reported, and the
    // field stays in edit on its row.
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(target.records, (std::vector<Record>{{PGN_VALUECHANGED, combo}}));
    EXPECT_TRUE(combo->isVisible());
    EXPECT_TRUE(combo->IsInEdit());
}

TEST_F(EditorTest, ClickOnAPartlyHiddenRowOpensItsEditorInView) {
    const int listHeight = grid->GetList().ClientRect().height();
    COptionTreeItemEdit* edit = nullptr;
    // Edit rows are added until one ends below the list's client height. The check at the next
    // line ensures that row's top is still inside, so the row is partly hidden.
    while (!edit || edit->GetLocation().y() + edit->GetHeight() <= listHeight) {
        edit = AddEdit(QStringLiteral("value"));
    }
    ASSERT_LT(edit->GetLocation().y(), listHeight);
    // The click lands 2 pixels above the window's bottom edge, on the visible part of that row.
    Click(QPoint(300, listHeight - 2));
    EXPECT_EQ(grid->GetFocusedItem(), edit);
    EXPECT_TRUE(edit->IsActivated());
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), edit->GetField());
    // Opening the editor must scroll the row fully into view, with its bottom inside the window.
    EXPECT_LE(edit->geometry().bottom(), listHeight);
}

TEST_F(EditorTest, OwnerMayRemoveTheRowWhileAnsweringItsChange) {
    int removed = 0;
    // The owner removes the row from inside the notification, while the editor that sent it is
    // still running.
    target.onNotify = [this, &removed](const PGNOTIFY& notify) {
        if (notify.code == PGN_VALUECHANGED) {
            ++removed;
            grid->RemoveItem(notify.item);
        }
    };
    COptionTreeItemEdit* edit = AddEdit(QStringLiteral("text"));
    Click(ValuePoint(*edit));
    Key(Qt::Key_Return);

    COptionTreeItemComboBox* combo = AddCombo();
    Click(ValuePoint(*combo));
    // The combo reports its change on the Down key alone.
    QTest::keyClick(combo, Qt::Key_Down);

    auto* spinner = new COptionTreeItemSpinner;
    grid->AddItem(spinner, category);
    ASSERT_TRUE(spinner->Create(PGS_USEREDIT, 1.0, 0.0, 10.0));
    Click(ValuePoint(*spinner));
    Key(Qt::Key_Up);
    // The spinner's change arrives through posted events, so it is reported only when Flush
    // delivers them.
    Flush();

    // Each of the three row types reported once and was removed.
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(category->GetFirstChild(), nullptr);
    EXPECT_EQ(grid->GetFocusedItem(), nullptr);
    // The deferred deletions run here, so the destroyed editors' destructors run within this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
