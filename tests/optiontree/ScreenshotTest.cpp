// Paints the demo grid into a PNG in the build folder, for a person to look at, and checks the
// few pixels that show the row geometry is drawn where hit testing finds it.

#include "COptionTree.h"
#include "DemoGrid.h"
#include "OptionTreeColors.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

TEST(Screenshot, DemoGridIsSavedAndDrawnWhereRowsAre) {
    COptionTree grid;
    ASSERT_TRUE(grid.Create(nullptr, QRect(40, 40, 460, 560),
                            PGO_INFOPANEL | PGO_SHADEMARGIN | PGO_SHADECATEGORIES | PGO_DEFAULTINFO,
                            101));
    FillDemoGrid(grid);
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));

    const QImage image = grid.grab().toImage();
    const QString path = QStringLiteral(OPTIONTREE_TEST_OUTPUT_DIR "/optiontree-demo.png");
    ASSERT_TRUE(image.save(path)) << path.toStdString();

    const QRgb shadow = OptionTreeSysColor(SysColor::ButtonShadow).rgb();
    const QRgb highlight = OptionTreeSysColor(SysColor::Highlight).rgb();
    const COptionTreeItem* focused = grid.GetFocusedItem();
    ASSERT_NE(focused, nullptr);
    const int top = focused->GetLocation().y() - grid.GetScrollPosition();
    // Divider line, the row's bottom line and the selection mark behind the label.
    EXPECT_EQ(image.pixel(grid.GetDivider(), top + 10), shadow);
    EXPECT_EQ(image.pixel(100, top + focused->GetHeight() - 1), shadow);
    EXPECT_EQ(image.pixel(18, top + 3), highlight);
}
