// How the grid looks: label fitting, backgrounds by option and state, expand boxes and the
// description panel.

#include "GridFixture.h"
#include "optiontree/COptionTreeList.h"
#include "optiontree/OptionTreeColors.h"

#include <QFontMetrics>
#include <QImage>

namespace {

// Each case passes FitText a margin of 1, and the widths come from the font's own advances so that
// they hold for any font. "Exposure" in w("Exp...") + 1 leaves exactly "Exp..." once the margin is
// taken off. Adding half the advance of "o" still does not make room for "Expo...", so text is cut
// at whole characters. Even a width of 1 or 2 keeps the first character plus the ellipsis, and
// empty text stays empty.
TEST(FitText, KeepsWhatFitsAndEndsTheRestWithAnEllipsis) {
    const QFontMetrics m(COptionTree::GetNormalFont());
    const auto w = [&m](const char* text) {
        return m.horizontalAdvance(QString::fromLatin1(text));
    };
    struct Case {
        const char* text;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {"", 0, ""},
        {"Gain", w("Gain") + 1, "Gain"},
        {"Exposure", w("Exp...") + 1, "Exp..."},
        {"Exposure", w("Exp...") + w("o") / 2 + 1, "Exp..."},
        {"W", 2, "W..."},
        {"Exposure", 1, "E..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(COptionTreeList::FitText(m, QString::fromLatin1(c.text), c.width, 1),
                  QString::fromLatin1(c.expected))
            << c.text << " in " << c.width;
    }
    // With a width of exactly w("Gain"), the margin of 1 leaves one pixel too few, so even a label
    // as wide as the field is shortened.
    EXPECT_NE(COptionTreeList::FitText(m, QStringLiteral("Gain"), w("Gain"), 1),
              QStringLiteral("Gain"))
        << "the margin counts";
}

class PaintTest : public GridTest {
protected:
    // The tests sample pixels from this image, which is in the list's visible coordinates.
    QImage Paint() { return ListWindow()->grab().toImage(); }
    static QRgb Color(SysColor index) { return OptionTreeSysColor(index).rgb(); }
    // Converts the row's content y to a visible y by subtracting the scroll position, then adds
    // half the row height. For example, a row at content y 21 that is 20 high, with scroll 0,
    // gives 31.
    int Middle(const COptionTreeItem& item) {
        return item.GetLocation().y() - grid->GetScrollPosition() + item.GetHeight() / 2;
    }
};

// Three pixels are checked in each case: the margin at x 8 on the child row, the category row near
// the right edge at x 380, and empty space below the rows at (200, 250). Each shading option
// changes only its own area. A disabled grid paints all three ButtonFace whatever the options are.
// The pixel two in from the right edge is ButtonFace in every case.
TEST_F(PaintTest, BackgroundsFollowTheShadingOptionsAndTheEnabledState) {
    struct Case {
        quint32 options;
        bool enabled;
        SysColor margin;
        SysColor category;
        SysColor inside;
    };
    const Case cases[] = {
        {0, true, SysColor::Window, SysColor::Window, SysColor::Window},
        {PGO_SHADEMARGIN, true, SysColor::ButtonFace, SysColor::Window, SysColor::Window},
        {PGO_SHADECATEGORIES, true, SysColor::Window, SysColor::ButtonFace, SysColor::Window},
        {0, false, SysColor::ButtonFace, SysColor::ButtonFace, SysColor::ButtonFace},
    };
    for (const Case& c : cases) {
        MakeGrid(QSize(400, 300), c.options | PGO_NOTIFY);
        COptionTreeItem* category = AddStatic(QStringLiteral("Category"));
        // The category is expanded so that its child row is laid out and has a margin to sample.
        category->Expand(true);
        COptionTreeItem* row = AddStatic(QStringLiteral("Row"), category);
        grid->setEnabled(c.enabled);
        const QImage image = Paint();
        EXPECT_EQ(image.pixel(8, Middle(*row)), Color(c.margin)) << c.options << c.enabled;
        EXPECT_EQ(image.pixel(380, Middle(*category)), Color(c.category)) << c.options;
        EXPECT_EQ(image.pixel(200, 250), Color(c.inside)) << c.options << c.enabled;
        EXPECT_EQ(image.pixel(image.width() - 2, 150), Color(SysColor::ButtonFace)) << "border";
    }
}

// The expand box lies 4 pixels from the left and 5 below the row top, and it is 8 by 8. Its
// horizontal bar shows in both states; the vertical bar that makes a plus shows only while the row
// is collapsed. A non-category row's box is filled with Window inside a ButtonShadow outline. The
// category's box is left unfilled, so the shaded ButtonFace margin shows through it.
TEST_F(PaintTest, ExpandBoxesShowPlusWhenCollapsedAndAreHollowOnCategories) {
    MakeGrid(QSize(400, 300), PGO_SHADEMARGIN | PGO_NOTIFY);
    COptionTreeItem* category = AddStatic(QStringLiteral("Category"));
    COptionTreeItem* branch = AddStatic(QStringLiteral("Branch"), category);
    AddStatic(QStringLiteral("Leaf"), branch);
    category->Expand(true);
    const auto boxTop = [this](const COptionTreeItem& item) {
        return item.GetLocation().y() - grid->GetScrollPosition() + 5;
    };
    QImage image = Paint();
    const QRgb black = qRgb(0, 0, 0);
    // (8, top + 2) lies on the plus's vertical bar, and (6, top + 4) on the horizontal bar through
    // the box's middle.
    EXPECT_EQ(image.pixel(4 + 4, boxTop(*branch) + 2), black) << "plus";
    EXPECT_EQ(image.pixel(4 + 2, boxTop(*branch) + 4), black);
    EXPECT_EQ(image.pixel(4 + 1, boxTop(*branch) + 1), Color(SysColor::Window)) << "filled";
    EXPECT_EQ(image.pixel(4, boxTop(*branch)), Color(SysColor::ButtonShadow)) << "outline";
    // The category was expanded, so this vertical-bar pixel is not black: its box shows a minus.
    EXPECT_NE(image.pixel(4 + 4, boxTop(*category) + 2), black) << "minus";
    EXPECT_EQ(image.pixel(4 + 4, boxTop(*category) + 4), black);
    EXPECT_EQ(image.pixel(4 + 1, boxTop(*category) + 1), Color(SysColor::ButtonFace)) << "hollow";

    branch->Expand(true);
    image = Paint();
    EXPECT_NE(image.pixel(4 + 4, boxTop(*branch) + 2), black);
    // GetExpandRect is in content coordinates, with no scroll subtracted, unlike boxTop.
    EXPECT_EQ(branch->GetExpandRect(), QRect(4, branch->GetLocation().y() + 5, 8, 8));
}

// A label made only of spaces gets an empty label rect, while a one-letter label does not. Both
// are read after a paint of the list.
TEST_F(PaintTest, ALabelOfSpacesHasNoTextRect) {
    COptionTreeItem* category = AddStatic(QStringLiteral("Category"));
    category->Expand(true);
    COptionTreeItem* blank = AddStatic(QStringLiteral("   "), category);
    COptionTreeItem* named = AddStatic(QStringLiteral("x"), category);
    Paint();
    EXPECT_TRUE(blank->GetLabelRect().isEmpty());
    EXPECT_FALSE(named->GetLabelRect().isEmpty());
}

// With PGO_INFOPANEL and a focused row, the panel shows that row's label and info text. Adding
// PGO_DEFAULTINFO with no focus shows the fixed default title and text. With neither, both stay
// empty.
TEST_F(PaintTest, PanelShowsTheFocusedRowOrTheDefaultText) {
    struct Case {
        quint32 options;
        bool focused;
        const char* title;
        const char* description;
    };
    const Case cases[] = {
        {PGO_INFOPANEL, true, "Gain", "Analogue gain."},
        {PGO_INFOPANEL | PGO_DEFAULTINFO, false, "No Item Selected",
         "Select an item to see its description."},
        {PGO_INFOPANEL, false, "", ""},
    };
    for (const Case& c : cases) {
        MakeGrid(QSize(400, 300), c.options);
        COptionTreeItem* row = AddStatic(QStringLiteral("Gain"));
        row->SetInfoText(QStringLiteral("Analogue gain."));
        if (c.focused) {
            grid->SetFocusedItem(row);
        }
        EXPECT_EQ(grid->GetInfo().GetTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(grid->GetInfo().GetDescription(), QString::fromLatin1(c.description));
        // The panel takes the bottom 50 pixels of the 400 by 300 grid, and the list gets the
        // remaining 250 above it.
        EXPECT_EQ(grid->GetInfo().geometry(), QRect(0, 250, 400, 50));
        EXPECT_EQ(grid->GetList().geometry(), QRect(0, 0, 400, 250));
    }
}

} // namespace
