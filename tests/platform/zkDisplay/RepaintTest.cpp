// updateDisplay only schedules: frames that come faster than the window is painted cost one
// paint, and nothing is painted inside the call; frames that come faster than the screen
// refreshes are painted about once per refresh, the last of them always.

#include "DisplayFixture.h"

#include "zkDisplayDiagnostics.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>

#include <cstdint>
#include <vector>

namespace {

TEST_F(DisplayTest, UpdatesBeforeThePaintGiveOnePaint) {
    const GreyFrame frame(16, 10);
    Show(frame, ZKD_MODE_STRETCH, QRect(0, 0, 16, 10));
    // Let the paints of showing the window and of Show() happen first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return getPaintCount(display_) > 0; }));
    QCoreApplication::processEvents();
    const long long before = getPaintCount(display_);

    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(setImage(display_, frame.bytes.data(), 16, 10, 8, 16), ZKD_OK);
        ASSERT_EQ(updateDisplay(display_), ZKD_OK);
        EXPECT_EQ(getPaintCount(display_), before) << "painted inside updateDisplay";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return getPaintCount(display_) > before; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(getPaintCount(display_), before + 1);
}

// A camera far faster than the screen, with the event loop running between its frames as in
// live acquisition: without pacing every turn of the loop would paint.
TEST_F(DisplayTest, AFastBurstIsPaintedOncePerRefreshAndEndsWithItsLastFrame) {
    const double refresh_Hz = window_.screen()->refreshRate();
    ASSERT_GE(refresh_Hz, 20.0);
    ASSERT_LE(refresh_Hz, 1000.0);
    const double interval_ms = 1000.0 / refresh_Hz;
    const GreyFrame last(16, 10);
    std::vector<std::uint8_t> flat(16 * 10);
    Show(last, ZKD_MODE_STRETCH, QRect(0, 0, 16, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return getPaintCount(display_) > 0; }));
    QCoreApplication::processEvents();

    const long long before = getPaintCount(display_);
    QElapsedTimer burst;
    burst.start();
    int frames = 0;
    while (burst.elapsed() < 10 * interval_ms) {
        std::fill(flat.begin(), flat.end(), static_cast<std::uint8_t>(frames++ % 200));
        ASSERT_EQ(setImage(display_, flat.data(), 16, 10, 8, 16), ZKD_OK);
        ASSERT_EQ(updateDisplay(display_), ZKD_OK);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(setImage(display_, last.bytes.data(), 16, 10, 8, 16), ZKD_OK);
    ASSERT_EQ(updateDisplay(display_), ZKD_OK);
    const double burst_ms = static_cast<double>(burst.elapsed());
    const long long afterBurst = getPaintCount(display_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return getPaintCount(display_) > afterBurst; }));
    QTest::qWait(static_cast<int>(2 * interval_ms));

    // One paint per interval of the burst, the first at its start and the last after it.
    const long long paints = getPaintCount(display_) - before;
    EXPECT_LE(paints, static_cast<long long>(burst_ms / interval_ms) + 2) << frames << " frames";
    EXPECT_GE(paints, 2);
    // What the window system was last given, not a new paint.
    const QImage shown = window_.screen()
                             ->grabWindow(window_.winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), kWindowSize);
    EXPECT_EQ(Mismatches(shown, GreyFrame::Level), "");
}

TEST(DisplayDiagnostics, PaintCountOfNoDisplayIsInvalidHandle) {
    EXPECT_EQ(getPaintCount(0), ZKD_INVALID_HANDLE);
}

} // namespace
