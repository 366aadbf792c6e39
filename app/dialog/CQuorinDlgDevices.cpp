// The device side of the main window: the device list, the buttons and their states, opening
// a device named on the command line, and the display-only layout.
#include "dialog/CQuorinDlg.h"

#include "dialog/DialogIds.h"

#include "acquisition/CAcquisitionResultEvent.h"
#include "acquisition/CAcquisitionWorker.h"
#include "propmodel/COptionTreeDeviceManager.h"
#include "propmodel/FailureReport.h"
#include "propmodel/GridNotifyRelay.h"

#include "devaccess/Component.h"
#include "devaccess/Device.h"
#include "devaccess/DeviceManager.h"
#include "devaccess/FunctionInterface.h"
#include "devaccess/TolvexRevavazException.h"
#include "prompt/PromptService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace {

const QString kNoDevice = QStringLiteral("No Device");

// The device selector keeps its entries sorted as a user reads them: letters of either case
// together, ties in a fixed order.
bool ComesBefore(const QString& left, const QString& right) {
    const int folded = QString::compare(left, right, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : left < right;
}

} // namespace

std::string CQuorinDlg::SelectedSerial() const {
    if (m_deviceCombo->currentIndex() < 0) {
        return {};
    }
    // The serial as the library wrote it: the entry's text cannot carry every byte a serial may
    // hold (bytes that are no UTF-8 show as replacement characters).
    const QVariant serial = m_deviceCombo->currentData();
    return serial.isValid() ? serial.toByteArray().toStdString()
                            : m_deviceCombo->currentText().toStdString();
}

int CQuorinDlg::FindDeviceEntry(const QString& text) const {
    const int count = m_deviceCombo->count();
    for (int step = 1; step <= count; ++step) {
        const int index = step % count;
        if (m_deviceCombo->itemText(index).startsWith(text, Qt::CaseInsensitive)) {
            return index;
        }
    }
    return -1;
}

void CQuorinDlg::OnRefreshTick() {
    RefreshDeviceList();
    m_grid->Refresh();
    UpdateControls();
    if (!m_pendingDevice.isEmpty()) {
        OpenPendingDevice();
    }
}

void CQuorinDlg::RefreshDeviceList() {
    Tolvex::revavaz::DeviceManager& manager = m_grid->GetDeviceManager();
    const int counter = Tolvex::revavaz::Component(manager.deviceListHandle()).changedCounter();
    if (counter == m_lastDeviceListCounter) {
        return;
    }
    m_lastDeviceListCounter = counter;
    QString remembered;
    if (m_deviceCombo->currentData().isValid()) {
        remembered = m_deviceCombo->currentText();
    }

    const bool connectedOnly = m_connectedOnlyBox->isChecked();
    // Each entry shows the serial and keeps its bytes, which name the device to the library.
    std::vector<std::pair<QString, QByteArray>> serials;
    for (unsigned int index = 0;; ++index) {
        manager.updateDeviceList();
        if (index >= manager.deviceCount()) {
            break;
        }
        Tolvex::revavaz::Device* device = manager.getDevice(index);
        if (connectedOnly && device->state.read() == 0) {
            continue;
        }
        const std::string serial = device->serial.readS();
        serials.emplace_back(QString::fromStdString(serial), QByteArray::fromStdString(serial));
    }
    std::sort(serials.begin(), serials.end(), [](const auto& left, const auto& right) {
        return ComesBefore(left.first, right.first);
    });
    m_deviceCombo->clear();
    for (const auto& [text, serial] : serials) {
        m_deviceCombo->addItem(text, serial);
    }
    if (serials.empty()) {
        m_deviceCombo->addItem(kNoDevice);
    }

    const int found = remembered.isEmpty() ? -1 : FindDeviceEntry(remembered);
    m_deviceCombo->setCurrentIndex(std::max(found, 0));
    m_relay->SetCurrentSerial(SelectedSerial());
    m_grid->SelectDevice(SelectedSerial());
    UpdateTitle();
}

