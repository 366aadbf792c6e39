#pragma once

#include "NearestScaler.h"
#include "ShownImage.h"
#include "SourceFrame.h"

#include "zkDisplay.h"

#include <QBrush>
#include <QPointer>
#include <QRect>

class QPainter;
class QWidget;

namespace zkdisplay {

class DisplayWidget;

// One display on a window: the image it shows, how and where it draws it, the background
// around it, and the child widget it paints in.
class Display {
public:
    explicit Display(QWidget* window);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Takes the image `description` describes; when it is refused, the display holds no
    // image and the answer is false.
    bool setImage(const ImageDescription& description);
    // False for a mode that is not a zkDisplayMode.
    bool setMode(int mode);
    // False for a rectangle out of range, which leaves the display with an empty one.
    bool setRectangle(int x, int y, int width, int height);
    void setBackground(const QBrush& brush) { background_ = brush; }
    // Asks for a repaint of the window, which comes at most once per refresh interval of
    // its screen and shows the image the display holds then.
    void update();

    ShownImage::View image() { return image_.view(); }
    long long paintCount() const { return paints_; }

    // Paints the window's contents `area`: the image where it lands, the background elsewhere.
    void paint(QPainter& painter, const QRect& area);

private:
    void paintBackground(QPainter& painter, const QRect& area, const QRect& image) const;

    QPointer<DisplayWidget> widget_;
    ShownImage image_;
    NearestScaler scaler_;
    int mode_ = ZKD_MODE_STRETCH;
    QRect destination_;
    QBrush background_ = Qt::NoBrush;
    long long paints_ = 0;
};

} // namespace zkdisplay
