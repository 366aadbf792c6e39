#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace zkdisplay {

class Display;

// The child widget a display paints in. It covers its window's contents rectangle and
// follows the window's resizes; mouse events pass through it to the window, whose own
// handling (such as a double click) thus keeps working.
//
// Its paints are paced by the refresh rate of the window's screen: a window system without
// vertical synchronisation (offscreen, X11 raster windows) would otherwise paint every frame
// a fast camera hands over, though the screen shows at most one per refresh.
class DisplayWidget : public QWidget {
public:
    DisplayWidget(QWidget* window, Display& display);

    // Asks for a paint of whatever the display holds when the paint comes. Paints come at
    // most once per refresh interval: a request within an interval of the last paint is
    // painted when that interval is over, so no request waits longer than one interval and
    // the newest image always reaches the window.
    void requestPaint();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitWindow();
    // The refresh interval of the window's screen; that of 60 Hz when the screen gives no
    // rate or an implausible one.
    std::chrono::nanoseconds refreshInterval() const;

    Display& display_;
    QElapsedTimer sinceLastPaint_;        // not started before the first paint
    std::chrono::nanoseconds interval_{}; // refreshInterval() at the last paint
    QTimer due_;                          // runs while a request waits for its interval to pass
};

} // namespace zkdisplay
