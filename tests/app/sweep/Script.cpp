/*
 * Drives the window through a fixed script of user actions and judges what each action left
 * behind. Steps run in enum order. Prerequisites names the steps that must run before a given one.
 * Prepare removes stale output files or moves the gain, then Perform acts through the
 * WindowSession, and Missing reports what is still undone (empty when nothing is). Perform records
 * the box count and PerformAcquisition records the shown image buffer, so the box and frame checks
 * only see what the current step caused. Box texts are sorted into a step's expected questions and
 * its known failure reports.
 */
#include "Script.h"

#include "acquisition/CAcquisitionWorker.h"
#include "propmodel/COptionTreeDeviceManager.h"
#include "propmodel/CPropDataList.h"

#include "devaccess/ComponentList.h"
#include "devaccess/ComponentLocator.h"
#include "devaccess/Device.h"
#include "devaccess/Property.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFile>
#include <QImage>

#include <array>

namespace {

using Tolvex::revavaz::Property;

// Serial of the camera the script selects and opens; Start and List both require it among the
// listed devices.
const QString kCamera = QStringLiteral("VD000002");
// A second device that only the List check requires to be listed.
const QString kOtherCamera = QStringLiteral("VD000001");
// A frame comes every 33 ms and a refresh tick every 500 ms; the deadlines are far beyond.
constexpr int kFrameDeadline_ms = 5000;
// Used by List while waiting for the device list to be rebuilt after each click.
constexpr int kTickDeadline_ms = 5000;
// The values the edits write, and a gain that loading settings must undo.
const QString kExposure = QStringLiteral("20000");
const QString kGain = QStringLiteral("6");
const QString kTestImage = QStringLiteral("MovingColourBars");
// Written before Import and the Default steps so the gain differs from the 0 the stored settings
// carry; reading 0 afterwards in Missing shows the load took effect.
const std::string kMovedGain = "9";

const QString kSettingsFile = QStringLiteral("settings.xml");
const QString kBitmapFile = QStringLiteral("frame.bmp");

// Resolves a name in the folder given by ZKDM_SETTINGS_DIR, not in the session's files folder;
// with the variable unset the empty QDir path stands for the current directory.
QString StoredSettingPath(const QString& name) {
    return QDir(qEnvironmentVariable("ZKDM_SETTINGS_DIR")).filePath(name);
}

// SaveNo is prepared and checked against the first file, SaveYes against the second.
const QString kDeviceSetting = QStringLiteral("device-VD000002.xml");
const QString kFamilyDefault = QStringLiteral("family-zkVirtualCam.xml");

// A property of the open camera, found by name below its driver.
Property CameraProperty(const CQuorinDlg& dialog, const char* name) {
    // Precondition: the grid has a current device, so Select must have run; the property is
    // searched under that device's driver handle.
    Tolvex::revavaz::Device* device = dialog.GetGrid()->GetCurrentDevice();
    return Property(Tolvex::revavaz::ComponentLocator(device->driverHandle()).findComponent(name));
}

// Every row below item (item itself too) in pre-order.
void CollectRows(COptionTreeItem* item, std::vector<COptionTreeItem*>& rows) {
    // Depth-first, each child before its own subtree, so the order follows the grid from top to
    // bottom; only descendants are pushed, never the starting item.
    for (COptionTreeItem* child = item->GetFirstChild(); child; child = child->GetNextSibling()) {
        rows.push_back(child);
        CollectRows(child, rows);
    }
}

std::vector<COptionTreeItem*> ListRows(CQuorinDlg& dialog) {
    std::vector<COptionTreeItem*> rows;
    CollectRows(dialog.GetGrid()->GetRootItem(), rows);
    // Keeps only rows whose data is a CPropDataList; rows with other data, or with none
    // (dynamic_cast of null gives null), are dropped.
    std::erase_if(rows, [](const COptionTreeItem* row) {
        return dynamic_cast<CPropDataList*>(CPropData::FromItem(row)) == nullptr;
    });
    return rows;
}

} // namespace

std::vector<Step> Script::AllSteps() {
    std::vector<Step> steps;
    // Relies on the enumerators running from 0 without gaps up to Quit as the last one; a step
    // declared after Quit would be left out.
    for (int step = 0; step <= static_cast<int>(Step::Quit); ++step) {
        steps.push_back(static_cast<Step>(step));
    }
    return steps;
}

