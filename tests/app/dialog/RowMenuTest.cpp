/*
 * Checks the right-click menu of grid rows, with VD000001 opened by Init in SetUp. A row is found
 * by its label path and right-clicked through window_rows, which returns the entries offered. The
 * tests then check the property values, the row's info text and the prompt boxes.
 */
#include "MainWindowFixture.h"

#include "propmodel/COptionTreeDeviceManager.h"
#include "propmodel/CPropData.h"

#include "devaccess/Property.h"

#include "WindowRows.h"

namespace {

class RowMenuTest : public MainWindowTest {
protected:
    void SetUp() override {
        Start();
        ChooseDevice("VD000001");
        QTest::mouseClick(dialog->Control(IDC_INIT), Qt::LeftButton);
    }
    // Returns the entries the menu offered for the row.
    QStringList RightClickAndChoose(COptionTreeItem& row) {
        return window_rows::RightClickAndChoose(*dialog, row);
    }
    // Reads the stored value through the handle the row's CPropData keeps, not through the text
    // the grid shows.
    static std::string Stored(const COptionTreeItem& row) {
        return Tolvex::revavaz::Property(CPropData::FromItem(&row)->Handle()).readS();
    }
};

} // namespace

TEST_F(RowMenuTest, WritablePropertyIsResetWithoutAQuestion) {
    COptionTreeItem* gain = Row({"Image Settings [Base]", "Camera", "Gain_dB"});
    ASSERT_NE(gain, nullptr);
    const std::string initial = Stored(*gain);
    // The value is written through the library, so the reset has something to undo.
    Tolvex::revavaz::Property(CPropData::FromItem(gain)->Handle()).writeS("7");
    // A writable property offers only Set To Default, and choosing it brings back the value read
    // before the write.
    EXPECT_EQ(RightClickAndChoose(*gain), QStringList({"&Set To Default"}));
    EXPECT_EQ(Stored(*gain), initial);
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.texts.join("|").toStdString();
}

TEST_F(RowMenuTest, ListsAskFirstAndReadOnlyItemsSaySo) {
    COptionTreeItem* camera = Row({"Image Settings [Base]", "Camera"});
    COptionTreeItem* sensorWidth = Row({"Image Settings [Base]", "Camera", "SensorWidth"});
    ASSERT_TRUE(camera && sensorWidth);
    // Cancel keeps the list unchanged, whichever of the two messages it is given.
    prompts.answer = [](const QString&) { return PromptAnswer::Cancel; };
    RightClickAndChoose(*camera);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(prompts.texts[0] == "All properties in the list 'Camera' will be set to default." ||
                prompts.texts[0] == "List 'Camera' is read only.")
        << prompts.texts[0].toStdString();
    EXPECT_EQ(prompts.boxes[0].buttons, PromptButtons::OkCancel);

    RightClickAndChoose(*sensorWidth);
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.texts[1], "Property 'SensorWidth' is read only.");
}

TEST_F(RowMenuTest, MethodsAreCalledFromTheMenu) {
    COptionTreeItem* statistics = Row({"Statistics"});
    ASSERT_NE(statistics, nullptr);
    // ToggleItem expands Statistics, and processing events lets the grid handle that before its
    // children are walked.
    dialog->GetGrid()->ToggleItem(*statistics);
    QCoreApplication::processEvents();
    COptionTreeItem* reset = statistics->GetFirstChild();
    while (reset != nullptr && !reset->GetLabel().contains("ResetStatistics")) {
        reset = reset->GetNextSibling();
    }
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(RightClickAndChoose(*reset), QStringList({"&Call"}));
    // The call's report goes into the row's description.
    EXPECT_TRUE(reset->GetInfoText().contains("Last call info"))
        << reset->GetInfoText().toStdString();
}

TEST_F(RowMenuTest, NoRowMenuInTheDisplayOnlyLayout) {
    COptionTreeItem* gain = Row({"Image Settings [Base]", "Camera", "Gain_dB"});
    ASSERT_NE(gain, nullptr);
    // In the display-only layout the grid is hidden, so the click lands where the row used to be.
    dialog->ToggleDisplayOnly();
    // Where the row was, only the window's own menu (the About box) may open.
    const QStringList offered = RightClickAndChoose(*gain);
    EXPECT_FALSE(offered.contains("&Set To Default")) << offered.join("|").toStdString();
    EXPECT_TRUE(prompts.boxes.empty());
}
