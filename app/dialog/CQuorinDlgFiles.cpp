// The main window's files: the shown image saved as BMP, and the shown device's settings
// imported from and exported to files or stored as start-up defaults.
#include "dialog/CQuorinDlg.h"

#include "core/SaveBmp.h"

#include "propmodel/COptionTreeDeviceManager.h"

#include "devaccess/Device.h"
#include "devaccess/FunctionInterface.h"
#include "prompt/PromptService.h"

#include <QComboBox>

#include <vector>

namespace {

// The filter limits the open and save dialogs to .xml settings files; the save dialog in OnExport
// also gets "xml" as its default suffix.
const QString kSettingsFilter = QStringLiteral("zk-settings Files (*.xml)");
const QString kBitmapFilter = QStringLiteral("Bitmap Files (*.bmp)");
// A settings file named by its path, and the stored start-up setting of one device.
constexpr int kSettingsFile = 1536;
// Import and Export pair a file path with kSettingsFile and kScopeFile, while the stored start-up
// setting pairs a device serial with kStoredDeviceSetting and kScopeStored; the family default
// calls take kScopeStored alone.
constexpr int kScopeFile = 0;
constexpr int kStoredDeviceSetting = 1025;
constexpr int kScopeStored = 1;

// Why the library refused the last settings file of this thread; empty when it has nothing to
// say.
QString LastSettingsError() {
    // Starts with 8192 bytes; when that is not enough, the library reports the size it needs
    // through size.
    std::vector<char> text(8192);
    // At most two attempts: one with the first buffer, and one after growing it to the size the
    // library asked for.
    for (int attempt = 0; attempt < 2; ++attempt) {
        size_t size = text.size();
        const zkResult result = getLastSettingsError(text.data(), &size);
        if (result == ZK_OK) {
            return QString::fromUtf8(text.data()).trimmed();
        }
        // Gives up on any other failure, and also when the reported size would not grow the
        // buffer, since a retry at the same size would fail the same way.
        if (result != PH_INPUT_BUFFER_TOO_SMALL || size <= text.size()) {
            break;
        }
        text.resize(size);
    }
    return {};
}

// The library's reason when a settings call failed; empty when it succeeded.
QString SettingsReason(int result) {
    // Only negative results count as failure, so the error text is fetched only then. Example:
    // result -1 reads the library's last error, while result 0 or a positive result gives an empty
    // reason.
    return result < 0 ? LastSettingsError() : QString();
}

} // namespace

// Yields ZK_INVALID_HANDLE when the grid has no function interface; otherwise it yields the driver
// handle of that interface's device.
zkHandle CQuorinDlg::ShownDriverHandle() const {
    Tolvex::revavaz::FunctionInterface* functionInterface = m_grid->GetFunctionInterface();
    return functionInterface ? functionInterface->device()->driverHandle() : ZK_INVALID_HANDLE;
}

