// The layout engine on small windows: the main dialog's table, proportional and keep-height
// rules, rules that name nothing sensible, collapsing of overlapping controls, and capturing
// against an earlier client rectangle.
#include "core/ControlLayout.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}
QT_END_NAMESPACE

namespace {

constexpr int kLeft = 1;
constexpr int kTop = 2;
constexpr int kRight = 3;
constexpr int kBottom = 4;
constexpr int kHCentre = 5;

constexpr LayoutRule Follow(int id, int edge) {
    return {1, id, edge};
}
constexpr LayoutRule Proportional(int id, int edge) {
    return {2, id, edge};
}
constexpr LayoutRule kKeepWidth{3, 0, 0};
constexpr LayoutRule kKeepHeight{4, 0, 0};

// Grid 101 keeps its width and stretches vertically, display 1010 fills the right, status line
// 1031 stays under the display.
const LayoutRow kMainDialog[] = {
    {101, {Follow(0, kLeft), Follow(0, kTop), kKeepWidth, Follow(0, kBottom)}},
    {1010, {Follow(101, kRight), Follow(0, kTop), Follow(0, kRight), Follow(0, kBottom)}},
    {1031, {Follow(0, kLeft), Follow(1010, kBottom), Follow(0, kRight), Follow(0, kBottom)}},
};

// A top-level window of 400 x 300 whose children are found by id.
class ControlLayoutTest : public testing::Test {
protected:
    ControlLayoutTest() : layout(window, [this](int id) { return Find(id); }) {
        window.resize(400, 300);
    }

    QWidget* Add(int id, const QRect& geometry) {
        auto* control = new QWidget(&window);
        control->setGeometry(geometry);
        controls[id] = control;
        return control;
    }

    QWidget* Find(int id) const {
        const auto it = controls.find(id);
        return it == controls.end() ? nullptr : it->second.data();
    }

    QRect At(int id) const { return Find(id)->geometry(); }

    void AddMainDialogControls() {
        ControlLayout::SetClipSiblings(*Add(101, QRect(10, 50, 200, 200)), true);
        Add(1010, QRect(220, 10, 170, 240));
        Add(1031, QRect(10, 260, 380, 20));
    }

