/*
 * Builds the About box by hand, placing the icon, two labels and an OK button at fixed rectangles
 * in dialog units. Each rectangle is converted to pixels through the dialog's font, so the layout
 * scales with that font.
 */
#include "dialog/CAboutDlg.h"

#include "core/DialogUnits.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About zkQuorin"));
    const DialogUnits units(font());
    resize(units.ToPixels(0, 0, 206, 81).size());

    auto* icon = new QLabel(this);
    const QRect iconRect = units.ToPixels(52, 14, 20, 20);
    icon->setPixmap(QIcon(QStringLiteral(":/zkquorin/zkquorin.png")).pixmap(iconRect.size()));
    icon->setGeometry(iconRect);

    auto* version = new QLabel(QStringLiteral("zkQuorin version 1.12.66.485"), this);
    // Both labels get 40 extra pixels of width and 4 of height beyond their unit rectangle,
    // leaving room for longer text.
    version->setGeometry(units.ToPixels(80, 26, 105, 8).adjusted(0, 0, 40, 4));
    auto* purpose =
        new QLabel(QStringLiteral("Camera settings, live images and BMP snapshots."), this);
    purpose->setGeometry(units.ToPixels(17, 42, 171, 8).adjusted(0, 0, 40, 4));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    ok->setGeometry(units.ToPixels(78, 58, 50, 16));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
