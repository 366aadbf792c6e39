// Paints the demo grid into a PNG in the build folder, for a person to look at, and checks the
// few pixels that show the row geometry is drawn where hit testing finds it.

#include "DemoGrid.h"
#include "optiontree/COptionTree.h"
#include "optiontree/COptionTreeItemComboBox.h"
#include "optiontree/COptionTreeItemSpinner.h"
#include "optiontree/OptionTreeColors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPainter>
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

// The open spinner and the open drop-down list, saved next to the demo picture. Each editor
// must lie on its row's value area, and the drop-down's list must open below it.
TEST(Screenshot, OpenEditorsAreSavedOnTheirRows) {
    COptionTree grid;
    ASSERT_TRUE(grid.Create(nullptr, QRect(40, 40, 460, 560),
                            PGO_INFOPANEL | PGO_SHADEMARGIN | PGO_SHADECATEGORIES, 101));
    FillDemoGrid(grid);
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    QWidget* list = grid.GetList().viewport();
    const auto findRow = [&grid](const QString& label) {
        COptionTreeItem* found = nullptr;
        grid.ForEachItem(grid.GetRootItem(), [&](COptionTree&, COptionTreeItem& item) {
            if (item.GetLabel() == label) {
                found = &item;
            }
            return true;
        });
        return found;
    };
    const auto clickValue = [list](const COptionTreeItem& item) {
        const QRect value = item.GetValueRect();
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier,
                          QPoint(value.left() + 20, value.center().y()));
    };

    auto* spinner = dynamic_cast<COptionTreeItemSpinner*>(findRow(QStringLiteral("Gain_dB")));
    ASSERT_NE(spinner, nullptr);
    clickValue(*spinner);
    ASSERT_TRUE(spinner->isVisible());
    EXPECT_EQ(spinner->geometry(), spinner->GetValueRect());
    EXPECT_EQ(QApplication::focusWidget(), &spinner->GetEdit());
    const QString spinnerPath =
        QStringLiteral(OPTIONTREE_TEST_OUTPUT_DIR "/optiontree-demo-spinner.png");
    ASSERT_TRUE(grid.grab().toImage().save(spinnerPath)) << spinnerPath.toStdString();

    auto* combo = dynamic_cast<COptionTreeItemComboBox*>(findRow(QStringLiteral("PixelFormat")));
    ASSERT_NE(combo, nullptr);
    clickValue(*combo);
    EXPECT_FALSE(spinner->isVisible()) << "leaving the spinner closes it";
    ASSERT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->geometry(), combo->GetValueRect());
    combo->showPopup();
    QWidget* popup = combo->view()->window();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_GE(popup->mapToGlobal(QPoint(0, popup->height())).y(),
              combo->mapToGlobal(QPoint(0, combo->height())).y());
    // The grid and its open list, composed as a person sees them.
    QImage composed = grid.grab().toImage();
    QPainter painter(&composed);
    painter.drawImage(grid.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))),
                      popup->grab().toImage());
    painter.end();
    const QString comboPath =
        QStringLiteral(OPTIONTREE_TEST_OUTPUT_DIR "/optiontree-demo-dropdown.png");
    ASSERT_TRUE(composed.save(comboPath)) << comboPath.toStdString();
    combo->hidePopup();
}
