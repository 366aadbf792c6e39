#include "NearestScaler.h"

#include <QPainter>

#include <cstdint>
#include <cstring>
#include <optional>

namespace zkdisplay {
namespace {

// The source index under the centre of window pixel `offset` of `span` pixels that show
// `count` source pixels.
int sourceIndex(int offset, int span, int count) {
    return static_cast<int>((2 * std::int64_t{offset} + 1) * count / (2 * std::int64_t{span}));
}

// Line scalers: target pixel x shows source pixel columns[x] of `line`.

void greyLine(const uchar* __restrict line, const int* __restrict columns,
              std::uint32_t* __restrict target, int width) {
    for (int x = 0; x < width; ++x) {
        target[x] = 0xFF000000u | std::uint32_t{line[columns[x]]} * 0x010101u;
    }
}

void bgrLine(const uchar* __restrict line, const int* __restrict columns,
             std::uint32_t* __restrict target, int width) {
    for (int x = 0; x < width; ++x) {
        const uchar* pixel = line + 3 * columns[x];
        target[x] = 0xFF000000u | std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[1]} << 8 |
                    std::uint32_t{pixel[0]};
    }
}

void rgb32Line(const uchar* line, const int* __restrict columns, std::uint32_t* __restrict target,
               int width) {
    // RGB32 lines are 4-byte aligned (QImage over its own buffer, or frames accepted so).
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(line);
    for (int x = 0; x < width; ++x) {
        target[x] = 0xFF000000u | pixels[columns[x]];
    }
}

// Line copies at scale 1: target pixel x shows source pixel x of `line`, so the compiler can
// vectorise them.

void greyCopy(const uchar* __restrict line, std::uint32_t* __restrict target, int width) {
    for (int x = 0; x < width; ++x) {
        target[x] = 0xFF000000u | std::uint32_t{line[x]} * 0x010101u;
    }
}

void bgrCopy(const uchar* __restrict line, std::uint32_t* __restrict target, int width) {
    for (int x = 0; x < width; ++x) {
        target[x] = 0xFF000000u | std::uint32_t{line[3 * x + 2]} << 16 |
                    std::uint32_t{line[3 * x + 1]} << 8 | std::uint32_t{line[3 * x]};
    }
}

struct LineFunctions {
    void (*scale)(const uchar*, const int*, std::uint32_t*, int);
    // None for RGB32, which is drawn as it is at scale 1.
    void (*copy)(const uchar*, std::uint32_t*, int);
    int bytesPerPixel;
};

std::optional<LineFunctions> lineFunctionsFor(QImage::Format format) {
    switch (format) {
    case QImage::Format_Grayscale8:
        return LineFunctions{greyLine, greyCopy, 1};
    case QImage::Format_BGR888:
        return LineFunctions{bgrLine, bgrCopy, 3};
    case QImage::Format_RGB32:
        return LineFunctions{rgb32Line, nullptr, 4};
    default:
        return std::nullopt;
    }
}

} // namespace

void NearestScaler::prepareColumns(int sourceWidth, const QRect& target, const QRect& visible) {
    const ColumnKey key{sourceWidth, target.left(), target.width(), visible.left(),
                        visible.width()};
    if (key == columnKey_ && !columns_.empty()) {
        return;
    }
    columns_.resize(static_cast<std::size_t>(visible.width()));
    const int first = visible.left() - target.left();
    for (int x = 0; x < visible.width(); ++x) {
        columns_[static_cast<std::size_t>(x)] = sourceIndex(first + x, target.width(), sourceWidth);
    }
    columnKey_ = key;
}

void NearestScaler::draw(QPainter& painter, const QImage& source, const QRect& target,
                         const QRect& visible) {
    const std::optional<LineFunctions> functions = lineFunctionsFor(source.format());
    if (!functions || visible.isEmpty()) {
        return;
    }
    const bool oneToOne = target.size() == source.size();
    if (oneToOne && source.format() == QImage::Format_RGB32) {
        // The windows' own format: the painter copies the visible lines straight from the
        // source, not through the staging image.
        painter.drawImage(visible.topLeft(), source, visible.translated(-target.topLeft()));
        return;
    }
    if (staging_.size() != visible.size()) {
        staging_ = QImage(visible.size(), QImage::Format_RGB32);
        if (staging_.isNull()) {
            return;
        }
    }
    const int firstColumn = visible.left() - target.left();
    if (!oneToOne) {
        prepareColumns(source.width(), target, visible);
    }
    const int firstLine = visible.top() - target.top();
    int previous = -1;
    for (int y = 0; y < visible.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(staging_.scanLine(y));
        const int from = sourceIndex(firstLine + y, target.height(), source.height());
        if (from == previous) {
            std::memcpy(line, staging_.constScanLine(y - 1),
                        static_cast<std::size_t>(visible.width()) * 4);
        } else if (oneToOne) {
            functions->copy(source.constScanLine(from) + firstColumn * functions->bytesPerPixel,
                            line, visible.width());
        } else {
            functions->scale(source.constScanLine(from), columns_.data(), line, visible.width());
        }
        previous = from;
    }
    painter.drawImage(visible.topLeft(), staging_);
}

} // namespace zkdisplay