const char* Script::Name(Step step) {
    static constexpr std::array kNames = {
        "Start",      "List",         "Select",     "Init",   "Expand", "EditInt",
        "EditDouble", "EditDropDown", "CallMethod", "Live",   "Abort",  "Stop",
        "Snap",       "SaveBmp",      "Export",     "Import", "SaveNo", "SaveYes",
        "DefaultYes", "DefaultNo",    "Close",      "Quit"};
    // Indexed by the enumerator's value, so the 22 names must stay in the same order as the 22
    // steps.
    return kNames[static_cast<std::size_t>(step)];
}

std::vector<Step> Script::Prerequisites(Step step) {
    // Most steps start from a window that is started, with the camera selected and opened. For
    // example, Stop yields Start, Select, Init, Live. The default branch covers Expand through
    // Snap, Export, SaveNo, SaveYes, Close and Quit.
    const std::vector<Step> opened = {Step::Start, Step::Select, Step::Init};
    auto plus = [&](std::initializer_list<Step> more) {
        std::vector<Step> steps = opened;
        steps.insert(steps.end(), more);
        return steps;
    };
    switch (step) {
    case Step::Start:
        return {};
    case Step::List:
    case Step::Select:
        return {Step::Start};
    case Step::Init:
        return {Step::Start, Step::Select};
    case Step::Abort:
    case Step::Stop:
        return plus({Step::Live});
    case Step::SaveBmp:
        return plus({Step::Snap});
    case Step::Import:
        return plus({Step::Export});
    case Step::DefaultYes:
        return plus({Step::SaveYes});
    case Step::DefaultNo:
        return plus({Step::SaveNo});
    default:
        return opened;
    }
}

Step Script::Next(Step step) {
    // Wraps from Quit back to Start, so repeated calls cycle through every step.
    return step == Step::Quit ? Step::Start : static_cast<Step>(static_cast<int>(step) + 1);
}

// Only the Save and Default steps expect a box, namely the question asked before storing or
// restoring settings; texts are matched by their opening words alone.
bool Script::IsExpectedBox(Step step, const QString& text) {
    switch (step) {
    case Step::SaveNo:
    case Step::SaveYes:
        return text.startsWith(QStringLiteral("Save the current settings to be used"));
    case Step::DefaultYes:
    case Step::DefaultNo:
        return text.startsWith(QStringLiteral("Restore the current default settings"));
    default:
        return false;
    }
}

bool Script::IsFailureBoxOf(Step step, const QString& text) {
    // The worker's report of a failed request names the request's result, not a code.
    if (text.startsWith(QStringLiteral("Live stopped !  "))) {
        return true;
    }
    // Each step's own failure texts, matched as prefixes; steps not listed get an empty list,
    // leaving only the worker's report above.
    QStringList specified;
    switch (step) {
    case Step::Start:
        specified = {QStringLiteral("Failed to create options control.")};
        break;
    case Step::Live:
        specified = {QStringLiteral("Error = "), QStringLiteral("DEV_INTERNAL_ERROR: Live not")};
        break;
    case Step::SaveBmp:
        specified = {QStringLiteral("There is no valid image to store at the moment"),
                     QStringLiteral("SaveBmp: ERR_")};
        break;
    case Step::SaveNo:
    case Step::SaveYes:
    case Step::DefaultYes:
    case Step::DefaultNo:
        specified = {QStringLiteral("ERROR! Can't query function interface for device")};
        break;
    case Step::EditInt:
    case Step::EditDouble:
    case Step::EditDropDown:
        specified = {QStringLiteral("Can't set value( Error: "),
                     QStringLiteral("Value too small! Clipping to minimum!"),
                     QStringLiteral("Value too large! Clipping to maximum!")};
        break;
    case Step::CallMethod:
        specified = {QStringLiteral("An error occured while executing function")};
        break;
    default:
        break;
    }
    // An empty list makes any_of false.
    return std::ranges::any_of(specified,
                               [&](const QString& start) { return text.startsWith(start); });
}

bool Script::UnexpectedBoxShown(Step step) const {
    const std::vector<Box>& boxes = m_session.Prompts().boxes;
    // Starts at the count Perform recorded, so boxes from earlier steps are ignored; a single box
    // other than the step's expected question is enough.
    for (std::size_t i = m_boxesBefore; i < boxes.size(); ++i) {
        if (!IsExpectedBox(step, boxes[i].text)) {
            return true;
        }
    }
    return false;
}

bool Script::NewFrameShown() const {
    const CQuorinDlg& dialog = m_session.Dialog();
    // Compares buffer pointers, not pixels: the frame counts as new only when the image is valid
    // and its buffer differs from the one recorded before acting.
    return dialog.IsImageValid() && dialog.ShownImage().buffer() != m_shownBefore;
}

