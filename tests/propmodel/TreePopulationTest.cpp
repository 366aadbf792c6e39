// Branches of the grid: views, categories, device switching, refresh and vanishing rows.

#include "PropModelFixture.h"

#include "acquisition/CAcquisitionWorker.h"
#include "devaccess/Property.h"
#include "devaccess/TolvexRevavazException.h"

#include <zkDeviceManagerTest.h>

namespace {

const QStringList kAllBranches = {"Device",
                                  "Image Settings [Base]",
                                  "Camera Descriptions",
                                  "Digital I/O",
                                  "Image Memory Manager",
                                  "Info",
                                  "Requests",
                                  "Statistics",
                                  "System Settings",
                                  "Device Specific Data"};

} // namespace

TEST_F(PropModelTest, CategoryViewShowsTheDeviceItsCategoriesAndThenOptions) {
    EXPECT_EQ(Labels(), kAllBranches);
    grid->Refresh(); // the options branch comes with the first tick
    EXPECT_EQ(Labels(), QStringList(kAllBranches) << "Options");
}

TEST_F(PropModelTest, MissingCategoryShiftsTheLaterCounters) {
    OpenAndSelect(kNoIo);
    QStringList expected = kAllBranches;
    expected.removeAll("Digital I/O");
    EXPECT_EQ(Labels(), expected);
    const CDeviceEntry* entry = grid->GetEntry(grid->GetCurrentDevice());
    ASSERT_EQ(entry->categoryNodes.size(), 8u);
    for (std::size_t i = 0; i < entry->categoryNodes.size(); ++i) {
        EXPECT_EQ(grid->GetCategories()[i].lastChangedCounter,
                  entry->categoryNodes[i]->ListChangedCounter())
            << i;
    }
}

TEST_F(PropModelTest, DeviceThatIsNotOpenShowsItsDeviceBranchOnly) {
    relay->SetCurrentSerial(kNoIo);
    grid->SelectDevice(kNoIo);
    EXPECT_EQ(Labels(), QStringList({"Device"}));
    EXPECT_EQ(grid->GetAcquisitionWorker(), nullptr);
    EXPECT_NE(Row({"Device", "Serial"}), nullptr);
}

TEST_F(PropModelTest, SwitchingDevicesRestartsLiveOnlyWhereItRan) {
    CAcquisitionWorker* first = grid->GetAcquisitionWorker();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->SetLive(true));
    EXPECT_TRUE(first->IsAttached());

    OpenAndSelect(kNoIo);
    CAcquisitionWorker* second = grid->GetAcquisitionWorker();
    EXPECT_FALSE(first->IsLive());
    EXPECT_FALSE(first->IsAttached());
    EXPECT_FALSE(second->IsLive());
    EXPECT_TRUE(second->IsAttached());

    grid->SelectDevice(kFull);
    EXPECT_TRUE(first->IsLive());
    EXPECT_TRUE(first->IsAttached());
    EXPECT_FALSE(second->IsAttached());

    grid->SelectDevice(kNoIo); // the second device was not live when it was left
    EXPECT_FALSE(second->IsLive());
    first->SetLive(false);
}

TEST_F(PropModelTest, SelectingTheShownDeviceAgainKeepsItsRows) {
    COptionTreeItem* gain = Row({"Image Settings [Base]", "Camera", "Gain"});
    grid->SelectDevice(kFull);
    EXPECT_EQ(Row({"Image Settings [Base]", "Camera", "Gain"}), gain);
}

TEST_F(PropModelTest, ExpandingAListFillsItsRowsOnTheForcedRefresh) {
    // A collapsed list has rows for its entries (for its expand box) but none below them.
    COptionTreeItem* entry = Row({"Requests"})->GetFirstChild();
    ASSERT_NE(entry, nullptr);
    ASSERT_FALSE(entry->IsExpanded());
    COptionTreeItem* info = entry->GetFirstChild();
    while (info != nullptr && info->GetLabel() != "Info") {
        info = info->GetNextSibling();
    }
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetFirstChild(), nullptr);

    Toggle(*entry);
    EXPECT_TRUE(entry->IsExpanded());
    EXPECT_EQ(Labels(info).size(), 15);
    Toggle(*entry);
    EXPECT_FALSE(entry->IsExpanded());
}

TEST_F(PropModelTest, VanishedComponentsLoseTheirRows) {
    COptionTreeItem* requests = Row({"Requests"});
    ASSERT_NE(requests, nullptr);
    EXPECT_EQ(Labels(requests).size(), 8);
    WriteBehind(Row({"System Settings", "RequestCount"}), "2");
    grid->Refresh();
    EXPECT_EQ(Labels(requests), QStringList({"Entry 0", "Entry 1"}));
}

