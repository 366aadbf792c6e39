// Editors, values, vectors and writing edits back with clipping and messages.

#include "PropModelFixture.h"

#include "propmodel/CPropDataProp.h"
#include "propmodel/EditorRule.h"

#include "devaccess/Property.h"
#include "optiontree/COptionTreeItemComboBox.h"
#include "optiontree/COptionTreeItemEdit.h"
#include "optiontree/COptionTreeItemSpinner.h"
#include "optiontree/COptionTreeItemStatic.h"

#include <cfloat>

namespace {

// Builds the label path of a row under the "Camera" category of the base image settings, the form
// Row looks rows up by.
QStringList CameraRow(const QString& name) {
    return {"Image Settings [Base]", "Camera", name};
}

// Reads one element of the device property behind a row as text, through the property handle
// rather than the row's own text, so a test checks what actually reached the property.
std::string Stored(const COptionTreeItem* row, int index = 0) {
    return Tolvex::revavaz::Property(CPropData::FromItem(row)->Handle()).readS(index);
}

} // namespace

TEST(EditorRule, ChoosesByTypeLimitsDictionaryRightsAndShape) {
    const int kInt = ZK_CT_PROP_INT, kFloat = ZK_CT_PROP_FLOAT, kInt64 = ZK_CT_PROP_INT64;
    // Each traits entry follows the order in the comment below; cases 2 and 3 differ only in the
    // vector flag, and only the vector of 3 keeps its spinner, while the three values without it
    // fall back to an edit.
    const struct {
        EditorTraits traits; // type, writable, dictionary, limit, vector, count
        ItemKind expected;
    } cases[] = {
        {{kInt, true, false, true, false, 1}, ItemKind::Spinner},
        {{kFloat, true, false, true, false, 1}, ItemKind::Spinner},
        {{kInt, true, false, true, true, 3}, ItemKind::Spinner},
        {{kInt, true, false, true, false, 3}, ItemKind::Edit},
        {{kInt, true, false, false, false, 1}, ItemKind::Edit},
        {{kInt, false, false, true, false, 1}, ItemKind::Edit},
        {{kInt, true, true, true, false, 1}, ItemKind::ComboBox},
        {{kFloat, true, true, false, false, 1}, ItemKind::ComboBox},
        {{kInt, false, true, false, false, 1}, ItemKind::Edit},
        {{kInt64, true, false, true, false, 1}, ItemKind::Edit},
        {{kInt64, true, true, false, false, 1}, ItemKind::ComboBox},
        {{kInt64, false, true, false, false, 1}, ItemKind::Edit},
        {{ZK_CT_PROP_STRING, true, true, true, false, 1}, ItemKind::Edit},
        {{ZK_CT_PROP_PTR, true, false, false, false, 1}, ItemKind::Edit},
    };
    // The index is streamed into the failure message, so a failing row of the table is named by
    // its zero-based position.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ChooseEditor(cases[i].traits), cases[i].expected) << "case " << i;
    }
}

// The read-only dictionary property "ModeRO" is expected to get a read-only edit rather than a
// combo box, and the vector "Vec" gets a static heading row.
TEST_F(PropModelTest, RowsGetTheEditorTheirPropertyCallsFor) {
    const struct {
        const char* name;
        int itemType;
        bool readOnly;
    } cases[] = {
        {"Gain", PGIT_SPINNER, false},    {"Exposure", PGIT_SPINNER, false},
        {"Multi", PGIT_EDIT, false},      {"Mode", PGIT_COMBOBOX, false},
        {"ModeRO", PGIT_EDIT, true},      {"Big", PGIT_COMBOBOX, false},
        {"BigLimited", PGIT_EDIT, false}, {"Label", PGIT_EDIT, false},
        {"Plain", PGIT_EDIT, false},      {"Vec", PGIT_STATIC, false},
    };
    for (const auto& c : cases) {
        const COptionTreeItem* row = Row(CameraRow(c.name));
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->GetItemType(), c.itemType) << c.name;
        EXPECT_EQ(row->IsReadOnly(), c.readOnly) << c.name;
    }
}

// The expected minimum of "OnlyMax" is the smallest 32-bit int, and that of the float "Exposure"
// is DBL_MIN, the smallest positive normal double; the float row also gets three decimals where
// the int rows get none.
TEST_F(PropModelTest, SpinnersTakeLimitsStepAndFormat) {
    const struct {
        const char* name;
        double minimum, maximum, step;
        const char* format;
        const char* text;
    } cases[] = {
        {"Gain", 0, 100, 5, "%.0f", "10"},
        {"OnlyMax", -2147483648.0, 50, 1, "%.0f", "5"},
        {"Exposure", DBL_MIN, 100, 1, "%.3f", "1.500"},
    };
    for (const auto& c : cases) {
        auto* spinner = static_cast<COptionTreeItemSpinner*>(Row(CameraRow(c.name)));
        ASSERT_NE(spinner, nullptr);
        EXPECT_EQ(spinner->GetMinimum(), c.minimum) << c.name;
        EXPECT_EQ(spinner->GetMaximum(), c.maximum) << c.name;
        EXPECT_EQ(spinner->GetStep(), c.step) << c.name;
        EXPECT_EQ(spinner->GetFormat(), c.format) << c.name;
    }
}

// The label carries the value count as "Multi[3]", and each value is followed by one space, so
// three values give "1 2 3 ".
TEST_F(PropModelTest, SeveralValuesShowEachFollowedByABlank) {
    auto* multi = static_cast<COptionTreeItemEdit*>(Row(CameraRow("Multi")));
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->GetLabel(), "Multi[3]");
    EXPECT_EQ(multi->text(), "1 2 3 ");
}