// Removing output files first means Missing can only find files this run wrote; moving the gain
// first gives the load steps something to undo.
void Script::Prepare(Step step) {
    switch (step) {
    case Step::SaveBmp:
        QFile::remove(m_session.FilePath(kBitmapFile));
        break;
    case Step::Export:
        QFile::remove(m_session.FilePath(kSettingsFile));
        break;
    case Step::SaveNo:
        QFile::remove(StoredSettingPath(kDeviceSetting));
        break;
    case Step::SaveYes:
        QFile::remove(StoredSettingPath(kFamilyDefault));
        break;
    case Step::Import:
    case Step::DefaultYes:
    case Step::DefaultNo:
        CameraProperty(m_session.Dialog(), "Gain_dB").writeS(kMovedGain);
        break;
    default:
        break;
    }
}

void Script::Perform(Step step) {
    RecordingPrompts& prompts = m_session.Prompts();
    // Boxes past this count belong to this step; clearing the answer keeps an earlier step's reply
    // from answering this step's boxes.
    m_boxesBefore = prompts.boxes.size();
    prompts.answer = nullptr;
    switch (step) {
    case Step::Start:
        m_session.Start();
        break;
    case Step::List: {
        // Counted through the combo model's rowsInserted signal; Missing requires at least 2.
        m_listRebuilds = 0;
        auto* combo = static_cast<QComboBox*>(m_session.Dialog().Control(IDC_DEVICE_COMBO));
        const QMetaObject::Connection counting = QObject::connect(
            combo->model(), &QAbstractItemModel::rowsInserted, [this] { ++m_listRebuilds; });
        // Each click makes the next refresh tick build the list anew.
        for (int rebuilds = 1; rebuilds <= 2 && !UnexpectedBoxShown(step); ++rebuilds) {
            m_session.Click(IDC_CONNECTED_ONLY);
            WindowSession::Eventually(
                [&] { return m_listRebuilds >= rebuilds || UnexpectedBoxShown(step); },
                kTickDeadline_ms);
        }
        // Disconnected so that rebuilds in later steps no longer change the count this step is
        // judged by.
        QObject::disconnect(counting);
        break;
    }
    case Step::Select:
        m_session.Choose(kCamera);
        break;
    case Step::Init:
    case Step::Close:
        // Init and Close share one button whose caption switches between the two words; clicking
        // only on a matching caption makes the step do nothing when the camera is already in the
        // wanted state.
        if (m_session.Caption(IDC_INIT) == (step == Step::Init ? "Init" : "Close")) {
            m_session.Click(IDC_INIT);
        }
        break;
    case Step::Expand:
        ExpandEveryList();
        break;
    case Step::EditInt:
    case Step::EditDouble:
        // Row gives null when the path is not found; nothing is typed then, and Missing reports
        // the unchanged value.
        if (COptionTreeItem* row =
                m_session.Row({"Image Settings [Base]", "Camera",
                               step == Step::EditInt ? "ExposeTime_us" : "Gain_dB"})) {
            m_session.TypeValue(*row, step == Step::EditInt ? kExposure : kGain);
        }
        break;
    case Step::EditDropDown:
        if (COptionTreeItem* row =
                m_session.Row({"Image Settings [Base]", "Camera", "TestImageMode"})) {
            m_session.ChooseValue(*row, kTestImage);
        }
        break;
    case Step::CallMethod:
        // Cleared first so a failure message shows only the menu of this call.
        m_menuOffered.clear();
        if (COptionTreeItem* row = m_session.Row({"Statistics", "int ResetStatistics( void )"})) {
            m_menuOffered = m_session.RightClickAndChoose(*row);
        }
        break;
    case Step::Live:
    case Step::Abort:
    case Step::Stop:
    case Step::Snap:
        PerformAcquisition(step);
        break;
    case Step::SaveBmp:
        prompts.saveFileName = m_session.FilePath(kBitmapFile);
        m_session.Click(IDC_SAVE_BMP);
        break;
    case Step::Export:
        prompts.saveFileName = m_session.FilePath(kSettingsFile);
        m_session.Click(IDC_EXPORT);
        break;
    case Step::Import:
        prompts.openFileName = m_session.FilePath(kSettingsFile);
        m_session.Click(IDC_IMPORT);
        break;
    case Step::SaveNo:
    case Step::SaveYes:
    case Step::DefaultYes:
    case Step::DefaultNo: {
        // Yes for SaveYes and DefaultYes, No for the other two; the answer is set only around the
        // click, so only boxes raised during it get this reply.
        const bool yes = step == Step::SaveYes || step == Step::DefaultYes;
        prompts.answer = [yes](const QString&) {
            return yes ? PromptAnswer::Yes : PromptAnswer::No;
        };
        m_session.Click(step == Step::SaveNo || step == Step::SaveYes ? IDC_SAVE : IDC_DEFAULT);
        prompts.answer = nullptr;
        break;
    }
    case Step::Quit:
        m_session.Quit();
        break;
    }
}

