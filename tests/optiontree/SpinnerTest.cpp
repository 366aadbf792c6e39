// The spinner: stepping arithmetic, limits and wrapping, the format, reading the text as a
// number, the buttons' auto-repeat, typing rules and the field's context menu.

#include "GridFixture.h"
#include "optiontree/COptionTreeItemSpinner.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

using Record = RecordingTarget::Record;

class SpinnerTest : public GridTest {
protected:
    // Every spinner goes under one shared category, which is created and expanded on first use.
    // The item joins the grid before Create, and SetRange then applies the step, which Create does
    // not take. Records are cleared so that each case sees only what its own actions report.
    COptionTreeItemSpinner* AddSpinner(quint32 options, double value, double minimum,
                                       double maximum, double step = 1.0) {
        if (!category) {
            category = AddStatic(QStringLiteral("Category"));
            category->Expand(true);
        }
        auto* item = new COptionTreeItemSpinner;
        item->SetLabel(QStringLiteral("Spinner"));
        grid->AddItem(item, category);
        // EXPECT rather than ASSERT, because googletest's ASSERT macros return from the enclosing
        // function and cannot be used in one that returns a value.
        EXPECT_TRUE(item->Create(options, value, minimum, maximum));
        item->SetRange(minimum, maximum, step);
        target.records.clear();
        return item;
    }

    // Opens the spinner's editor with a click on the row's value.
    void Open(COptionTreeItemSpinner& spinner) {
        Click(ValuePoint(spinner));
        // If focus is not in the edit, this ASSERT returns only from Open, not from the calling
        // test.
        ASSERT_EQ(QApplication::focusWidget(), &spinner.GetEdit());
        target.records.clear();
    }

    // Stays null until the first AddSpinner, then is reused by later spinners and by tests that
    // add "Other" rows beside them.
    COptionTreeItem* category = nullptr;
};

// The range is 0 to 100 with a step of 1. Without PGS_WRAP a step stops at the limit: 99.5 goes up
// to 100, and 0 down stays 0. With PGS_WRAP, passing a limit jumps to the other one: 99.5 or 100
// up gives 0, and 0.5 down gives 100. 1 down lands exactly on 0 and stays there. Every step is
// reported, even one that leaves the value unchanged.
TEST_F(SpinnerTest, StepsStopAtOrWrapAroundTheLimitsAndAreAlwaysReported) {
    struct Case {
        double value;
        quint32 options;
        int message;
        double expected;
    };
    const Case cases[] = {
        {5, 0, PGM_SPINUP, 6},           {99.5, 0, PGM_SPINUP, 100},
        {99.5, PGS_WRAP, PGM_SPINUP, 0}, {100, PGS_WRAP, PGM_SPINUP, 0},
        {0, 0, PGM_SPINDOWN, 0},         {0.5, PGS_WRAP, PGM_SPINDOWN, 100},
        {1, PGS_WRAP, PGM_SPINDOWN, 0},
    };
    for (const Case& c : cases) {
        COptionTreeItemSpinner* spinner = AddSpinner(c.options, c.value, 0, 100);
        spinner->SendSpinMessage(c.message, 0, 0);
        EXPECT_EQ(spinner->GetValue(), c.expected) << c.value << " " << c.options;
        // The notification waits in the event queue until Flush processes it.
        EXPECT_EQ(target.Count(PGN_VALUECHANGED), 0) << "reported after the step's event";
        Flush();
        EXPECT_EQ(target.records, (std::vector<Record>{{PGN_VALUECHANGED, spinner}}));
    }
}

