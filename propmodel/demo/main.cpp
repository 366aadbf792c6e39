// A window with the device grid on the virtual cameras: opens a device (the colour camera
// unless a serial is given), shows its branches and keeps them current every 500 ms. A right
// click on a row opens the program's row menu (call a method, set the row to its default).
//
//   propmodel-demo [--full-tree] [--debug-info] [SERIAL]

#include "propmodel/CGridRowMenu.h"
#include "propmodel/COptionTreeDeviceManager.h"
#include "propmodel/GridNotifyRelay.h"

#include "devaccess/TolvexRevavazException.h"
#include "prompt/PromptService.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTimer>

#include <cstdio>

namespace {

// Shows the grid's row menu on a right click; a failure of the device manager is shown in a
// box.
class RowMenuFilter : public QObject {
public:
    explicit RowMenuFilter(COptionTreeDeviceManager& grid) : QObject(&grid), m_grid(grid) {
        grid.GetList().viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu) {
            return false;
        }
        try {
            CGridRowMenu(m_grid).Show(static_cast<QContextMenuEvent*>(event)->globalPos(), &m_grid);
        } catch (const Tolvex::revavaz::TolvexRevavazException& error) {
            m_grid.GetPrompts().ShowMessage(QString::fromStdString(error.what()),
                                            PromptIcon::Warning, PromptButtons::Ok);
        }
        return true;
    }

private:
    COptionTreeDeviceManager& m_grid;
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
        RowMenuFilter menu(grid);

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
