// updateDisplay only schedules: frames that come faster than the window is painted cost one
// paint, and nothing is painted inside the call.

#include "DisplayFixture.h"

#include "zkDisplayDiagnostics.h"

#include <QCoreApplication>
#include <QTest>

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

TEST(DisplayDiagnostics, PaintCountOfNoDisplayIsInvalidHandle) {
    EXPECT_EQ(getPaintCount(0), ZKD_INVALID_HANDLE);
}

} // namespace