// The default format writes "5.0000". A format is accepted only if it holds exactly one double
// conversion, with %% allowed as a literal percent. Integer and string conversions, two
// conversions, %n, long double, a width of 999, a * width and no conversion at all are refused.
// SetFormat returns false on refusal.
TEST_F(SpinnerTest, ValuesAreWrittenWithFormatsThatReadExactlyOneDouble) {
    COptionTreeItemSpinner* spinner = AddSpinner(0, 5, 0, 10);
    EXPECT_EQ(spinner->GetEditText(), QStringLiteral("5.0000"));
    struct Case {
        const char* format;
        const char* text; // nullptr: refused, the previous format stays
    };
    const Case cases[] = {
        {"%.0f", "5"},    {"x=%g V", "x=5 V"}, {"%.2e", "5.00e+00"}, {"100%% %.1f", "100% 5.0"},
        {"%d", nullptr},  {"%s", nullptr},     {"%f %f", nullptr},   {"%n", nullptr},
        {"%Lf", nullptr}, {"%999f", nullptr},  {"%*f", nullptr},     {"no value", nullptr},
        {"%.0f%%", "5%"},
    };
    for (const Case& c : cases) {
        // Resetting to %.1f before each case lets a refused format show "5.0", which proves the
        // old format stayed.
        spinner->SetFormat(QStringLiteral("%.1f"));
        EXPECT_EQ(spinner->SetFormat(QString::fromLatin1(c.format)), c.text != nullptr) << c.format;
        spinner->SetValue(5);
        EXPECT_EQ(spinner->GetEditText(), QString::fromLatin1(c.text ? c.text : "5.0")) << c.format;
    }
}

// ParseLeadingNumber skips leading spaces and tabs, then reads an optional single sign, digits
// with "." as the decimal point, and an exponent. Anything after that is ignored. "7,5" gives 7
// because a comma ends the number, "1e" gives 1 because the bare e is dropped, and text with no
// number, such as "+-1" or "", gives 0.
TEST_F(SpinnerTest, TheValueIsTheLeadingNumberOfTheText) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {{"  12.5 mm", 12.5}, {"+3", 3}, {"-2e3", -2000}, {".5", 0.5},
                          {"abc", 0},          {"", 0},   {"+-1", 0},      {"7,5", 7},
                          {"\t-0.25x", -0.25}, {"1e", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(COptionTreeSpinnerButton::ParseLeadingNumber(QString::fromLatin1(c.text)),
                  c.value)
            << c.text;
    }
    // A spinner that was never added to a grid or created reads as 0 and drops SetValue.
    COptionTreeItemSpinner unplaced; // no window: reads as 0 and ignores values
    unplaced.SetValue(4);
    EXPECT_EQ(unplaced.GetValue(), 0);
}

// The range up to 1e9 keeps limits from affecting the step sizes. Pressing the up button steps
// once at once and starts the timer with the initial delay.
TEST_F(SpinnerTest, HoldingAButtonRepeatsWithAGrowingStepUntilTheMouseLeavesIt) {
    COptionTreeItemSpinner* spinner = AddSpinner(PGS_USEREDIT, 0, 0, 1e9);
    Open(*spinner);
    const QPoint up = spinner->GetUpRect().center();

    QTest::mousePress(spinner, Qt::LeftButton, Qt::NoModifier, up);
    EXPECT_EQ(spinner->GetValue(), 1) << "the first step at once";
    EXPECT_EQ(spinner->GetRepeatTimerInterval(), spinner->GetInitialDelay());

    // The timer's ticks step with the repeat count k = 0, 1, 2, ...
    std::vector<double> steps;
    // OnTimer is called directly with the repeat timer's id, so the test does not wait for real
    // ticks. After the first tick the interval is the repeat period.
    for (int tick = 0; tick <= 50; ++tick) {
        const double before = spinner->GetValue();
        spinner->OnTimer(COptionTreeSpinnerButton::kRepeatTimerId);
        steps.push_back(spinner->GetValue() - before);
        EXPECT_EQ(spinner->GetRepeatTimerInterval(), spinner->GetRepeatPeriod());
    }
    // Tick 0 steps by 1, tick 10 by about 2.16 and tick 50 by about 16.6.
    EXPECT_NEAR(steps[0], 1.0, 1e-3);
    EXPECT_NEAR(steps[10], 2.16, 0.01);
    EXPECT_NEAR(steps[50], 16.6, 0.05);
    EXPECT_TRUE(spinner->IsUpPressed());
    Flush();
    // One step for the press plus 51 ticks, 0 through 50, gives 52 notifications.
    EXPECT_EQ(target.Count(PGN_VALUECHANGED), 52) << "every step is reported";

    // Moving onto the down button stops the timer and releases the up button.
    QTest::mouseMove(spinner, spinner->GetDownRect().center());
    EXPECT_EQ(spinner->GetRepeatTimerInterval(), 0);
    EXPECT_FALSE(spinner->IsUpPressed());
    QTest::mouseMove(spinner, up);
    EXPECT_EQ(spinner->GetRepeatTimerInterval(), 0) << "coming back does not restart it";
    QTest::mouseRelease(spinner, Qt::LeftButton, Qt::NoModifier, up);
    // Releasing the mouse resets the repeat count, so the next press starts again from the first
    // step size.
    EXPECT_EQ(spinner->GetRepeatCount(), 0);
    EXPECT_EQ(QApplication::focusWidget(), &spinner->GetEdit()) << "the edit goes on";
}

