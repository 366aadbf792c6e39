#pragma once

#include <QDialog>

// The About box: the program's name, version and what it is for.
class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
