// Menus of the main window: the grid rows' menu (call a method, set to default) and the
// window's own menu with the About box.
#include "dialog/CQuorinDlg.h"

#include "dialog/CAboutDlg.h"

#include "propmodel/COptionTreeDeviceManager.h"
#include "propmodel/CPropDataList.h"
#include "propmodel/CPropDataMeth.h"

#include "devaccess/Component.h"
#include "prompt/PromptService.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace {

constexpr int kCommandCall = 3024;
constexpr int kCommandSetToDefault = 3025;
constexpr int kWritable = 0x2;

} // namespace

void CQuorinDlg::contextMenuEvent(QContextMenuEvent* event) {
    if (m_grid && m_grid->isVisible() &&
        m_grid->rect().contains(m_grid->mapFromGlobal(event->globalPos()))) {
        Guard([this, event] { ShowGridMenu(event->globalPos()); });
        return;
    }
    // The window's own menu: where users of this platform look for the About box.
    QMenu menu(this);
    const QAction* about = menu.addAction(QStringLiteral("&About zkQuorin..."));
    if (menu.exec(event->globalPos()) == about) {
        ShowAbout();
    }
}

void CQuorinDlg::ShowGridMenu(const QPoint& globalPos) {
    if (!m_showControls) {
        return;
    }
    QWidget* viewport = m_grid->GetList().viewport();
    COptionTreeItem* item = m_grid->ItemFromPoint(viewport->mapFromGlobal(globalPos));
    CPropData* data = CPropData::FromItem(item);
    if (item == nullptr || data == nullptr) {
        return;
    }
    auto* method = dynamic_cast<CPropDataMeth*>(data);
    QMenu menu(this);
    QAction* action =
        menu.addAction(method ? QStringLiteral("&Call") : QStringLiteral("&Set To Default"));
    action->setData(method ? kCommandCall : kCommandSetToDefault);
    const QAction* chosen = menu.exec(globalPos);
    if (chosen == nullptr) {
        return;
    }
    if (method != nullptr) {
        method->Call(m_prompts);
        return;
    }
    const Tolvex::revavaz::Component component = data->GetComponent();
    const bool writable = (component.flags() & kWritable) != 0;
    const QString name = QString::fromStdString(component.name());
    if (dynamic_cast<CPropDataList*>(data) != nullptr) {
        if (!writable) {
            m_prompts.ShowMessage(QStringLiteral("List '%1' is read only.").arg(name),
                                  PromptIcon::Warning, PromptButtons::OkCancel);
            return;
        }
        const PromptAnswer answer = m_prompts.ShowMessage(
            QStringLiteral("All properties in the list '%1' will be set to default.")
                .arg(item->GetLabel()),
            PromptIcon::Warning, PromptButtons::OkCancel);
        // The row may have gone while the question was on screen.
        if (answer == PromptAnswer::Ok && data->GetItem() != nullptr) {
            component.restoreDefault();
        }
        return;
    }
    if (!writable) {
        m_prompts.ShowMessage(QStringLiteral("Property '%1' is read only.").arg(name),
                              PromptIcon::Warning, PromptButtons::OkCancel);
        return;
    }
    if (data->GetItem() != nullptr) {
        component.restoreDefault();
    }
}

void CQuorinDlg::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}