void CQuorinDlg::OnSaveBmp() {
    const ImageBuffer* buffer = m_image.buffer();
    // Without a valid record in m_image, the user is told and no file dialog opens.
    if (!m_imageValid || buffer == nullptr || buffer->data == nullptr) {
        m_prompts.ShowMessage(QStringLiteral("There is no valid image to store at the moment"),
                              PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    const QString path =
        m_prompts.GetSaveFileName(QStringLiteral("Save BMP"), kBitmapFilter, QStringLiteral("bmp"));
    // An empty path means the user cancelled the dialog, so nothing is written and nothing is
    // reported.
    if (path.isEmpty()) {
        return;
    }
    const void* data = nullptr;
    int width = 0, height = 0, bitsPerPixel = 0, pitch = 0;
    // The pixels written are the ones the display currently holds, not m_image; if the display has
    // nothing, the command ends without a message.
    if (getImage(m_display, &data, &width, &height, &bitsPerPixel, &pitch) != ZKD_OK ||
        data == nullptr) {
        return;
    }
    const BmpResult result = SaveBmp(data, width, height, bitsPerPixel, pitch, path);
    // Only failures are reported, with SaveBmpMessage turning the result and the path into the
    // text.
    if (result != BmpResult::Ok) {
        m_prompts.ShowMessage(SaveBmpMessage(result, path), PromptIcon::Warning, PromptButtons::Ok);
    }
}

void CQuorinDlg::OnImport() {
    const QString path = m_prompts.GetOpenFileName(QStringLiteral("Import"), kSettingsFilter);
    // The device is checked only after the path is chosen, so without a device the dialog still
    // opens and the choice is then dropped without a message.
    if (path.isEmpty() || m_grid->GetFunctionInterface() == nullptr) {
        return;
    }
    // The path goes to the library in the local 8-bit encoding; the temporary byte array lives
    // until the end of the full expression, so the pointer stays valid for the whole call.
    const int result = loadSettings(ShownDriverHandle(), path.toLocal8Bit().constData(),
                                    kSettingsFile, kScopeFile);
    // ReportLibraryFailure gets the result, a description of the action and the library's reason,
    // which is empty unless the result is negative.
    ReportLibraryFailure(result, QStringLiteral("Import of '%1'").arg(path),
                         SettingsReason(result));
}

void CQuorinDlg::OnExport() {
    const QString path =
        m_prompts.GetSaveFileName(QStringLiteral("Export"), kSettingsFilter, QStringLiteral("xml"));
    if (path.isEmpty() || m_grid->GetFunctionInterface() == nullptr) {
        return;
    }
    const int result = saveSettings(ShownDriverHandle(), path.toLocal8Bit().constData(),
                                    kSettingsFile, kScopeFile);
    ReportLibraryFailure(result, QStringLiteral("Export to '%1'").arg(path),
                         SettingsReason(result));
}

// Unlike Import and Export, Save and Default tell the user when the grid has no function
// interface; serial only names the device in that message.
bool CQuorinDlg::HasFunctionInterfaceFor(const QString& serial) {
    if (m_grid->GetFunctionInterface() != nullptr) {
        return true;
    }
    m_prompts.ShowMessage(QStringLiteral("ERROR! Can't query function interface for device %1. "
                                         "Unable to perform requested operation.")
                              .arg(serial),
                          PromptIcon::Warning, PromptButtons::Ok);
    return false;
}

void CQuorinDlg::OnDefault() {
    const QString serial = QString::fromStdString(SelectedSerial());
    if (!HasFunctionInterfaceFor(serial)) {
        return;
    }
    const PromptAnswer answer = m_prompts.ShowMessage(
        QStringLiteral("Restore the current default settings used for every device of this "
                       "family in the system? Select 'No' to restore the device specific "
                       "default settings for %1.")
            .arg(serial),
        PromptIcon::Warning, PromptButtons::YesNoCancel);
    // Yes selects the family-wide defaults and No selects this one device's stored setting;
    // Cancel, or closing the box, falls through both branches and does nothing.
    if (answer == PromptAnswer::Yes) {
        const int result = loadFamilyDefaultSettings(ShownDriverHandle(), kScopeStored);
        ReportLibraryFailure(result, QStringLiteral("Loading the family default setting"),
                             SettingsReason(result));
    } else if (answer == PromptAnswer::No) {
        // The selection may have changed while the question was on screen.
        const std::string current = SelectedSerial();
        // Passing the serial in place of a path, together with kStoredDeviceSetting, selects the
        // start-up setting stored for that device.
        const int result =
            loadSettings(ShownDriverHandle(), current.c_str(), kStoredDeviceSetting, kScopeStored);
        ReportLibraryFailure(result,
                             QStringLiteral("Loading the stored setting of device %1")
                                 .arg(QString::fromStdString(current)),
                             SettingsReason(result));
    }
}

void CQuorinDlg::OnSave() {
    const QString serial = QString::fromStdString(SelectedSerial());
    if (!HasFunctionInterfaceFor(serial)) {
        return;
    }
    const PromptAnswer answer = m_prompts.ShowMessage(
        QStringLiteral("Save the current settings to be used as a default for every device of "
                       "this family in the system and as the startup setting for this device? "
                       "Select 'No' to save the current settings as the startup setting for "
                       "this device(%1) only.")
            .arg(serial),
        PromptIcon::Warning, PromptButtons::YesNoCancel);
    if (answer == PromptAnswer::Yes) {
        // Yes stores the current settings of the device the grid shows through the family default
        // call.
        const int result = saveFamilyDefaultSettings(ShownDriverHandle(), kScopeStored);
        ReportLibraryFailure(result, QStringLiteral("Saving the family default setting"),
                             SettingsReason(result));
    } else if (answer == PromptAnswer::No) {
        // As in OnDefault, the serial is read again after the question, so the setting is stored
        // under the device selected when the user answered.
        const std::string current = SelectedSerial();
        const int result =
            saveSettings(ShownDriverHandle(), current.c_str(), kStoredDeviceSetting, kScopeStored);
        ReportLibraryFailure(result,
                             QStringLiteral("Saving the stored setting of device %1")
                                 .arg(QString::fromStdString(current)),
                             SettingsReason(result));
    }
}