// Without PGS_USEREDIT the typed "7" is ignored, but the arrow keys still step: 3 goes to 4, then
// 5, then back to 4, giving three notifications.
TEST_F(SpinnerTest, WithoutUserEditTypingIsIgnoredButArrowsStillStep) {
    COptionTreeItemSpinner* spinner = AddSpinner(0, 3, 0, 10);
    Open(*spinner);
    QTest::keyClicks(&spinner->GetEdit(), QStringLiteral("7"));
    EXPECT_EQ(spinner->GetValue(), 3);
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    Key(Qt::Key_Down);
    EXPECT_EQ(spinner->GetValue(), 4);
    Flush();
    EXPECT_EQ(target.Count(PGN_VALUECHANGED), 3);
}

// Return confirms the typed "42" with a single value notification. The typed text stays as typed
// rather than being rewritten to the default format, and the editor closes.
TEST_F(SpinnerTest, EnterConfirmsTypedTextWhileEscapeAndLeavingRestoreIt) {
    COptionTreeItemSpinner* spinner = AddSpinner(PGS_USEREDIT, 3, 0, 100);
    COptionTreeItem* other = AddStatic(QStringLiteral("Other"), category);
    Open(*spinner);
    QTest::keyClicks(&spinner->GetEdit(), QStringLiteral("42"));
    Key(Qt::Key_Return);
    Flush();
    EXPECT_EQ(target.Only(PGN_VALUECHANGED), (std::vector<Record>{{PGN_VALUECHANGED, spinner}}));
    EXPECT_EQ(spinner->GetEditText(), QStringLiteral("42"));
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_FALSE(spinner->IsInEdit());

    // Escape and a click on another row's label run through the same checks. Each restores the
    // last confirmed "42", hides the editor and reports no change.
    const std::function<void()> leaves[] = {[&] { Key(Qt::Key_Escape); },
                                            [&] { Click(LabelPoint(*other)); }};
    for (const auto& leave : leaves) {
        Open(*spinner);
        QTest::keyClicks(&spinner->GetEdit(), QStringLiteral("9"));
        leave();
        Flush();
        EXPECT_EQ(spinner->GetEditText(), QStringLiteral("42"));
        EXPECT_FALSE(spinner->isVisible());
        EXPECT_FALSE(spinner->IsActivated());
        EXPECT_EQ(target.Count(PGN_VALUECHANGED), 0);
    }
}

