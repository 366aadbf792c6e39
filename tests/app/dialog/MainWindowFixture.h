#pragma once

#include "dialog/CQuorinDlg.h"
#include "dialog/DialogIds.h"

#include "RecordingPrompts.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

class COptionTreeItem;

// The main window, started with a command line and shown, on the built-in cameras
// (VD000001 mono, VD000002 colour) and the fixture devices A1 and A12.
class MainWindowTest : public ::testing::Test {
protected:
    void TearDown() override;
    // Starts the window; fails the test when it does not come up.
    void Start(const QString& commandLine = {});

    QComboBox& DeviceCombo() const;
    QStringList DeviceEntries() const;
    // Chooses a device in the selector as a user does.
    void ChooseDevice(const QString& serial);
    QRect Rect(int id) const { return dialog->Control(id)->geometry(); }
    // The grid row reached through the labels of its ancestors and its own, expanding on the
    // way; none (and a failure) when there is none.
    COptionTreeItem* Row(const QStringList& path);
    // Where a row's value is shown, in the coordinates of the grid's row list, once scrolled
    // into view.
    QPoint ValuePoint(COptionTreeItem& row) const;

    // Handles events until `condition` holds; false when it does not within a deadline far
    // beyond what the cameras need.
    static bool Eventually(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 20000);
    }

    RecordingPrompts prompts;
    std::unique_ptr<CQuorinDlg> dialog;
};
