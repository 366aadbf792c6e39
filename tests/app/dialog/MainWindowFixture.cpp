#include "MainWindowFixture.h"

#include "propmodel/COptionTreeDeviceManager.h"

#include <zkDeviceManagerTest.h>

void MainWindowTest::Start(const QString& commandLine) {
    dialog = std::make_unique<CQuorinDlg>(prompts, commandLine);
    prompts.SetParentWindow(dialog.get());
    ASSERT_TRUE(dialog->OnInitDialog());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
}

void MainWindowTest::TearDown() {
    if (dialog) {
        dialog->close();
        dialog.reset();
    }
    zkTestReset();
}

QComboBox& MainWindowTest::DeviceCombo() const {
    return *static_cast<QComboBox*>(dialog->Control(IDC_DEVICE_COMBO));
}

QStringList MainWindowTest::DeviceEntries() const {
    QStringList entries;
    for (int i = 0; i < DeviceCombo().count(); ++i) {
        entries.append(DeviceCombo().itemText(i));
    }
    return entries;
}

void MainWindowTest::ChooseDevice(const QString& serial) {
    const int index = DeviceCombo().findText(serial);
    ASSERT_GE(index, 0) << serial.toStdString();
    DeviceCombo().setCurrentIndex(index);
    emit DeviceCombo().activated(index);
}

COptionTreeItem* MainWindowTest::Row(const QStringList& path) {
    COptionTreeDeviceManager& grid = *dialog->GetGrid();
    COptionTreeItem* parent = grid.GetRootItem();
    for (const QString& label : path) {
        COptionTreeItem* found = nullptr;
        for (COptionTreeItem* item = parent->GetFirstChild(); item; item = item->GetNextSibling()) {
            if (item->GetLabel() == label) {
                found = item;
                break;
            }
        }
        if (found == nullptr) {
            ADD_FAILURE() << "no row " << label.toStdString();
            return nullptr;
        }
        if (label != path.back() && !found->IsExpanded()) {
            grid.ToggleItem(*found);
            QCoreApplication::processEvents();
        }
        parent = found;
    }
    return parent;
}

QPoint MainWindowTest::ValuePoint(COptionTreeItem& row) const {
    COptionTreeDeviceManager& grid = *dialog->GetGrid();
    return grid.GetRowRects(*grid.FindRow(row)).value.center();
}
