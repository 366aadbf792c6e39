#pragma once

#include "propmodel/COptionTreeDeviceManager.h"
#include "propmodel/CPropData.h"
#include "propmodel/GridNotifyRelay.h"

#include "RecordingPrompts.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

#include <memory>

// Points the library at the fixture devices of tests/data/propmodel (built-in cameras left
// out) and at an empty settings directory, so no stored setting of the user's is loaded.
void UseFixtureDevices();

// A shown grid in the category view (unless a test asks for the full tree) with the fixture
// device "PM0001" opened and selected; the relay passes the grid's notifications on.
class PropModelTest : public ::testing::Test {
protected:
    static constexpr const char* kFull = "PM0001";
    static constexpr const char* kNoIo = "PM0002";

    void SetUp() override { MakeGrid(false, false); }
    void TearDown() override;
    void MakeGrid(bool debugInfo, bool fullTree);
    void OpenAndSelect(const char* serial);

    // The row reached through the labels (or their beginnings, before details) of its ancestors and
    // its own, from the top level; lists on the way are expanded as a user does. Fails the test
    // when there is none.
    COptionTreeItem* Row(const QStringList& path);
    // Expands or collapses a row as a click on its box does, then lets the forced refresh run.
    void Toggle(COptionTreeItem& row);
    // The labels of the top-level rows (or of parent's children), in order.
    QStringList Labels(COptionTreeItem* parent = nullptr);
    template <typename Data> Data& DataOf(COptionTreeItem* row) {
        auto* data = dynamic_cast<Data*>(CPropData::FromItem(row));
        EXPECT_NE(data, nullptr);
        return *data;
    }
    // Writes a value through the library, as the device or another program would.
    void WriteBehind(const COptionTreeItem* row, const std::string& value, int index = 0);

    RecordingPrompts prompts;
    QObject receiver;
    std::unique_ptr<COptionTreeDeviceManager> grid;
    std::unique_ptr<GridNotifyRelay> relay;
};
