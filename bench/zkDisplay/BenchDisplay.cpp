// The display on a 1920 x 1200 frame, in CPU time, each against a baseline of the same run:
// - Mono8 stretched into a 1000 x 700 window, against QPainter::drawImage of the same frame
//   into the same window with fast (nearest) transformation (goal: ratio <= 0.6);
// - Mono16 to 8-bit grey, the conversion a frame gets before it is drawn, against a memcpy of
//   the same cold source (goal: ratio <= 1.5);
// - handing over a Mono16 frame without drawing it (what each frame costs that a faster
//   camera replaces before the window is painted), against the conversion;
// - Mono8 unscaled in a 1000 x 700 window, clipped, against drawing the whole frame unscaled
//   in a window of its size (goal: about the ratio of the areas, 0.30).
// The painting pairs repaint a child widget that fills an equal top-level window.
// The ratios are printed at the end.

#include "zkDisplay.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1200;
const QSize kWindow(1000, 700);
const QSize kFrame(kFrameWidth, kFrameHeight);

// A ramp with a moving offset per line: every level occurs, nothing is uniform.
std::vector<std::uint8_t> Mono8Frame() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            bytes[static_cast<std::size_t>(y) * kFrameWidth + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(x + 3 * y);
        }
    }
    return bytes;
}

// Enough 12-bit frames in 16-bit words (256 MiB) that each has left the caches when its turn
// comes.
class ColdMono16Frames {
public:
    ColdMono16Frames() : frames_((256u << 20) / kBytes) {
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            frames_[i].resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
            for (std::size_t p = 0; p < frames_[i].size(); ++p) {
                frames_[i][p] = static_cast<std::uint16_t>((p + i * 17) & 0xFFF);
            }
        }
    }
    const std::uint16_t* take() {
        const std::uint16_t* frame = frames_[next_].data();
        next_ = (next_ + 1) % frames_.size();
        return frame;
    }
    static constexpr std::size_t kBytes = std::size_t{kFrameWidth} * kFrameHeight * 2;

private:
    std::vector<std::vector<std::uint16_t>> frames_;
    std::size_t next_ = 0;
};

// A top-level window of `size` with one child filling it (the display's, or the baseline's),
// whose painting the benchmark times with repaint(). A repaint of the window itself would
// paint nothing: the child is opaque and covers it.
struct Window {
    explicit Window(QSize size) {
        widget.resize(size);
        widget.show();
        // repaint() paints nothing until the platform has exposed the window.
        while (widget.windowHandle() == nullptr || !widget.windowHandle()->isExposed()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
    }
    QWidget& view() { return *widget.findChild<QWidget*>(); }

    QWidget widget;
};

// A display showing `frame` (Mono8) in `mode` over the whole of `window`.
struct ShownFrame {
    ShownFrame(QWidget& window, const std::uint8_t* frame, int mode)
        : display(createDisplay(&window)) {
        setImage(display, frame, kFrameWidth, kFrameHeight, 8, kFrameWidth);
        setDisplayMode(display, mode);
        setDisplayRectangle(display, 0, 0, window.width(), window.height());
        QApplication::processEvents();
    }
    ~ShownFrame() { destroyDisplay(&display); }
    ShownFrame(const ShownFrame&) = delete;
    ShownFrame& operator=(const ShownFrame&) = delete;

