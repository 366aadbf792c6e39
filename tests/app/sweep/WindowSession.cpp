#include "WindowSession.h"

#include "propmodel/COptionTreeDeviceManager.h"

#include "optiontree/COptionTreeItemComboBox.h"
#include "optiontree/COptionTreeItemSpinner.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

WindowSession::WindowSession(const QString& filesFolder)
    : m_files(filesFolder), m_prompts(std::make_unique<RecordingPrompts>()) {
}

WindowSession::~WindowSession() {
    Quit();
}

bool WindowSession::Start() {
    Quit();
    m_dialog = std::make_unique<CQuorinDlg>(*m_prompts, QString());
    m_prompts->SetParentWindow(m_dialog.get());
    m_up = m_dialog->OnInitDialog();
    if (m_up) {
        m_dialog->show();
        m_up = QTest::qWaitForWindowExposed(m_dialog.get());
    }
    return m_up;
}

void WindowSession::Quit() {
    if (m_dialog == nullptr) {
        return;
    }
    if (m_up) {
        m_dialog->close();
    }
    m_dialog.reset();
    m_up = false;
    m_prompts->SetParentWindow(nullptr);
}

void WindowSession::Click(int id) {
    // A user waits for a disabled button to come back (the refresh tick enables the buttons
    // again after a failed read of the device's state) before clicking it.
    QWidget* button = m_dialog->Control(id);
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
    const auto& combo = *static_cast<QComboBox*>(m_dialog->Control(IDC_DEVICE_COMBO));
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i) {
        entries.append(combo.itemText(i));
    }
    return entries;
}

bool WindowSession::Choose(const QString& serial) {
    auto& combo = *static_cast<QComboBox*>(m_dialog->Control(IDC_DEVICE_COMBO));
    const int index = combo.findText(serial);
    if (index < 0) {
        return false;
    }
    combo.setCurrentIndex(index);
    emit combo.activated(index);
    return true;
}

QWidget& WindowSession::RowsWindow() const {
    return *m_dialog->GetGrid()->GetList().viewport();
}

COptionTreeItem* WindowSession::Row(const QStringList& path) {
    COptionTreeItem* parent = m_dialog->GetGrid()->GetRootItem();
    for (const QString& label : path) {
        COptionTreeItem* found = nullptr;
        for (COptionTreeItem* item = parent->GetFirstChild(); item; item = item->GetNextSibling()) {
            if (item->GetLabel() == label) {
                found = item;
                break;
            }
        }
        if (found == nullptr) {
            return nullptr;
        }
        if (label != path.back() && !found->IsExpanded()) {
            Toggle(*found);
        }
        parent = found;
    }
    return parent;
}

void WindowSession::Toggle(COptionTreeItem& row) {
    m_dialog->GetGrid()->ToggleItem(row);
    QCoreApplication::processEvents();
}

QPoint WindowSession::ValuePoint(COptionTreeItem& row) const {
    COptionTreeDeviceManager& grid = *m_dialog->GetGrid();
    grid.ScrollIntoView(&row);
    const COptionTreeRows::Row* shown = grid.FindRow(row);
    return shown != nullptr ? grid.GetRowRects(*shown).value.center() : QPoint(-1, -1);
}

bool WindowSession::TypeValue(COptionTreeItem& row, const QString& text) {
    auto* spinner = dynamic_cast<COptionTreeItemSpinner*>(&row);
    if (spinner == nullptr) {
        return false;
    }
    QTest::mouseClick(&RowsWindow(), Qt::LeftButton, {}, ValuePoint(row));
    QLineEdit& edit = spinner->GetEdit();
    if (!edit.isVisible()) {
        return false;
    }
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
    QTest::mouseClick(&RowsWindow(), Qt::LeftButton, {}, ValuePoint(row));
    const int wanted = combo->findText(text);
    if (!combo->isVisible() || wanted < 0) {
        return false;
    }
    for (int presses = 0; presses < combo->count() && combo->currentIndex() != wanted; ++presses) {
        QTest::keyClick(combo, combo->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
    QTest::keyClick(combo, Qt::Key_Return);
    return true;
}

QStringList WindowSession::RightClickAndChoose(COptionTreeItem& row) {
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        for (const QAction* action : menu->actions()) {
            offered.append(action->text());
        }
        menu->setActiveAction(menu->actions().constFirst());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint at = ValuePoint(row);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, RowsWindow().mapToGlobal(at));
    QApplication::sendEvent(&RowsWindow(), &event);
    QCoreApplication::processEvents();
    return offered;
}

bool WindowSession::Eventually(const std::function<bool()>& condition, int deadline_ms) {
    return QTest::qWaitFor(condition, deadline_ms);
}
