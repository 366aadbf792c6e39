// Menus of the main window: the grid rows' menu (call a method, set to default) and the
// window's own menu with the About box.
#include "dialog/CQuorinDlg.h"

#include "dialog/CAboutDlg.h"

#include "propmodel/CGridRowMenu.h"
#include "propmodel/COptionTreeDeviceManager.h"

#include <QContextMenuEvent>
#include <QMenu>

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
    if (m_showControls) {
        CGridRowMenu(*m_grid).Show(globalPos, this);
    }
}

void CQuorinDlg::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}
