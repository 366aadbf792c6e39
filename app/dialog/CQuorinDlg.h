// The program's window: device selector and buttons, the property grid of the shown device,
// its newest image and the status line. It polls the device list and refreshes the grid on a
// timer, keeps the buttons in step with the shown device, opens and closes devices through the
// grid and can show the image alone (display-only layout).
#pragma once

#include "core/ControlLayout.h"

#include "devaccess/ImageBufferHolder.h"

#include <zkDisplay.h>

#include <QDialog>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

class COptionTreeDeviceManager;
class GridNotifyRelay;
class PromptService;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class CQuorinDlg : public QDialog {
public:
    CQuorinDlg(PromptService& prompts, const QString& commandLine, QWidget* parent = nullptr);
    ~CQuorinDlg() override;

    // The start-up sequence. False when the window cannot come up (the grid or the library
    // failed; the user has been told): the program then ends with -1.
    bool OnInitDialog();

    // The control with this id (the grid is IDC_GRID), or none.
    QWidget* Control(int id) const;
    COptionTreeDeviceManager* GetGrid() const { return m_grid.get(); }
    zkDisplayHandle GetDisplay() const { return m_display; }
    bool IsImageValid() const { return m_imageValid; }
    bool IsShowingControls() const { return m_showControls; }
    const QString& PendingDevice() const { return m_pendingDevice; }
    // The image record the display shows from.
    const Tolvex::revavaz::ImageBufferHolder& ShownImage() const { return m_image; }

    // One refresh tick (timer 1): device list, grid, buttons, pending device.
    void OnRefreshTick();
    void RefreshDeviceList();
    void UpdateTitle();
    void UpdateControls();
    void ToggleDisplayOnly();
    void RedrawImage();
    void OnSnapResult();
    void UpdateStatusLine();

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BindControls();
    void ConnectControls();
    bool CreateGrid(bool debugInfo, bool fullTree);
    void CreateImageDisplay();
    void CaptureLayout(std::optional<QRect> reference);

    void OnInitClose();
    void OpenSelectedDevice();
    // Closes the device shown in the selector; the display no longer shows its image.
    void CloseShownDevice();
    // Closes a device whose opening failed part of the way, so that it stays closed.
    void UndoFailedOpen(const std::string& serial);
    void OnSnap();
    void OnLive();
    void OnAbort();
    void OnDeviceSelectionChange();
    void OnConnectedOnly();
    void OnDisplayModeChange(int index);
    void OpenPendingDevice();
    void OnSaveBmp();
    void OnImport();
    void OnExport();
    void OnDefault();
    void OnSave();
    // The driver handle of the shown device while it is open; ZK_INVALID_HANDLE otherwise.
    zkHandle ShownDriverHandle() const;
    // False, with the warning naming serial, when the shown device has no function interface.
    bool HasFunctionInterfaceFor(const QString& serial);
    // A library call that answered a negative result is reported with what was attempted and
    // the library's name of the code.
    void ReportLibraryFailure(int result, const QString& what, const QString& reason = {});
    void ShowAbout();
    // The grid's menu of the row under a screen point: call a method, or set a property or
    // list to its default.
    void ShowGridMenu(const QPoint& globalPos);

    // Runs a handler; a library failure it throws is shown in a warning and the window goes on.
    void Guard(const std::function<void()>& handler);
    std::string SelectedSerial() const;
    // Index of the first device entry that begins with text, ignoring case, searched from the
    // second entry to the last and then the first; -1 when none does.
    int FindDeviceEntry(const QString& text) const;
    QRect ControlRect(int id) const;
    void SetControlRect(int id, const QRect& rect);

    PromptService& m_prompts;
    QString m_commandLine;
    QString m_pendingDevice;
    // A warning about a failed pending open is on screen; no further attempt until it goes.
    bool m_pendingWarningShown = false;
    bool m_showControls = true;
    int m_lastDeviceListCounter = 0;
    int m_displayModeIndex = 0;
    int m_displayOnlyToggles = 0;
    int m_timer1 = 0;
    int m_timer2 = 0;

    std::map<int, QWidget*> m_controls;
    QComboBox* m_deviceCombo = nullptr;
    QComboBox* m_displayCombo = nullptr;
    QCheckBox* m_connectedOnlyBox = nullptr;
    QPushButton* m_initButton = nullptr;
    QPushButton* m_liveButton = nullptr;
    QWidget* m_displayWindow = nullptr;
    QLabel* m_statusLine = nullptr;

    QRect m_gridStartRect;
    QRect m_startGridRect, m_startDisplayRect, m_startStatusRect, m_startClientRect;

    std::unique_ptr<COptionTreeDeviceManager> m_grid;
    std::unique_ptr<GridNotifyRelay> m_relay;
    ControlLayout m_layout;

    zkDisplayHandle m_display = 0;
    Tolvex::revavaz::ImageBufferHolder m_image;
    bool m_imageValid = false;
    int m_exposeTime_us = 0;
    double m_gain_dB = 0.0;
    std::string m_pixelFormat;
};
