// A window with a property grid that shows every kind of row.

#include "DemoGrid.h"
#include "optiontree/COptionTree.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    COptionTree grid;
    grid.Create(nullptr, QRect(100, 100, 460, 560),
                PGO_INFOPANEL | PGO_SHADEMARGIN | PGO_SHADECATEGORIES | PGO_DEFAULTINFO, 101);
    grid.setWindowTitle(QStringLiteral("Property grid"));
    FillDemoGrid(grid);
    return app.exec();
}