TEST_F(PropModelTest, UnchangedTickRepopulatesNothing) {
    grid->Refresh();
    const CDeviceEntry* entry = grid->GetEntry(grid->GetCurrentDevice());
    std::size_t before = 0;
    for (const auto& node : entry->categoryNodes) {
        before += node->RefreshCount();
    }
    grid->Refresh();
    std::size_t after = 0;
    for (const auto& node : entry->categoryNodes) {
        after += node->RefreshCount();
    }
    EXPECT_EQ(after, before);
}

TEST_F(PropModelTest, ClosingTheShownDeviceRemovesItsCategories) {
    grid->CloseDevice(kFull);
    EXPECT_EQ(grid->GetAcquisitionWorker(), nullptr);
    EXPECT_EQ(grid->GetStatistics(), nullptr);
    EXPECT_EQ(Labels(), QStringList({"Device"}));
}

TEST_F(PropModelTest, FullTreeIsRebuiltOnEveryClose) {
    MakeGrid(false, true);
    COptionTreeItem* root = grid->GetRootItem()->GetFirstChild();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetLabel(), "Full Tree");
    grid->CloseDevice("NO-SUCH-SERIAL");
    COptionTreeItem* rebuilt = grid->GetRootItem()->GetFirstChild();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->GetLabel(), "Full Tree");
    EXPECT_EQ(rebuilt->GetNextSibling(), nullptr);
}

// A read that fails while the rows of a list are made may leave rows out, but no row that
// claims a data object it does not have: the grid, the row menu and the next refresh take the
// data of every row for real.
TEST_F(PropModelTest, AFailingReadWhileRowsAreMadeLeavesNoRowWithoutItsData) {
    const auto everyRowCarriesItsData = [this] {
        bool ok = true;
        grid->ForEachItem(grid->GetRootItem(), [&](COptionTree&, COptionTreeItem& row) {
            const CPropData* data = CPropData::FromItem(&row);
            ok = ok && (data == nullptr || data->GetItem() == &row);
            return true;
        });
        return ok;
    };
    // The camera's rows are made anew, with the list of its settings open, each time it is
    // shown again.
    ASSERT_NE(Row({"Image Settings [Base]", "Camera", "Gain"}), nullptr);
    OpenAndSelect(kNoIo);
    for (const zkOperation op : {ZK_OP_getType, ZK_OP_getFlags, ZK_OP_getStringParameter,
                                 ZK_OP_getDictionarySize, ZK_OP_getIntDictionary}) {
        grid->SelectDevice(kNoIo);
        zkTestReset();
        grid->SelectDevice(kFull);
        const uint64_t calls = zkTestCallCount(op);
        ASSERT_GT(calls, 0u) << zkTestOperationName(op);
        for (uint64_t call = 1; call <= calls; ++call) {
            grid->SelectDevice(kNoIo);
            zkTestReset();
            zkTestFailCall(op, call, PH_COMPONENT_ID_INVALID);
            try {
                grid->SelectDevice(kFull);
            } catch (const Tolvex::revavaz::TolvexRevavazException&) {
                // the failure itself is the window's to report
            }
            zkTestReset();
            ASSERT_TRUE(everyRowCarriesItsData())
                << "call " << call << " of " << zkTestOperationName(op);
            // The next refresh walks every row and its data.
            grid->ResetChangedCounters();
            EXPECT_NO_THROW(grid->Refresh())
                << "call " << call << " of " << zkTestOperationName(op);
        }
    }
}

// A branch's own list may vanish (or look so to a check that fails) while the branch is
// refreshed: its rows go, nothing is left pointing at them, and a later refresh brings the
// branch back.
TEST_F(PropModelTest, ABranchWhoseListVanishesDuringARefreshComesBackLater) {
    grid->Refresh();
    QStringList before = Labels();
    before.sort();
    grid->ResetChangedCounters();
    zkTestReset();
    grid->Refresh();
    const uint64_t checks = zkTestCallCount(ZK_OP_checkHandle);
    for (uint64_t call = 1; call <= checks; ++call) {
        grid->ResetChangedCounters();
        zkTestReset();
        zkTestFailCall(ZK_OP_checkHandle, call, PH_COMPONENT_ID_INVALID);
        try {
            grid->Refresh();
        } catch (const Tolvex::revavaz::TolvexRevavazException&) {
            // the failure itself is the window's to report
        }
        zkTestReset();
        grid->ResetChangedCounters();
        ASSERT_NO_THROW(grid->Refresh()) << "call " << call;
        QStringList after = Labels();
        after.sort();
        ASSERT_EQ(after, before) << "call " << call;
    }
}