    QWidget window;
    std::map<int, QPointer<QWidget>> controls;
    ControlLayout layout;
};

TEST_F(ControlLayoutTest, MainDialogTable) {
    AddMainDialogControls();
    layout.Capture(kMainDialog);

    struct {
        QSize client;
        QRect grid, display, status;
    } const cases[] = {
        {{600, 500}, {10, 50, 200, 400}, {220, 10, 370, 440}, {10, 460, 580, 20}},
        // Each apply starts from the captured places, so shrinking after growing is exact.
        {{300, 200}, {10, 50, 200, 100}, {220, 10, 70, 140}, {10, 160, 280, 20}},
        {{400, 300}, {10, 50, 200, 200}, {220, 10, 170, 240}, {10, 260, 380, 20}},
        // Too narrow for the display: it keeps its left edge with no width.
        {{150, 300}, {10, 50, 200, 200}, {220, 10, 0, 240}, {10, 260, 130, 20}},
    };
    for (const auto& c : cases) {
        window.resize(c.client);
        layout.Apply();
        EXPECT_EQ(At(101), c.grid) << c.client.width() << "x" << c.client.height();
        EXPECT_EQ(At(1010), c.display) << c.client.width() << "x" << c.client.height();
        EXPECT_EQ(At(1031), c.status) << c.client.width() << "x" << c.client.height();
    }
}

TEST_F(ControlLayoutTest, ProportionalAndKeepHeight) {
    // Left, top and right scale with the client area; the height stays.
    const LayoutRow table[] = {
        {1, {Proportional(0, kLeft), Proportional(0, kTop), Proportional(0, kRight), kKeepHeight}},
        // Keeps its distance to the first control's horizontal centre, and its size.
        {2, {Follow(1, kHCentre), Follow(1, kBottom), kKeepWidth, kKeepHeight}},
    };
    Add(1, QRect(100, 60, 100, 30));
    Add(2, QRect(150, 100, 20, 10));
    layout.Capture(table);

    struct {
        QSize client;
        QRect first, second;
    } const cases[] = {
        {{800, 600}, {200, 120, 200, 30}, {300, 160, 20, 10}},
        // 399 * 100 / 400 = 99.75 and 399 - 399 * 200 / 400 = 199.5 both round toward zero;
        // the centre (99 + 200) / 2 = 149.5 too.
        {{399, 299}, {99, 59, 101, 30}, {149, 99, 20, 10}},
    };
    for (const auto& c : cases) {
        window.resize(c.client);
        layout.Apply();
        EXPECT_EQ(At(1), c.first) << c.client.width() << "x" << c.client.height();
        EXPECT_EQ(At(2), c.second) << c.client.width() << "x" << c.client.height();
    }
}

TEST_F(ControlLayoutTest, RulesThatNameNothingSensible) {
    const LayoutRow table[] = {
        // Unknown kind and keep width/height on the wrong edge: 0.
        {1, {LayoutRule{7, 0, kLeft}, kKeepWidth, kKeepHeight, Follow(0, kBottom)}},
        // Unknown reference edge reads 0 on both sides: the edge stays. A reference to a later
        // row, to itself or to an unknown id leaves the edge where it was.
        {2, {Follow(0, 9), Follow(3, kTop), Follow(2, kLeft), Follow(42, kBottom)}},
        {3, {Follow(0, kRight), Follow(0, kBottom), Follow(0, kRight), Follow(0, kBottom)}},
    };
    Add(1, QRect(10, 10, 20, 20));
    Add(2, QRect(50, 60, 20, 20));
    Add(3, QRect(100, 100, 10, 10));
    layout.Capture(table);
    window.resize(500, 400);
    layout.Apply();
    EXPECT_EQ(At(1), QRect(0, 0, 0, 130));
    EXPECT_EQ(At(2), QRect(50, 60, 20, 20));
    EXPECT_EQ(At(3), QRect(200, 200, 10, 10));
}

TEST_F(ControlLayoutTest, ProportionalToAnEmptyReference) {
    // The reference had no width or height when captured: its old extent counts as 1.
    const LayoutRow table[] = {
        {1, {Proportional(0, kLeft), Proportional(0, kTop), kKeepWidth, kKeepHeight}},
    };
    Add(1, QRect(3, 2, 10, 10));
    layout.Capture(table, QRect(0, 0, 0, 0));
    layout.Apply();
    EXPECT_EQ(At(1), QRect(1200, 600, 10, 10));
}

struct CollapseCase {
    const char* name;
    bool firstClipsSiblings;
    bool secondClipsSiblings;
    bool firstHidden;
    bool secondHidden;
    bool secondCollapses;
};

void PrintTo(const CollapseCase& c, std::ostream* os) {
    *os << c.name;
}

class Collapse : public ControlLayoutTest, public testing::WithParamInterface<CollapseCase> {};

// The first control stretches to the right into the second, which stays where it is.
TEST_P(Collapse, LaterOverlappingControl) {
    const CollapseCase& c = GetParam();
    const LayoutRow table[] = {
        {1, {Follow(0, kLeft), Follow(0, kTop), Follow(0, kRight), Follow(0, kTop)}},
        {2, {Follow(0, kLeft), Follow(0, kTop), kKeepWidth, kKeepHeight}},
    };
    QWidget* first = Add(1, QRect(0, 0, 100, 100));
    QWidget* second = Add(2, QRect(200, 0, 100, 100));
    ControlLayout::SetClipSiblings(*first, c.firstClipsSiblings);
    ControlLayout::SetClipSiblings(*second, c.secondClipsSiblings);
    // Controls of a window that is not on screen yet, shown or hidden only where asked.
    if (c.firstHidden) {
        first->hide();
    }
    if (c.secondHidden) {
        second->hide();
    }
    layout.Capture(table);

    window.resize(601, 300);
    layout.Apply();
    EXPECT_EQ(At(1), QRect(0, 0, 301, 100));
    EXPECT_EQ(At(2), c.secondCollapses ? QRect(0, 0, 0, 0) : QRect(200, 0, 100, 100));

    // Touching is not overlapping, and a collapsed control comes back.
    window.resize(500, 300);
    layout.Apply();
    EXPECT_EQ(At(1), QRect(0, 0, 200, 100));
    EXPECT_EQ(At(2), QRect(200, 0, 100, 100));
}

INSTANTIATE_TEST_SUITE_P(
    ControlLayout, Collapse,
    testing::Values(CollapseCase{"BothVisible", false, false, false, false, true},
                    CollapseCase{"EarlierClipsSiblings", true, false, false, false, false},
                    CollapseCase{"LaterClipsSiblings", false, true, false, false, false},
                    CollapseCase{"EarlierHidden", false, false, true, false, false},
                    CollapseCase{"LaterHidden", false, false, false, true, false}),
    [](const testing::TestParamInfo<CollapseCase>& info) { return std::string(info.param.name); });

TEST_F(ControlLayoutTest, CollapsedControlCollapsesNothingElse) {
    // 1 stretches over 2; 3 overlaps only where 2 was, so it stays.
    const LayoutRow table[] = {
        {1, {Follow(0, kLeft), Follow(0, kTop), Follow(0, kRight), Follow(0, kTop)}},
        {2, {Follow(0, kLeft), Follow(0, kTop), kKeepWidth, kKeepHeight}},
        {3, {Follow(0, kLeft), Follow(0, kTop), kKeepWidth, kKeepHeight}},
    };
    Add(1, QRect(0, 0, 100, 100));
    Add(2, QRect(200, 50, 100, 100));
    Add(3, QRect(250, 120, 100, 100));
    layout.Capture(table);
    window.resize(700, 300);
    layout.Apply();
    EXPECT_EQ(At(2), QRect(0, 0, 0, 0));
    EXPECT_EQ(At(3), QRect(250, 120, 100, 100));
}

TEST_F(ControlLayoutTest, CaptureAgainstAnEarlierClientRectangle) {
    // As when leaving the display-only layout: the window is 600 x 500 now, the controls are
    // back at their places for 400 x 300.
    AddMainDialogControls();
    window.resize(600, 500);
    layout.Capture(kMainDialog, QRect(0, 0, 400, 300));
    layout.Apply();
    EXPECT_EQ(At(101), QRect(10, 50, 200, 400));
    EXPECT_EQ(At(1010), QRect(220, 10, 370, 440));
    EXPECT_EQ(At(1031), QRect(10, 460, 580, 20));
}

TEST_F(ControlLayoutTest, LeavesAloneWhatIsNotItsWindowsChild) {
    QWidget otherWindow;
    auto* foreign = new QWidget(&otherWindow);
    foreign->setGeometry(5, 5, 10, 10);
    controls[7] = foreign;
    Add(8, QRect(20, 20, 10, 10));
    const LayoutRow table[] = {
        {0, {Follow(0, kLeft), Follow(0, kTop), Follow(0, kRight), Follow(0, kBottom)}},
        {7, {Follow(0, kRight), Follow(0, kBottom), Follow(0, kRight), Follow(0, kBottom)}},
        {8, {Follow(0, kRight), Follow(0, kBottom), Follow(0, kRight), Follow(0, kBottom)}},
        {9, {Follow(0, kRight), Follow(0, kBottom), Follow(0, kRight), Follow(0, kBottom)}},
    };
    layout.Capture(table);
    delete controls[8];
    window.resize(500, 400);
    layout.Apply();
    EXPECT_EQ(foreign->geometry(), QRect(5, 5, 10, 10));
    EXPECT_EQ(window.size(), QSize(500, 400));
}

TEST_F(ControlLayoutTest, ExtremeCoordinatesStayInRange) {
    const LayoutRow table[] = {
        {1,
         {Proportional(0, kLeft), Proportional(0, kTop), Proportional(0, kRight),
          Proportional(0, kBottom)}},
        {2, {Follow(1, kRight), Follow(1, kBottom), Follow(1, kRight), Follow(1, kBottom)}},
    };
    Add(1, QRect(-1000000, -1000000, 2000000, 2000000));
    Add(2, QRect(0, 0, 10, 10));
    layout.Capture(table, QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MIN, INT_MIN)));
    window.resize(16000, 16000);
    layout.Apply();
    // 16000 x (the distance to the reference) lies far beyond 2^30.
    EXPECT_EQ(At(1).topLeft(), QPoint(1 << 30, 1 << 30));
    EXPECT_EQ(At(2).topLeft(), QPoint((1 << 30) - 1000000, (1 << 30) - 1000000));
}

} // namespace