void Script::PerformAcquisition(Step step) {
    const CQuorinDlg& dialog = m_session.Dialog();
    // The buffer shown before acting; NewFrameShown compares against it.
    m_shownBefore = dialog.ShownImage().buffer();
    m_newFrame = false;
    switch (step) {
    case Step::Live:
        if (m_session.Caption(IDC_LIVE) == "Live") {
            m_session.Click(IDC_LIVE);
        }
        break;
    case Step::Stop:
        if (m_session.Caption(IDC_LIVE) == "Stop") {
            m_session.Click(IDC_LIVE);
        }
        // Returns without waiting for a frame; m_newFrame stays false, and the Stop check does not
        // read it.
        return;
    case Step::Snap:
        m_session.Click(IDC_SNAP);
        break;
    default:
        // Only Abort reaches this branch.
        m_session.Click(IDC_ABORT);
        break;
    }
    m_newFrame = WindowSession::Eventually(
        [&] { return NewFrameShown() || UnexpectedBoxShown(step); }, kFrameDeadline_ms);
    // The wait can also end on an unexpected box or at the deadline, so its result is replaced by
    // a direct check: true only when a new frame is really shown.
    m_newFrame = NewFrameShown();
}

void Script::ExpandEveryList() {
    // Expanding a row brings its sub-lists; the walk starts again until every list is open.
    constexpr int kMostToggles = 1000;
    // Each pass opens one closed list and then reads the rows again, because an expansion adds
    // rows; an unexpected box stops the walk, and the cap bounds it at 1000 toggles.
    for (int toggles = 0; toggles < kMostToggles && !UnexpectedBoxShown(Step::Expand); ++toggles) {
        const std::vector<COptionTreeItem*> lists = ListRows(m_session.Dialog());
        const auto closed = std::ranges::find_if(lists, [](const COptionTreeItem* row) {
            // A list without children counts as done even while closed.
            return !row->IsExpanded() && row->GetFirstChild() != nullptr;
        });
        if (closed == lists.end()) {
            return;
        }
        m_session.Toggle(**closed);
    }
}

