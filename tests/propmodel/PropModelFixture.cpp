/*
 * Builds the property grid each PropModelTest works on and finds its rows by label. MakeGrid frees
 * any earlier grid, creates a new one with a relay that passes its notifications on, and opens and
 * selects the full fixture device; TearDown detaches the relay before both are freed. Row descends
 * one label at a time and expands lists on the way, since a collapsed list has no rows below its
 * entries. WriteBehind changes a property through the library, so only a later refresh of the grid
 * can show it.
 */
#include "PropModelFixture.h"

#include "devaccess/Property.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>

void UseFixtureDevices() {
    // Static, so one directory lives until the program ends and every test shares it.
    static QTemporaryDir settings;
    // The final 1 overwrites any value already in the environment.
    setenv("ZKDM_DEVICE_DIR", PROPMODEL_FIXTURE_DIR, 1);
    setenv("ZKDM_BUILTIN_DEVICES", "0", 1);
    setenv("ZKDM_SETTINGS_DIR", settings.path().toLocal8Bit().constData(), 1);
}

void PropModelTest::MakeGrid(bool debugInfo, bool fullTree) {
    // SetUp has already built a grid when a test calls this again with other options, so that grid
    // is detached and freed first.
    TearDown();
    grid = std::make_unique<COptionTreeDeviceManager>(debugInfo, fullTree, prompts);
    relay = std::make_unique<GridNotifyRelay>(*grid);
    ASSERT_TRUE(grid->Create(nullptr, QRect(0, 0, 600, 800), PGO_NOTIFY, 101));
    // The relay only gets notifications once it exists and the grid has been created.
    grid->SetNotifyTarget(true, relay.get());
    OpenAndSelect(kFull);
}

void PropModelTest::OpenAndSelect(const char* serial) {
    grid->OpenDevice(serial, 0x8000, &receiver);
    relay->SetCurrentSerial(serial);
    grid->SelectDevice(serial);
}

void PropModelTest::TearDown() {
    if (grid) {
        // Notifications stop before the relay is freed, so the grid is left with no pointer to it.
        grid->SetNotifyTarget(false, nullptr);
    }
    // The relay was built from a reference to the grid, so it goes first.
    relay.reset();
    grid.reset();
}

QStringList PropModelTest::Labels(COptionTreeItem* parent) {
    QStringList labels;
    COptionTreeItem* first =
        parent ? parent->GetFirstChild() : grid->GetRootItem()->GetFirstChild();
    for (COptionTreeItem* item = first; item != nullptr; item = item->GetNextSibling()) {
        labels.append(item->GetLabel());
    }
    return labels;
}

void PropModelTest::Toggle(COptionTreeItem& row) {
    grid->ToggleItem(row);
    QCoreApplication::processEvents();
}

COptionTreeItem* PropModelTest::Row(const QStringList& path) {
    COptionTreeItem* parent = grid->GetRootItem();
    for (qsizetype i = 0; i < path.size(); ++i) {
        COptionTreeItem* found = nullptr;
        for (COptionTreeItem* item = parent->GetFirstChild(); item; item = item->GetNextSibling()) {
            // With details on, a label goes on after its name with "[" or ",".
            const QString& label = item->GetLabel();
            if (label == path[i] || label.startsWith(path[i] + '[') ||
                label.startsWith(path[i] + ',')) {
                found = item;
                break;
            }
        }
        if (found == nullptr) {
            ADD_FAILURE() << "no row " << path[i].toStdString() << " below "
                          << parent->GetLabel().toStdString() << "; rows: "
                          << Labels(parent == grid->GetRootItem() ? nullptr : parent)
                                 .join(", ")
                                 .toStdString();
            return nullptr;
        }
        // The last part is not expanded, so the row found keeps the state it had; Toggle also runs
        // the forced refresh that makes the children.
        if (i + 1 < path.size() && !found->IsExpanded()) {
            Toggle(*found);
        }
        parent = found;
    }
    return parent;
}

void PropModelTest::WriteBehind(const COptionTreeItem* row, const std::string& value, int index) {
    Tolvex::revavaz::Property(CPropData::FromItem(row)->Handle()).writeS(value, index);
}