// After a click on another row the editor is hidden, but the edit stays open until the cancel is
// processed by Flush. DrawValue in that gap must still draw something onto the blank white image.
TEST_F(SpinnerTest, ASpinnerLeftForAnotherRowShowsItsValueBeforeItsCancelArrives) {
    COptionTreeItemSpinner* spinner = AddSpinner(PGS_USEREDIT, 7, 0, 10);
    COptionTreeItem* other = AddStatic(QStringLiteral("Other"), category);
    Open(*spinner);
    Click(LabelPoint(*other));
    ASSERT_TRUE(spinner->IsInEdit()) << "the cancel is still on its way";
    ASSERT_FALSE(spinner->isVisible());
    QImage drawn(120, 20, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QImage blank = drawn;
    QPainter painter(&drawn);
    spinner->DrawValue(painter, drawn.rect());
    painter.end();
    EXPECT_NE(drawn, blank);
    Flush();
    EXPECT_FALSE(spinner->IsInEdit());
}

// The six entries always appear in the same order. Undo is disabled in every case. With
// PGS_USEREDIT, Cut and Delete need a selection and Paste needs text on the clipboard. Without
// PGS_USEREDIT only Copy is enabled.
TEST_F(SpinnerTest, ContextMenuEntriesFollowTheOptionsTheSelectionAndTheClipboard) {
    struct Case {
        quint32 options;
        bool selection;
        bool clipboardText;
        std::vector<bool> enabled; // Undo, Cut, Copy, Paste, Delete, Select All
    };
    const Case cases[] = {
        {PGS_USEREDIT, true, true, {false, true, true, true, true, true}},
        {PGS_USEREDIT, false, true, {false, false, false, true, false, true}},
        {PGS_USEREDIT, true, false, {false, true, true, false, true, false}},
        {0, true, true, {false, false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        COptionTreeItemSpinner* spinner = AddSpinner(c.options, 1, 0, 10);
        COptionTreeSpinnerEdit& edit = spinner->GetEdit();
        if (c.clipboardText) {
            QApplication::clipboard()->setText(QStringLiteral("8"));
        } else {
            QApplication::clipboard()->clear();
        }
        if (c.selection) {
            edit.selectAll();
        } else {
            edit.deselect();
        }
        const std::unique_ptr<QMenu> menu = edit.CreateContextMenu();
        std::vector<bool> enabled;
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                enabled.push_back(action->isEnabled());
                texts << action->text();
            }
        }
        EXPECT_EQ(texts,
                  (QStringList{"&Undo", "Cu&t", "&Copy", "&Paste", "&Delete", "Select &All"}));
        EXPECT_EQ(enabled, c.enabled) << c.options << c.selection << c.clipboardText;
        // A command is carried out only when the user may edit.
        edit.selectAll();
        edit.RunCommand(COptionTreeSpinnerEdit::kClear);
        EXPECT_EQ(edit.text().isEmpty(), c.options == PGS_USEREDIT);
    }
}

// Without PGS_WRAP the up button is drawn differently at the maximum of 10 than at 5. With
// PGS_WRAP it looks the same at both. The down button's image matches at both values in both
// modes.
TEST_F(SpinnerTest, AButtonIsGreyedAtItsLimitUnlessTheSpinnerWraps) {
    // The up button looks different at the maximum; the down button does not change.
    const auto buttons = [](COptionTreeItemSpinner& spinner, double value) {
        spinner.SetValue(value);
        const QImage image = spinner.grab().toImage();
        // Copying only the button rects keeps the changed value text out of the comparison.
        return std::pair{image.copy(spinner.GetUpRect()), image.copy(spinner.GetDownRect())};
    };
    for (const quint32 options : {0u, quint32(PGS_WRAP)}) {
        COptionTreeItemSpinner* spinner = AddSpinner(options, 5, 0, 10);
        Open(*spinner);
        const auto [upInside, downInside] = buttons(*spinner, 5);
        const auto [upAtMaximum, downAtMaximum] = buttons(*spinner, 10);
        EXPECT_EQ(upInside == upAtMaximum, options == PGS_WRAP) << options;
        EXPECT_EQ(downInside, downAtMaximum);
    }
}

} // namespace
