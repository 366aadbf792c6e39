/*
 * Builds and tears down the main window for the dialog tests. Start creates the dialog with the
 * recording prompts, parents the prompts to it, initialises it and waits until it is shown.
 * TearDown closes the window and then resets the test library. The other helpers pass the dialog
 * to the window_rows functions and turn their failures into test failures.
 */
#include "MainWindowFixture.h"

#include "WindowRows.h"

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
    // Valid only after Start. The static_cast checks nothing, so the control with this id must be
    // the combo box.
    return *static_cast<QComboBox*>(dialog->Control(IDC_DEVICE_COMBO));
}

QStringList MainWindowTest::DeviceEntries() const {
    return window_rows::DeviceEntries(*dialog);
}

void MainWindowTest::ChooseDevice(const QString& serial) {
    ASSERT_TRUE(window_rows::ChooseDevice(*dialog, serial)) << serial.toStdString();
}

// ADD_FAILURE does not stop the test, so a missing row comes back as null and callers check it
// themselves.
COptionTreeItem* MainWindowTest::Row(const QStringList& path) {
    COptionTreeItem* row = window_rows::FindRow(*dialog, path);
    if (row == nullptr) {
        ADD_FAILURE() << "no row " << path.join('/').toStdString();
    }
    return row;
}

QPoint MainWindowTest::ValuePoint(COptionTreeItem& row) const {
    return window_rows::ValuePoint(*dialog, row);
}