void CQuorinDlg::UpdateTitle() {
    setWindowTitle(QStringLiteral("zkQuorin [%1]").arg(QString::fromStdString(SelectedSerial())));
}

void CQuorinDlg::UpdateControls() {
    static constexpr int kHiddenInDisplayOnly[] = {
        IDC_DEVICE_GROUP, IDC_SETTING_GROUP, IDC_DISPLAY_GROUP, IDC_CONNECTED_ONLY,
        IDC_GRID,         IDC_DEVICE_COMBO,  IDC_INIT,          IDC_LIVE,
        IDC_ABORT,        IDC_SNAP,          IDC_SAVE_BMP,      IDC_EXPORT,
        IDC_IMPORT,       IDC_SAVE,          IDC_DEFAULT,       IDC_DISPLAY_MODE};
    for (const int id : kHiddenInDisplayOnly) {
        if (QWidget* control = Control(id)) {
            control->setVisible(m_showControls);
        }
    }
    if (!m_showControls) {
        return;
    }
    Tolvex::revavaz::Device* device = m_grid->GetCurrentDevice();
    const bool open = device != nullptr && device->isOpen();
    const CAcquisitionWorker* worker = m_grid->GetAcquisitionWorker();
    const bool live = device != nullptr && worker != nullptr && worker->IsLive();
    // A device whose state cannot be read counts as absent, and the failure is passed on once
    // the buttons are set: a caption that stayed behind would make the next click do the
    // opposite of what it says.
    bool present = false;
    std::exception_ptr failure;
    try {
        present = device != nullptr && device->state.read() == 1;
    } catch (const Tolvex::revavaz::TolvexRevavazException&) {
        failure = std::current_exception();
    }

    m_initButton->setText(open ? QStringLiteral("Close") : QStringLiteral("Init"));
    // Every entry but "No Device" carries the serial of a device.
    m_initButton->setEnabled(m_deviceCombo->currentData().isValid());
    m_liveButton->setText(live ? QStringLiteral("Stop") : QStringLiteral("Live"));
    m_liveButton->setEnabled(open && present);
    Control(IDC_SNAP)->setEnabled(open && present && !live);
    Control(IDC_SAVE_BMP)->setEnabled(open && !live);
    for (const int id :
         {IDC_ABORT, IDC_EXPORT, IDC_IMPORT, IDC_SAVE, IDC_DEFAULT, IDC_STATUS, IDC_DISPLAY_MODE}) {
        Control(id)->setEnabled(open);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void CQuorinDlg::OnInitClose() {
    Tolvex::revavaz::Device* device = m_grid->GetCurrentDevice();
    if (device != nullptr && !device->isOpen()) {
        OpenSelectedDevice();
        return;
    }
    CloseShownDevice();
    UpdateControls();
}

void CQuorinDlg::CloseShownDevice() {
    // The display lets go of the image first: its memory goes with the device.
    setImage(m_display, nullptr, 0, 0, 8, 0);
    m_imageValid = false;
    m_grid->CloseDevice(SelectedSerial());
    RedrawImage();
}

void CQuorinDlg::OpenSelectedDevice() {
    const std::string serial = SelectedSerial();
    try {
        m_grid->OpenDevice(serial, WM_APP, this);
        m_grid->SelectDevice(serial);
    } catch (const Tolvex::revavaz::TolvexRevavazException& error) {
        m_pendingDevice.clear();
        UndoFailedOpen(serial);
        m_prompts.ShowMessage(QStringLiteral("Error %1(%2) at open device\n")
                                  .arg(QString::fromStdString(error.what()),
                                       QString::fromStdString(error.errorCodeName())),
                              PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    m_pendingDevice.clear();
    UpdateControls();
}

void CQuorinDlg::UndoFailedOpen(const std::string& serial) {
    // An open that failed half-way leaves nothing behind: a device left open without its worker
    // or rows would offer Close and Live that do nothing. Failures on the way are reported too.
    RunReported(m_prompts, [&] { m_grid->CloseDevice(serial); });
    RunReported(m_prompts, [this] { UpdateControls(); });
}

void CQuorinDlg::OnSnap() {
    if (CAcquisitionWorker* worker = m_grid->GetAcquisitionWorker()) {
        // A request that could not be queued brings no image: the user is told why.
        ReportLibraryFailure(worker->Snap(), QStringLiteral("Snap"));
    }
    UpdateControls();
}

void CQuorinDlg::OnLive() {
    if (CAcquisitionWorker* worker = m_grid->GetAcquisitionWorker()) {
        worker->SetLive(!worker->IsLive());
    }
    UpdateControls();
}

void CQuorinDlg::OnAbort() {
    Tolvex::revavaz::FunctionInterface* functionInterface = m_grid->GetFunctionInterface();
    if (functionInterface == nullptr) {
        return;
    }
    // Finished and queued requests come back; live acquisition goes on.
    ReportLibraryFailure(resetRequestQueue(functionInterface->device()->driverHandle(), 0, 0),
                         QStringLiteral("Abort"));
}

void CQuorinDlg::OnDeviceSelectionChange() {
    m_relay->SetCurrentSerial(SelectedSerial());
    m_grid->SelectDevice(SelectedSerial());
    UpdateTitle();
    m_imageValid = false;
    // The newly shown device's newest image is fetched even when no new frame comes.
    QCoreApplication::postEvent(
        this, new CAcquisitionResultEvent(WM_APP, m_grid->GetCurrentDevice(), kSnapResultLParam));
    RedrawImage();
    // The buttons follow the newly shown device at once, not only at the next refresh tick.
    UpdateControls();
}

void CQuorinDlg::OnConnectedOnly() {
    // The next refresh tick rebuilds the list, reading the box afresh.
    m_lastDeviceListCounter = 0;
}

void CQuorinDlg::OpenPendingDevice() {
    if (m_pendingWarningShown) {
        return;
    }
    const int found = FindDeviceEntry(m_pendingDevice);
    if (found < 0) {
        return;
    }
    if (found != m_deviceCombo->currentIndex()) {
        m_deviceCombo->setCurrentIndex(found);
        OnDeviceSelectionChange();
    }
    const std::string serial = SelectedSerial();
    try {
        m_grid->OpenDevice(serial, WM_APP, this);
        m_grid->SelectDevice(serial);
        m_pendingDevice.clear();
        if (CAcquisitionWorker* worker = m_grid->GetAcquisitionWorker()) {
            worker->SetLive(!worker->IsLive());
        }
    } catch (const Tolvex::revavaz::TolvexRevavazException& error) {
        // The pending serial stays: the next tick tries again once the warning is gone.
        m_pendingWarningShown = true;
        UndoFailedOpen(serial);
        m_prompts.ShowMessage(QStringLiteral("Error during init: %1(%2)")
                                  .arg(QString::fromStdString(error.what()))
                                  .arg(error.errorCode()),
                              PromptIcon::Warning, PromptButtons::Ok);
        m_pendingWarningShown = false;
        return;
    }
    UpdateControls();
    ToggleDisplayOnly();
}

void CQuorinDlg::ToggleDisplayOnly() {
    if (m_displayOnlyToggles++ % 2 == 0) {
        const QRect grid = ControlRect(IDC_GRID);
        const QRect display = ControlRect(IDC_DISPLAY);
        SetControlRect(IDC_DISPLAY, QRect(QPoint(grid.left(), display.top()),
                                          QPoint(display.right(), display.bottom())));
        m_showControls = false;
        CaptureLayout(std::nullopt);
        killTimer(m_timer1);
        m_timer1 = 0;
        UpdateControls();
    } else {
        SetControlRect(IDC_GRID, m_startGridRect);
        SetControlRect(IDC_DISPLAY, m_startDisplayRect);
        SetControlRect(IDC_STATUS, m_startStatusRect);
        CaptureLayout(m_startClientRect);
        m_timer1 = startTimer(kTimerPeriod_ms);
        m_showControls = true;
        m_layout.Apply();
        UpdateControls();
    }
}
