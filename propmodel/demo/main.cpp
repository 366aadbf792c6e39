// A window with the device grid on the virtual cameras: opens a device (the colour camera
// unless a serial is given), shows its branches and keeps them current every 500 ms. A right
// click on a row calls a method or sets the row back to its default.
//
//   propmodel-demo [--full-tree] [--debug-info] [SERIAL]

#include "propmodel/COptionTreeDeviceManager.h"
#include "propmodel/CPropDataMeth.h"
#include "propmodel/GridNotifyRelay.h"

#include "devaccess/TolvexRevavazException.h"
#include "prompt/PromptService.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <cstdio>

namespace {

// The right-click menu of the grid's rows.
class RowMenu : public QObject {
public:
    RowMenu(COptionTreeDeviceManager& grid, GridNotifyRelay& relay)
        : QObject(&grid), m_grid(grid), m_relay(relay) {
        grid.GetList().viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu) {
            return false;
        }
        const QPoint point = static_cast<QContextMenuEvent*>(event)->pos();
        CPropData* data = CPropData::FromItem(m_grid.ItemFromPoint(point));
        if (data == nullptr) {
            return true;
        }
        QMenu menu;
        QAction* call = menu.addAction(QStringLiteral("&Call"));
        call->setEnabled(dynamic_cast<CPropDataMeth*>(data) != nullptr);
        QAction* reset = menu.addAction(QStringLiteral("&Set To Default"));
        QAction* chosen = menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        try {
            if (chosen == call) {
                static_cast<CPropDataMeth*>(data)->Call(m_grid.GetPrompts());
            } else if (chosen == reset) {
                data->GetComponent().restoreDefault();
                m_grid.SelectDevice(m_relay.CurrentSerial());
            }
        } catch (const Tolvex::revavaz::TolvexRevavazException& error) {
            m_grid.GetPrompts().ShowMessage(QString::fromStdString(error.what()),
                                            PromptIcon::Warning, PromptButtons::Ok);
        }
        return true;
    }

private:
    COptionTreeDeviceManager& m_grid;
    GridNotifyRelay& m_relay;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    bool fullTree = false;
    bool debugInfo = false;
    std::string serial = "VD000002";
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument == "--full-tree") {
            fullTree = true;
        } else if (argument == "--debug-info") {
            debugInfo = true;
        } else {
            serial = argument.toStdString();
        }
    }
    QtPromptService prompts;
    try {
        COptionTreeDeviceManager grid(debugInfo, fullTree, prompts);
        GridNotifyRelay relay(grid);
        if (!grid.Create(nullptr, QRect(100, 100, 560, 720),
                         PGO_INFOPANEL | PGO_NOTIFY | PGO_SHADEMARGIN | PGO_DEFAULTINFO, 101)) {
            std::fputs("cannot create the grid\n", stderr);
            return 1;
        }
        grid.setWindowTitle(QString::fromStdString("zkQuorin grid - " + serial));
        grid.SetNotifyTarget(true, &relay);
        prompts.SetParentWindow(&grid);
        RowMenu menu(grid, relay);

        QObject receiver; // the images of the worker are not shown here
        grid.OpenDevice(serial, 0x8000, &receiver);
        relay.SetCurrentSerial(serial);
        grid.SelectDevice(serial);

        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, &grid, [&] {
            try {
                grid.Refresh();
            } catch (const Tolvex::revavaz::TolvexRevavazException& error) {
                std::fprintf(stderr, "refresh: %s\n", error.what());
            }
        });
        refresh.start(500);
        const int result = app.exec();
        grid.SetNotifyTarget(false, nullptr);
        return result;
    } catch (const Tolvex::revavaz::TolvexRevavazException& error) {
        std::fprintf(stderr, "%s (%s, %s)\n", error.what(), error.errorCodeName().c_str(),
                     error.origin().c_str());
        return 1;
    }
}
