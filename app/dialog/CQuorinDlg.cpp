/*
 * Handles the main window's lifetime and routes its events. The constructor builds the controls
 * from a template and binds them by id. OnInitDialog must run before exec: it reads the options,
 * creates the grid, the notify relay and the image display, records the start geometry and starts
 * two timers. Each button action, the refresh tick, the status-line tick, the posted snap result
 * and the display window's events run through Guard. Guard turns thrown failures into warnings, so
 * the window keeps running. The destructor releases the display, then detaches the relay from the
 * grid before destroying both.
 */
#include "dialog/CQuorinDlg.h"

#include "dialog/DialogIds.h"
#include "dialog/MainDialogTemplate.h"
#include "dialog/QuorinTrace.h"

#include "core/DialogUnits.h"
#include "core/StartupOptions.h"

#include "propmodel/COptionTreeDeviceManager.h"
#include "propmodel/FailureReport.h"
#include "propmodel/GridNotifyRelay.h"

#include "devaccess/TolvexRevavazException.h"
#include "prompt/PromptService.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <array>
#include <climits>

namespace {

constexpr QSize kMinimumSize(440, 180);
constexpr quint32 kGridOptions = 0x19; // info panel, shaded margin, shaded categories

// Where the grid, the display window and the status line go when the window is resized: the
// grid keeps its width and stretches down, the display fills the space right of it and the
// status line stays under the display, as wide as the window.
constexpr std::array<LayoutRow, 3> kLayoutTable = {{
    {IDC_GRID, {{{1, 0, 1}, {1, 0, 2}, {3, 0, 3}, {1, 0, 4}}}},
    {IDC_DISPLAY, {{{1, IDC_GRID, 3}, {1, 0, 2}, {1, 0, 3}, {1, 0, 4}}}},
    {IDC_STATUS, {{{1, 0, 1}, {1, IDC_DISPLAY, 4}, {1, 0, 3}, {1, 0, 4}}}},
}};

} // namespace

