#pragma once

#include <QWidget>

namespace zkdisplay {

class Display;

// The child widget a display paints in. It covers its window's contents rectangle and
// follows the window's resizes; mouse events pass through it to the window, whose own
// handling (such as a double click) thus keeps working.
class DisplayWidget : public QWidget {
public:
    DisplayWidget(QWidget* window, Display& display);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitWindow();

    Display& display_;
};

} // namespace zkdisplay