    zkDisplayHandle display;
};

// The baseline child: QPainter::drawImage of the frame over the whole widget.
class DrawImageView : public QWidget {
public:
    DrawImageView(QWidget* window, const QImage& image) : QWidget(window), image_(image) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(window->rect());
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

const std::vector<std::uint8_t>& SharedMono8() {
    static const std::vector<std::uint8_t> frame = Mono8Frame();
    return frame;
}

void StretchMono8(benchmark::State& state) {
    Window window(kWindow);
    ShownFrame shown(window.widget, SharedMono8().data(), ZKD_MODE_STRETCH);
    QWidget& view = window.view();
    for (auto _ : state) {
        view.repaint();
    }
}

void QPainterStretchMono8(benchmark::State& state) {
    Window window(kWindow);
    const QImage image(SharedMono8().data(), kFrameWidth, kFrameHeight, kFrameWidth,
                       QImage::Format_Grayscale8);
    DrawImageView view(&window.widget, image);
    QApplication::processEvents();
    for (auto _ : state) {
        view.repaint();
    }
}

void ConvertMono16(benchmark::State& state) {
    QWidget window;
    zkDisplayHandle display = createDisplay(&window);
    ColdMono16Frames frames;
    const void* data = nullptr;
    int width = 0;
    int height = 0;
    int bits = 0;
    int pitch = 0;
    for (auto _ : state) {
        setImage(display, frames.take(), kFrameWidth, kFrameHeight, 12, kFrameWidth * 2);
        // The conversion happens when the image is first needed: here, rather than in a paint.
        getImage(display, &data, &width, &height, &bits, &pitch);
        benchmark::DoNotOptimize(data);
    }
    destroyDisplay(&display);
}

void HandOverMono16(benchmark::State& state) {
    QWidget window;
    zkDisplayHandle display = createDisplay(&window);
    ColdMono16Frames frames;
    for (auto _ : state) {
        setImage(display, frames.take(), kFrameWidth, kFrameHeight, 12, kFrameWidth * 2);
        updateDisplay(display);
    }
    destroyDisplay(&display);
}

void MemcpyMono16(benchmark::State& state) {
    ColdMono16Frames frames;
    std::vector<std::uint8_t> target(ColdMono16Frames::kBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), frames.take(), ColdMono16Frames::kBytes);
        benchmark::ClobberMemory();
    }
}

void UnscaledClipped(benchmark::State& state) {
    Window window(kWindow);
    ShownFrame shown(window.widget, SharedMono8().data(), ZKD_MODE_UNSCALED);
    QWidget& view = window.view();
    for (auto _ : state) {
        view.repaint();
    }
}

void UnscaledWhole(benchmark::State& state) {
    Window window(kFrame);
    ShownFrame shown(window.widget, SharedMono8().data(), ZKD_MODE_UNSCALED);
    QWidget& view = window.view();
    for (auto _ : state) {
        view.repaint();
    }
}

// Every benchmark here measures the CPU time of the whole process, which Google Benchmark
// marks in its name: Qt's raster engine hands parts of big image draws to helper threads,
// whose time the benchmark's own thread would not see.
std::string ProcessTime(const char* name) {
    return std::string(name) + "/process_time";
}

void PrintRatio(const RatioReporter& reporter, const char* what, const char* name,
                const char* baseline, const char* goal) {
    if (const auto ratio = reporter.ratio(ProcessTime(name), ProcessTime(baseline))) {
        std::printf("  %s: %.3g (%s)\n", what, *ratio, goal);
    }
}

} // namespace

BENCHMARK(StretchMono8)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(QPainterStretchMono8)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertMono16)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpyMono16)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(HandOverMono16)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(UnscaledClipped)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UnscaledWhole)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(RatioReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nOne 1920 x 1200 frame, CPU time against the baseline of the same run:\n");
    PrintRatio(reporter, "Mono8 stretched into 1000 x 700 / QPainter fast-scaled", "StretchMono8",
               "QPainterStretchMono8", "goal <= 0.6");
    PrintRatio(reporter, "Mono16 to 8-bit grey / memcpy of the cold source", "ConvertMono16",
               "MemcpyMono16", "goal <= 1.5");
    PrintRatio(reporter, "Mono16 handed over, not drawn / converted", "HandOverMono16",
               "ConvertMono16", "what each frame saves that is replaced before a paint");
    PrintRatio(reporter, "Mono8 unscaled, clipped to 1000 x 700 / whole frame", "UnscaledClipped",
               "UnscaledWhole", "goal about the ratio of the areas, 0.30");
    return 0;
}
