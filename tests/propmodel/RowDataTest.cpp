// Data objects behind rows: refresh rules, visibility, details text, list colours.

#include "PropModelFixture.h"

#include "propmodel/CPropDataList.h"
#include "propmodel/CPropDataProp.h"
#include "propmodel/PropModelColors.h"

#include "optiontree/COptionTreeItemSpinner.h"
#include "optiontree/COptionTreeItemStatic.h"
#include "optiontree/OptionTreeColors.h"

#include <QRegularExpression>

namespace {

// Path to the camera list in the base image settings of the fixture device.
const QStringList kCamera = {"Image Settings [Base]", "Camera"};

QStringList CameraRow(const QString& name) {
    return QStringList(kCamera) << name;
}

} // namespace

TEST_F(PropModelTest, FirstRefreshFillsLabelValueAndDescription) {
    auto* gain = static_cast<COptionTreeItemSpinner*>(Row(CameraRow("Gain")));
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->GetInfoText(), "Gain in steps");
    EXPECT_EQ(gain->GetEditText(), "10");
    // A value not written since the grid was made is shown in the default value colour.
    EXPECT_EQ(gain->GetValueTextColor(), ColorFromBgr(kDefaultValueColor));
}

TEST_F(PropModelTest, RowBeingEditedKeepsTypedTextUntilACounterMoves) {
    auto* gain = static_cast<COptionTreeItemSpinner*>(Row(CameraRow("Gain")));
    ASSERT_NE(gain, nullptr);
    gain->Activate();
    ASSERT_TRUE(gain->IsActivated());
    gain->GetEdit().setText("42");

    // Repopulating the branch leaves this row's own counters where they were, so the typed "42"
    // must survive.
    grid->ResetChangedCounters(); // the branch is repopulated, the row's counters stand
    grid->Refresh();
    EXPECT_EQ(gain->GetEditText(), "42");

    // A write through the library moves the row's counter, so the next refresh replaces the typed
    // text and shows the value in the window's text colour.
    WriteBehind(gain, "20");
    grid->Refresh();
    EXPECT_EQ(gain->GetEditText(), "20");
    EXPECT_EQ(gain->GetValueTextColor(), WindowTextColor());
}

TEST_F(PropModelTest, HiddenFlagHidesAndShowsTheRowAtTheNextRefresh) {
    COptionTreeItem* shy = Row(CameraRow("Shy"));
    COptionTreeItem* toggle = Row(CameraRow("Toggle"));
    ASSERT_TRUE(shy && toggle);
    EXPECT_FALSE(shy->IsVisible());
    // In the fixture device Toggle drives whether Shy is hidden; the grid only notices at the
    // refresh.
    WriteBehind(toggle, "1");
    grid->Refresh();
    EXPECT_TRUE(shy->IsVisible());
    EXPECT_EQ(Row(CameraRow("Shy")), shy) << "the row stays the same row";
    WriteBehind(toggle, "0");
    grid->Refresh();
    EXPECT_FALSE(shy->IsVisible());
}

TEST_F(PropModelTest, DetailsTextHasTheSegmentsOfItsComponent) {
    // Common to every component: hObj and f as eight hex digits and cc as a decimal that may be
    // negative. Lists and methods add nothing; properties add the limits they have, so MinStep has
    // no max and Multi starts with its value count.
    const QString head = R"(, hObj: [0-9A-F]{8}, cc: -?\d+, f: [0-9A-F]{8})";
    const struct {
        QStringList path;
        QString tail;
    } cases[] = {
        {kCamera, ""},
        {{"Image Settings [Base]", "Functions", "int Sum( int, float )"}, ""},
        {CameraRow("Plain"), ""},
        {CameraRow("Gain"), ", min: 0, max: 100, step width: 5"},
        {CameraRow("MinStep"), ", min: 2, step width: 2"},
        {CameraRow("Multi"), ", ValCount: 3, min: 0, max: 9"},
    };
    for (const auto& c : cases) {
        const CPropData* data = CPropData::FromItem(Row(c.path));
        ASSERT_NE(data, nullptr) << c.path.join('/').toStdString();
        std::string text;
        data->AppendDetails(text);
        // The tail is escaped so its commas and colons match literally, and the anchors let
        // nothing else follow.
        const QRegularExpression expected("^" + head + QRegularExpression::escape(c.tail) + "$");
        EXPECT_TRUE(expected.match(QString::fromStdString(text)).hasMatch())
            << c.path.join('/').toStdString() << ": " << text;
    }
}

TEST_F(PropModelTest, DebugInfoPutsDetailsAfterEveryLabelPart) {
    // A grid with debug info on, where each label carries its details after its name.
    MakeGrid(true, false);
    const QRegularExpression details(R"(, hObj: [0-9A-F]{8}, cc: -?\d+, f: [0-9A-F]{8})");
    COptionTreeItem* camera = Row(kCamera);
    ASSERT_NE(camera, nullptr);
    // After the name comes a bracketed part and then the details, which is why Row also accepts a
    // label that goes on with "[".
    EXPECT_TRUE(camera->GetLabel().startsWith("Camera[15], hObj: "))
        << camera->GetLabel().toStdString();
    for (const QString& label : Labels(camera)) {
        EXPECT_TRUE(details.match(label).hasMatch()) << label.toStdString();
    }
}

TEST_F(PropModelTest, ListRowShowsItsContentInTheTagColour) {
    auto* camera = static_cast<COptionTreeItemStatic*>(Row(kCamera));
    ASSERT_NE(camera, nullptr);
    // The list's content with its tag removed, coloured by the tag's letter; the Functions list
    // has no tag and keeps the list content colour.
    EXPECT_EQ(camera->GetStaticText(), "xyz");
    EXPECT_EQ(camera->GetValueTextColor(), ColorFromBgr(0x0000FF));
    EXPECT_EQ(camera->GetValueBackColor(), ColorFromBgr(kListBackColor));
    EXPECT_EQ(camera->GetLabelBackColor(), ColorFromBgr(kListBackColor));
    auto* functions =
        static_cast<COptionTreeItemStatic*>(Row({"Image Settings [Base]", "Functions"}));
    EXPECT_EQ(functions->GetValueTextColor(), ColorFromBgr(kListContentColor));
}

TEST(ParseColorTag, TakesTheLetterAfterTheTagAndKeepsWhatFollows) {
    const struct {
        std::string content;
        bool found;
        std::string rest;
        quint32 color;
    } cases[] = {
        {"abc<color>rxyz", true, "xyz", 0x0000FF},
        {"<color>gGreen", true, "Green", 0x00FF00},
        {"<color>b", true, "", 0xFF0000},
        {"<color>q1", true, "1", 0x000000},
        {"no tag", false, "no tag", 0xFF0000},
        {"abc<color>", true, "", 0xFF0000},
        {"<col>r", false, "<col>r", 0xFF0000},
        {"a<color>rb<color>gc", true, "b<color>gc", 0x0000FF},
    };
    for (const auto& c : cases) {
        std::string content = c.content;
        // Starting from the list content colour shows which cases leave the colour alone: with no
        // tag, or a tag with no letter after it, the result is still 0xFF0000.
        quint32 color = kListContentColor;
        // Only the first tag counts: "a<color>rb<color>gc" drops "a", takes "r" for 0x0000FF and
        // keeps "b<color>gc" as it is; an unknown letter such as "q" gives 0.
        EXPECT_EQ(ParseColorTag(content, color), c.found) << c.content;
        EXPECT_EQ(content, c.rest) << c.content;
        EXPECT_EQ(color, c.color) << c.content;
    }
}