TEST_F(PropModelTest, VectorShowsAHeadingAndOneRowPerElement) {
    auto* heading = static_cast<COptionTreeItemStatic*>(Row(CameraRow("Vec")));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->GetStaticText(), "[1, 2, 3]");
    EXPECT_EQ(Labels(heading), QStringList({"Vec[0]", "Vec[1]", "Vec[2]"}));

    // Two numbers typed into an element: only the first reaches that element.
    auto* element =
        static_cast<COptionTreeItemSpinner*>(heading->GetFirstChild()->GetNextSibling());
    // The second child is element 1, so only index 1 is expected to change while elements 0 and 2
    // keep their values.
    element->GetEdit().setText("7 8");
    // The relay gets the value-changed notification a committed edit raises, and afterwards the
    // heading text is expected to follow the new element.
    relay->OnOptionTreeNotify(101, {grid.get(), 101, PGN_VALUECHANGED, element});
    EXPECT_EQ(Stored(heading, 0), "1");
    EXPECT_EQ(Stored(heading, 1), "7");
    EXPECT_EQ(Stored(heading, 2), "3");
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join('|').toStdString();
    EXPECT_EQ(heading->GetStaticText(), "[1, 7, 3]");
}

TEST_F(PropModelTest, VectorThatGrowsGetsRowsForTheNewElements) {
    COptionTreeItem* heading = Row(CameraRow("Growing"));
    ASSERT_NE(heading, nullptr);
    // The heading is toggled before its rows are listed; the third row is then expected only once
    // the grid is refreshed after the value grows to three.
    Toggle(*heading);
    EXPECT_EQ(Labels(heading), QStringList({"Growing[0]", "Growing[1]"}));
    WriteBehind(heading, "4 5 6");
    grid->Refresh();
    EXPECT_EQ(Labels(heading), QStringList({"Growing[0]", "Growing[1]", "Growing[2]"}));
}

TEST_F(PropModelTest, CommittedEditsAreWrittenOrClippedWithTheirMessage) {
    const struct {
        const char* name;
        const char* typed;
        // Messages are matched by prefix only, since a write error continues with details after
        // the given start.
        const char* message; // empty: no box
        const char* stored;
    } cases[] = {
        {"Gain", "-5", "Value too small! Clipping to minimum!", "0"},
        {"Gain", "500", "Value too large! Clipping to maximum!", "100"},
        {"Gain", "35", "", "35"},
        {"Multi", "1 2 3 4", "This property can store 3 value(s) only!", "1"},
        {"Multi", "4 5 6", "", "4"},
        {"Label", "hello world", "", "hello world"},
        {"Plain", "abc", "Can't set value( Error: ", "3"},
    };
    for (const auto& c : cases) {
        COptionTreeItem* row = Row(CameraRow(c.name));
        ASSERT_NE(row, nullptr);
        // Cleared on each case so that the box count checks only this commit.
        prompts.texts.clear();
        // A spinner holds its text in an inner edit, so the typed text goes there; the other rows
        // are edits themselves.
        if (row->GetItemType() == PGIT_SPINNER) {
            static_cast<COptionTreeItemSpinner*>(row)->GetEdit().setText(c.typed);
        } else {
            static_cast<COptionTreeItemEdit*>(row)->setText(c.typed);
        }
        relay->OnOptionTreeNotify(101, {grid.get(), 101, PGN_VALUECHANGED, row});
        if (*c.message == '\0') {
            EXPECT_TRUE(prompts.texts.isEmpty()) << c.name << " " << c.typed;
        } else {
            ASSERT_EQ(prompts.texts.size(), 1) << c.name << " " << c.typed;
            EXPECT_TRUE(prompts.texts[0].startsWith(c.message)) << prompts.texts[0].toStdString();
        }
        // Stored reads element 0 only, so for "Multi" it shows whether the write happened: "1"
        // means the four values were refused outright, "4" that all three new values were taken.
        EXPECT_EQ(Stored(row), c.stored) << c.name << " " << c.typed;
    }
}

// The error box is expected to end with the code name, and the row is expected to fall back to the
// stored "3" instead of keeping "abc".
TEST_F(PropModelTest, FailedWriteNamesMessageAndCode) {
    auto* plain = static_cast<COptionTreeItemEdit*>(Row(CameraRow("Plain")));
    plain->setText("abc");
    relay->OnOptionTreeNotify(101, {grid.get(), 101, PGN_VALUECHANGED, plain});
    ASSERT_EQ(prompts.texts.size(), 1);
    EXPECT_TRUE(prompts.texts[0].endsWith("/PH_INVALID_VALUE )!"))
        << prompts.texts[0].toStdString();
    EXPECT_EQ(plain->text(), "3") << "the stored value is shown again";
}

TEST_F(PropModelTest, DropDownSelectsTheStoredTextAndWritesTheChosenOne) {
    auto* mode = static_cast<COptionTreeItemComboBox*>(Row(CameraRow("Mode")));
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->count(), 3);
    // The stored text "On" is expected to be the selected entry of the three when the grid is
    // built.
    EXPECT_EQ(mode->currentText(), "On");
    mode->setCurrentIndex(mode->findText("Auto"));
    relay->OnOptionTreeNotify(101, {grid.get(), 101, PGN_VALUECHANGED, mode});
    EXPECT_EQ(Stored(mode), "Auto");

    // After "0" is written outside the combo box and the grid is refreshed, the selection is
    // expected to read "Off", so the shown entry follows the property rather than the last choice
    // made in the box.
    WriteBehind(mode, "0");
    grid->Refresh();
    EXPECT_EQ(mode->currentText(), "Off");
}
