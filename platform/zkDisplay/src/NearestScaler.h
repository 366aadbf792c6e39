#pragma once

#include <QImage>

#include <vector>

class QPainter;

namespace zkdisplay {

// Draws an image stretched over a rectangle by nearest neighbour: every window pixel takes
// the source pixel under its centre. Only the visible part is worked out, into an RGB32
// image kept from paint to paint, which is then drawn unscaled (a plain copy onto the RGB32
// surfaces windows paint on). The source column of every visible column is computed once
// per change of geometry; window lines that fall on the same source line are copies of the
// line above. At scale 1 (an unscaled image) lines are converted straight, without columns,
// and RGB32 is drawn from the source itself.
class NearestScaler {
public:
    // Draws `source` (Grayscale8, BGR888 or RGB32) stretched over `target`, the part inside
    // `visible` only (which lies within `target`). A target of the source's size draws it
    // unscaled.
    void draw(QPainter& painter, const QImage& source, const QRect& target, const QRect& visible);

private:
    void prepareColumns(int sourceWidth, const QRect& target, const QRect& visible);

    struct ColumnKey {
        int sourceWidth = 0;
        int targetLeft = 0;
        int targetWidth = 0;
        int visibleLeft = 0;
        int visibleWidth = 0;
        bool operator==(const ColumnKey&) const = default;
    };
    ColumnKey columnKey_;
    std::vector<int> columns_; // source column of each visible window column
    QImage staging_;           // the visible part, scaled
};

} // namespace zkdisplay