QString Script::Missing(Step step) {
    // Checked before IsUp, since after quitting there is no window; the only requirement is that
    // none remains.
    if (step == Step::Quit) {
        return m_session.HasWindow() ? QStringLiteral("the window is still there") : QString();
    }
    if (!m_session.IsUp()) {
        return QStringLiteral("the window is not up");
    }
    CQuorinDlg& dialog = m_session.Dialog();
    COptionTreeDeviceManager& grid = *dialog.GetGrid();
    switch (step) {
    case Step::Start:
        return m_session.DeviceEntries().contains(kCamera)
                   ? QString()
                   : "devices listed: " + m_session.DeviceEntries().join(',');
    case Step::List:
        // Fewer than 2 means at least one click was not followed by a rebuild before the deadline.
        if (m_listRebuilds < 2) {
            return QStringLiteral("the list was built %1 times, not 2").arg(m_listRebuilds);
        }
        return m_session.DeviceEntries().contains(kCamera) &&
                       m_session.DeviceEntries().contains(kOtherCamera)
                   ? QString()
                   : "devices listed: " + m_session.DeviceEntries().join(',');
    case Step::Select: {
        Tolvex::revavaz::Device* device = grid.GetCurrentDevice();
        // The current device's serial must be the selected camera's, and the window title must
        // then carry that serial in brackets.
        if (device == nullptr || QString::fromStdString(device->serial.readS()) != kCamera) {
            return QStringLiteral("the grid does not show the camera");
        }
        return dialog.windowTitle() == "zkQuorin [" + kCamera + "]"
                   ? QString()
                   : "title " + dialog.windowTitle();
    }
    case Step::Init:
        // Needs a current device; its open state and the button caption must agree that it is
        // open.
        if (!grid.GetCurrentDevice()->isOpen() || m_session.Caption(IDC_INIT) != "Close") {
            return QStringLiteral("the camera is not open (button %1)")
                .arg(m_session.Caption(IDC_INIT));
        }
        if (grid.GetAcquisitionWorker() == nullptr || grid.GetFunctionInterface() == nullptr ||
            grid.GetStatistics() == nullptr) {
            return QStringLiteral("the open camera has no worker, requests or statistics");
        }
        return m_session.Row({"Image Settings [Base]", "Camera", "ExposeTime_us"}) != nullptr
                   ? QString()
                   : QStringLiteral("the camera's settings are not in the grid");
    case Step::Expand:
        return MissingExpansion();
    case Step::EditInt:
        return MissingValue("ExposeTime_us", kExposure);
    case Step::EditDouble:
        return MissingGain(kGain.toDouble());
    case Step::EditDropDown:
        return MissingValue("TestImageMode", kTestImage);
    case Step::CallMethod: {
        COptionTreeItem* row = m_session.Row({"Statistics", "int ResetStatistics( void )"});
        return row != nullptr && row->GetInfoText().contains("Last call info")
                   ? QString()
                   : "the method was not called; menu offered " + m_menuOffered.join(',');
    }
    case Step::Live:
    case Step::Abort: {
        // Abort is judged like Live: afterwards the worker must still be live, and a new frame
        // must have been shown.
        const CAcquisitionWorker* worker = grid.GetAcquisitionWorker();
        if (worker == nullptr || !worker->IsLive() || m_session.Caption(IDC_LIVE) != "Stop") {
            return QStringLiteral("not live");
        }
        return m_newFrame ? QString() : QStringLiteral("no new frame shown");
    }
    case Step::Stop: {
        const CAcquisitionWorker* worker = grid.GetAcquisitionWorker();
        return worker != nullptr && !worker->IsLive() && m_session.Caption(IDC_LIVE) == "Live"
                   ? QString()
                   : QStringLiteral("still live");
    }
    case Step::Snap:
        return m_newFrame ? QString() : QStringLiteral("no new frame shown");
    case Step::SaveBmp:
        // The bitmap must load at 1920×1200; a missing or unreadable file gives a null image whose
        // size does not match.
        return QImage(m_session.FilePath(kBitmapFile)).size() == QSize(1920, 1200)
                   ? QString()
                   : QStringLiteral("no bitmap of the frame");
    case Step::Export:
        return MissingFile(m_session.FilePath(kSettingsFile));
    case Step::SaveNo:
        return MissingFile(StoredSettingPath(kDeviceSetting));
    case Step::SaveYes:
        return MissingFile(StoredSettingPath(kFamilyDefault));
    case Step::Import:
    case Step::DefaultYes:
    case Step::DefaultNo:
        // The settings loaded were stored before the gain was moved away from 0.
        return MissingGain(0.0);
    case Step::Close:
        // Closed requires three things at once: the device not open, the button back at Init, and
        // no acquisition worker.
        return !grid.GetCurrentDevice()->isOpen() && m_session.Caption(IDC_INIT) == "Init" &&
                       grid.GetAcquisitionWorker() == nullptr
                   ? QString()
                   : QStringLiteral("the camera is still open");
    case Step::Quit:
        break;
    }
    return {};
}

QString Script::MissingExpansion() {
    for (const COptionTreeItem* row : ListRows(m_session.Dialog())) {
        // Each list row's child count must equal the size of the list behind its handle, and a row
        // with children must be open. The first row that fails is reported, for example "row X is
        // closed with 0 of 3 entries".
        const Tolvex::revavaz::ComponentList list(CPropData::FromItem(row)->Handle());
        unsigned int children = 0;
        for (const COptionTreeItem* child = row->GetFirstChild(); child;
             child = child->GetNextSibling()) {
            ++children;
        }
        if (children != list.size() || (children > 0 && !row->IsExpanded())) {
            return QStringLiteral("row %1 is %2 with %3 of %4 entries")
                .arg(row->GetLabel(), row->IsExpanded() ? "open" : "closed")
                .arg(children)
                .arg(list.size());
        }
    }
    return {};
}

QString Script::MissingValue(const char* name, const QString& wanted) {
    // Compared as exact text, so "20000" is needed, not a numerically equal form.
    const QString stored = QString::fromStdString(CameraProperty(m_session.Dialog(), name).readS());
    return stored == wanted ? QString()
                            : QStringLiteral("%1 is %2, not %3").arg(name, stored, wanted);
}

QString Script::MissingGain(double wanted) {
    const std::string stored = CameraProperty(m_session.Dialog(), "Gain_dB").readS();
    // Compared as numbers, so a stored text such as "6.000" still matches 6; std::stod throws when
    // the text does not begin with a number.
    return std::stod(stored) == wanted ? QString()
                                       : QStringLiteral("Gain_dB is %1, not %2")
                                             .arg(QString::fromStdString(stored))
                                             .arg(wanted);
}

QString Script::MissingFile(const QString& path) const {
    // QFile reports size 0 for a missing file, so a missing file and an empty one both fail.
    return QFile(path).size() > 0 ? QString() : "no file " + path;
}
