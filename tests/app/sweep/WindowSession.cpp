/*
 * Owns one instance of the dialog, plus the recording prompts through which it shows its boxes,
 * and turns user actions into Qt test events. Start first quits any earlier window, then builds a
 * dialog over the same prompts; it counts as up only once OnInitDialog succeeded and the window
 * was exposed. Quit undoes this and detaches the prompts. Row lookup, device choice, toggling and
 * row menus go through window_rows helpers. Typing and drop-down choices are done here by clicking
 * at the row's value point. Most calls dereference the dialog and so need Start to have run.
 */
#include "WindowSession.h"

#include "WindowRows.h"

#include "optiontree/COptionTreeItemComboBox.h"
#include "optiontree/COptionTreeItemSpinner.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

WindowSession::WindowSession(const QString& filesFolder)
    : m_files(filesFolder), m_prompts(std::make_unique<RecordingPrompts>()) {
}

WindowSession::~WindowSession() {
    // Destroying the session closes and destroys any window still present.
    Quit();
}

bool WindowSession::Start() {
    Quit();
    m_dialog = std::make_unique<CQuorinDlg>(*m_prompts, QString());
    // The prompts belong to the session and outlive every dialog built on them.
    m_prompts->SetParentWindow(m_dialog.get());
    m_up = m_dialog->OnInitDialog();
    if (m_up) {
        m_dialog->show();
        // A dialog that initialised but never got exposed stays in place with m_up false, so
        // HasWindow can be true while IsUp is false.
        m_up = QTest::qWaitForWindowExposed(m_dialog.get());
    }
    return m_up;
}

void WindowSession::Quit() {
    if (m_dialog == nullptr) {
        return;
    }
    if (m_up) {
        // Only a window that came up is closed; the dialog is destroyed either way.
        m_dialog->close();
    }
    m_dialog.reset();
    m_up = false;
    // Keeps the prompts from pointing at the destroyed dialog.
    m_prompts->SetParentWindow(nullptr);
}

void WindowSession::Click(int id) {
    // A user waits for a disabled button to come back (the refresh tick enables the buttons
    // again after a failed read of the device's state) before clicking it.
    QWidget* button = m_dialog->Control(id);
    // After 5000 ms the click is sent even if the button is still disabled.
    Eventually([&] { return button->isEnabled(); }, 5000);
    QTest::mouseClick(button, Qt::LeftButton);
}

QString WindowSession::Caption(int id) const {
    return static_cast<QPushButton*>(m_dialog->Control(id))->text();
}

bool WindowSession::IsEnabled(int id) const {
    return m_dialog->Control(id)->isEnabled();
}

QStringList WindowSession::DeviceEntries() const {
    return window_rows::DeviceEntries(*m_dialog);
}

bool WindowSession::Choose(const QString& serial) {
    return window_rows::ChooseDevice(*m_dialog, serial);
}

COptionTreeItem* WindowSession::Row(const QStringList& path) {
    return window_rows::FindRow(*m_dialog, path);
}

void WindowSession::Toggle(COptionTreeItem& row) {
    window_rows::Toggle(*m_dialog, row);
}

bool WindowSession::TypeValue(COptionTreeItem& row, const QString& text) {
    auto* spinner = dynamic_cast<COptionTreeItemSpinner*>(&row);
    if (spinner == nullptr) {
        return false;
    }
    QTest::mouseClick(&window_rows::RowsWindow(*m_dialog), Qt::LeftButton, {},
                      window_rows::ValuePoint(*m_dialog, row));
    QLineEdit& edit = spinner->GetEdit();
    // No visible editor after the click means nothing is typed.
    if (!edit.isVisible()) {
        return false;
    }
    // Selecting everything first makes the typed text replace the old value instead of being
    // inserted into it.
    edit.selectAll();
    QTest::keyClicks(&edit, text);
    QTest::keyClick(&edit, Qt::Key_Return);
    // The spinner ends its edit, and hides its editor, through messages it posts to itself.
    return Eventually([&] { return !edit.isVisible(); }, 5000);
}

bool WindowSession::ChooseValue(COptionTreeItem& row, const QString& text) {
    auto* combo = dynamic_cast<COptionTreeItemComboBox*>(&row);
    if (combo == nullptr) {
        return false;
    }
    QTest::mouseClick(&window_rows::RowsWindow(*m_dialog), Qt::LeftButton, {},
                      window_rows::ValuePoint(*m_dialog, row));
    // findText gives -1 when the text is not offered, which returns false below.
    const int wanted = combo->findText(text);
    if (!combo->isVisible() || wanted < 0) {
        return false;
    }
    // Steps one index at a time toward the wanted entry, at most count presses; for example, from
    // index 3 to 1 takes two Up presses, and Return then commits the choice.
    for (int presses = 0; presses < combo->count() && combo->currentIndex() != wanted; ++presses) {
        QTest::keyClick(combo, combo->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
    QTest::keyClick(combo, Qt::Key_Return);
    return true;
}

QStringList WindowSession::RightClickAndChoose(COptionTreeItem& row) {
    return window_rows::RightClickAndChoose(*m_dialog, row);
}

bool WindowSession::Eventually(const std::function<bool()>& condition, int deadline_ms) {
    // qWaitFor keeps processing events while it polls the condition, and returns whether the
    // condition held before the deadline.
    return QTest::qWaitFor(condition, deadline_ms);
}