// The layout is given Control as its lookup, so ids, the grid's included, are resolved through
// this window.
CQuorinDlg::CQuorinDlg(PromptService& prompts, const QString& commandLine, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_commandLine(commandLine),
      m_layout(*this, [this](int id) { return Control(id); }),
      m_image(Tolvex::revavaz::ImageBufferHolder::createForRequest()) {
    setWindowTitle(QStringLiteral("zkQuorin"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // The starting size is the template's size in dialog units; OnInitDialog later moves and
    // resizes the window to the options.
    resize(DialogUnits(font()).ToPixels(0, 0, kMainDialogWidthDlu, kMainDialogHeightDlu).size());
    m_controls = CreateControls(*this, MainDialogTemplate());
    BindControls();
}

CQuorinDlg::~CQuorinDlg() {
    // 0 means no display handle was created.
    if (m_display != 0) {
        destroyDisplay(&m_display);
    }
    // The grid stops notifying before the relay it points at is destroyed, and the relay, which
    // was built on the grid, goes before the grid does.
    if (m_grid) {
        m_grid->SetNotifyTarget(false, nullptr);
    }
    m_relay.reset();
    m_grid.reset();
}

void CQuorinDlg::BindControls() {
    // Each id must exist in the template as the widget type it is cast to.
    m_deviceCombo = static_cast<QComboBox*>(Control(IDC_DEVICE_COMBO));
    m_displayCombo = static_cast<QComboBox*>(Control(IDC_DISPLAY_MODE));
    m_connectedOnlyBox = static_cast<QCheckBox*>(Control(IDC_CONNECTED_ONLY));
    m_initButton = static_cast<QPushButton*>(Control(IDC_INIT));
    m_liveButton = static_cast<QPushButton*>(Control(IDC_LIVE));
    m_displayWindow = Control(IDC_DISPLAY);
    m_statusLine = static_cast<QLabel*>(Control(IDC_STATUS));
    // The filter lets eventFilter see double clicks and resizes of the display window.
    m_displayWindow->installEventFilter(this);
    ConnectControls();
}

void CQuorinDlg::ConnectControls() {
    // Each button's clicked signal runs its member handler inside Guard.
    const auto onClick = [this](int id, void (CQuorinDlg::*handler)()) {
        connect(static_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this,
                [this, handler] { Guard([this, handler] { (this->*handler)(); }); });
    };
    onClick(IDC_INIT, &CQuorinDlg::OnInitClose);
    onClick(IDC_SNAP, &CQuorinDlg::OnSnap);
    onClick(IDC_LIVE, &CQuorinDlg::OnLive);
    onClick(IDC_ABORT, &CQuorinDlg::OnAbort);
    onClick(IDC_SAVE_BMP, &CQuorinDlg::OnSaveBmp);
    onClick(IDC_IMPORT, &CQuorinDlg::OnImport);
    onClick(IDC_EXPORT, &CQuorinDlg::OnExport);
    onClick(IDC_DEFAULT, &CQuorinDlg::OnDefault);
    onClick(IDC_SAVE, &CQuorinDlg::OnSave);
    connect(m_connectedOnlyBox, &QCheckBox::clicked, this, [this] { OnConnectedOnly(); });
    // Only a choice of the user counts; rebuilding the list selects entries without this.
    connect(m_deviceCombo, &QComboBox::activated, this,
            [this] { Guard([this] { OnDeviceSelectionChange(); }); });
    connect(m_displayCombo, &QComboBox::activated, this,
            [this](int index) { Guard([this, index] { OnDisplayModeChange(index); }); });
}

QWidget* CQuorinDlg::Control(int id) const {
    // The grid is not in m_controls: it is null until CreateGrid succeeds.
    if (id == IDC_GRID) {
        return m_grid.get();
    }
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

bool CQuorinDlg::OnInitDialog() {
    setWindowIcon(QIcon(QStringLiteral(":/zkquorin/zkquorin.png")));
    // The placeholder only marks where the grid is created; it is hidden at the end of start-up.
    m_gridStartRect = Control(IDC_GRID_PLACEHOLDER)->geometry();

    const QScreen* screen = this->screen();
    // Without a screen, the default work area of 1024 x 700 gives a window of exactly that size at
    // (0, 0).
    const QSize workArea = screen ? screen->availableGeometry().size() : QSize(1024, 700);
    setMinimumSize(kMinimumSize);
    StartupOptions options = DefaultStartupOptions(workArea);
    if (!m_commandLine.isEmpty()) {
        ParseCommandLine(m_commandLine, options,
                         [](const QString& text) { Trace("%s", qPrintable(text)); });
        // The wait is what the user asked for; only a negative or absurd one is cut.
        QThread::sleep(static_cast<unsigned long>(std::clamp(options.delay, 0, INT_MAX / 1000)));
    }
    // A device named on the command line is opened later from the refresh tick, once it appears in
    // the list.
    m_pendingDevice = options.device;

    // On failure the user has already been told, and no display or timer exists yet.
    if (!CreateGrid(options.debugInfo, options.fullTree)) {
        return false;
    }

    m_displayCombo->addItems(
        {QStringLiteral("Unscaled"), QStringLiteral("Scaled"), QStringLiteral("Off")});
    m_displayCombo->setCurrentIndex(m_displayModeIndex);
    // -1 means not given, so splitterpos=-1 on the command line also leaves the grid's own
    // divider.
    if (options.splitterPos != -1) {
        m_grid->SetDivider(options.splitterPos);
    }
    m_relay = std::make_unique<GridNotifyRelay>(*m_grid, [this] {
        // A row was expanded: the refresh tick runs at once instead of at the next period.
        Guard([this] { OnRefreshTick(); });
    });
    m_grid->SetNotifyTarget(true, m_relay.get());

    // The layout and the start rectangles are taken at the template size, before the window moves.
    // ToggleDisplayOnly restores these rectangles and recaptures against m_startClientRect when it
    // leaves display-only mode.
    CaptureLayout(std::nullopt);
    m_startGridRect = ControlRect(IDC_GRID);
    m_startDisplayRect = ControlRect(IDC_DISPLAY);
    m_startStatusRect = ControlRect(IDC_STATUS);
    m_startClientRect = rect();

    // Now that the grid exists, this resize runs resizeEvent and applies the captured layout.
    move(options.xpos, options.ypos);
    resize(options.width, options.height);

    // The device list and the buttons are filled at once, not one timer period later.
    CreateImageDisplay();
    Guard([this] {
        RefreshDeviceList();
        UpdateControls();
    });
    Control(IDC_GRID_PLACEHOLDER)->hide();
    // Timer 1 runs the refresh tick and timer 2 the status line, both at the same period;
    // display-only mode stops timer 1 alone.
    m_timer1 = startTimer(kTimerPeriod_ms);
    m_timer2 = startTimer(kTimerPeriod_ms);
    return true;
}

bool CQuorinDlg::CreateGrid(bool debugInfo, bool fullTree) {
    try {
        // Construction can throw a library exception, which is shown with its code name, and
        // start-up then fails.
        m_grid = std::make_unique<COptionTreeDeviceManager>(debugInfo, fullTree, m_prompts);
    } catch (const Tolvex::revavaz::TolvexRevavazException& error) {
        m_prompts.ShowMessage(QStringLiteral("%1(error code: %2)")
                                  .arg(QString::fromStdString(error.what()),
                                       QString::fromStdString(error.errorCodeName())),
                              PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    // A grid whose window could not be created is dropped, so m_grid is null again and
    // Control(IDC_GRID) returns null.
    if (!m_grid->Create(this, m_gridStartRect, kGridOptions, IDC_GRID)) {
        m_grid.reset();
        m_prompts.ShowMessage(QStringLiteral("Failed to create options control."),
                              PromptIcon::Error, PromptButtons::Ok);
        return false;
    }
    // The grid draws over its siblings' area and is never collapsed by the layout.
    ControlLayout::SetClipSiblings(*m_grid, true);
    m_grid->show();
    return true;
}

void CQuorinDlg::CaptureLayout(std::optional<QRect> reference) {
    m_layout.Capture(kLayoutTable, reference);
}

QRect CQuorinDlg::ControlRect(int id) const {
    const QWidget* control = Control(id);
    return control ? control->geometry() : QRect();
}

void CQuorinDlg::SetControlRect(int id, const QRect& rect) {
    if (QWidget* control = Control(id)) {
        control->setGeometry(rect);
    }
}

// Library failures are reported inside RunReported; only other std::exception types reach the
// catch below.
void CQuorinDlg::Guard(const std::function<void()>& handler) {
    try {
        RunReported(m_prompts, handler);
    } catch (const std::exception& error) {
        // Not a library failure (e.g. memory ran out): the user is told and the window goes on.
        m_prompts.ShowMessage(QString::fromLocal8Bit(error.what()), PromptIcon::Warning,
                              PromptButtons::Ok);
    }
}

// Non-negative results count as success and show nothing. For -2 the text reads "Snap failed:
// <name> (-2)", with "unknown error" when the library has no name; a reason is added on its own
// line.
void CQuorinDlg::ReportLibraryFailure(int result, const QString& what, const QString& reason) {
    if (result >= 0) {
        return;
    }
    const char* name = errorCodeToString(result);
    QString text = QStringLiteral("%1 failed: %2 (%3)")
                       .arg(what, QString::fromLatin1(name ? name : "unknown error"))
                       .arg(result);
    if (!reason.isEmpty()) {
        text += QLatin1Char('\n') + reason;
    }
    m_prompts.ShowMessage(text, PromptIcon::Warning, PromptButtons::Ok);
}

bool CQuorinDlg::event(QEvent* event) {
    // OpenDevice is given WM_APP and this window, so snap results arrive here as events of that
    // type.
    if (event->type() == static_cast<QEvent::Type>(WM_APP)) {
        Guard([this] { OnSnapResult(); });
        return true;
    }
    return QDialog::event(event);
}

void CQuorinDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer1) {
        Guard([this] { OnRefreshTick(); });
    } else if (event->timerId() == m_timer2) {
        Guard([this] { UpdateStatusLine(); });
    }
    QDialog::timerEvent(event);
}

void CQuorinDlg::keyPressEvent(QKeyEvent* event) {
    // Escape and Return never close the window or press a button; they are the focused
    // control's keys only.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        ShowAbout();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CQuorinDlg::closeEvent(QCloseEvent* event) {
    // Without a grid, start-up failed and there is no device to close.
    if (m_grid) {
        Guard([this] { CloseShownDevice(); });
    }
    QDialog::closeEvent(event);
}

void CQuorinDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // m_grid is set only once OnInitDialog gets past grid creation, just before the layout is
    // captured, so earlier resizes, such as the constructor's, are not laid out.
    if (m_grid) {
        m_layout.Apply();
    }
}

bool CQuorinDlg::eventFilter(QObject* watched, QEvent* event) {
    // A double click on the display toggles display-only mode and is consumed; a resize redraws
    // and still goes on to the base class.
    if (watched == m_displayWindow && event->type() == QEvent::MouseButtonDblClick) {
        Guard([this] { ToggleDisplayOnly(); });
        return true;
    }
    if (watched == m_displayWindow && event->type() == QEvent::Resize) {
        // Where the image goes depends on the display window's size.
        Guard([this] { RedrawImage(); });
    }
    return QDialog::eventFilter(watched, event);
}
