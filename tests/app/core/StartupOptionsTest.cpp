// Default geometry and the command-line grammar: which tokens set which option, which are
// reported, and how numbers are read.
#include "core/StartupOptions.h"

#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

// Google Test uses this overload when a StartupOptions appears in a failure message, so a mismatch
// shows each field by name in the same order the Case initialisers list them.
void PrintTo(const StartupOptions& o, std::ostream* os) {
    *os << "{w " << o.width << " h " << o.height << " x " << o.xpos << " y " << o.ypos
        << " device '" << o.device.toStdString() << "' delay " << o.delay << " splitter "
        << o.splitterPos << " di " << o.debugInfo << " ft " << o.fullTree << '}';
}

namespace {

// Work area for most cases. With it the default 1024 x 700 window sits at x (1920 - 1024) / 2 =
// 448 and y (1080 - 700) / 2 = 190.
const QSize kFullHd(1920, 1080);

QString Trace(const QString& token) {
    // The token is quoted exactly as split from the line, so a tab that leads a token, as in
    // "\tx=5", appears inside the quotes. The trailing newline belongs to the expected text.
    return "CQuorinDlg::OnInitDialog: Invalid command line parameter: '" + token + "'.\n";
}

// Expected options are written out in full: on a 1920 x 1080 work area the defaults are
// {1024, 700, 448, 190, "", 0, -1, false, false}.
struct Case {
    // Becomes the generated test name through the lambda at the end of the suite, so it must hold
    // only letters, digits and underscores.
    const char* name;
    QString commandLine;
    // Filled positionally: width, height, xpos, ypos, device, delay, splitterPos, debugInfo,
    // fullTree.
    StartupOptions expected;
    // Expected reports in token order. An empty list means the receiver must never be called.
    QStringList traces;
    // Only the narrow-area cases override this. There the defaults shrink to 800 x 600 at 0, 0
    // before any token is applied.
    QSize workArea = kFullHd;
};

// Prints only the case name, so a failure does not dump the whole parameter.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, SetsOptionsAndReportsInvalidTokens) {
    const Case& c = GetParam();
    // Parsing starts from the defaults for this case's work area, so any option that no token
    // names must keep its default value.
    StartupOptions options = DefaultStartupOptions(c.workArea);
    QStringList traces;
    // The receiver appends each reported text, which keeps both order and duplicates for the
    // comparison below.
    ParseCommandLine(c.commandLine, options, [&traces](const QString& t) { traces << t; });
    EXPECT_EQ(options, c.expected);
    EXPECT_EQ(traces, c.traces);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Grammar, CommandLine, testing::Values(
    Case{"SizeKeepsDefaultPosition", "w=800 h=600",
         {800, 600, 448, 190, "", 0, -1, false, false}, {}},
    Case{"EveryKey",
         "width=1 height=2 xpos=3 ypos=4 device=CAM delay=5 splitterpos=6 debuginfo=7 fulltree=8",
         {1, 2, 3, 4, "CAM", 5, 6, true, true}, {}},
    Case{"ShortForms", "w=11 h=12 x=-13 y=14 di=1 ft=1",
         {11, 12, -13, 14, "", 0, -1, true, true}, {}},
    Case{"EmptyValueIsInvalid", "device=",
         {1024, 700, 448, 190, "", 0, -1, false, false}, {Trace("device=")}},
    Case{"EmptyKeyIsUnknown", "=5",
         {1024, 700, 448, 190, "", 0, -1, false, false}, {Trace("=5")}},
    Case{"LoneEqualsIsInvalid", "=",
         {1024, 700, 448, 190, "", 0, -1, false, false}, {Trace("=")}},
    Case{"NoEqualsIsInvalid", "width",
         {1024, 700, 448, 190, "", 0, -1, false, false}, {Trace("width")}},
    Case{"KeysAreCaseSensitive", "Width=800 DEVICE=x",
         {1024, 700, 448, 190, "", 0, -1, false, false}, {Trace("Width=800"), Trace("DEVICE=x")}},
    Case{"InvalidTokensDoNotStopParsing", "bogus w=800 =1 h=600",
         {800, 600, 448, 190, "", 0, -1, false, false}, {Trace("bogus"), Trace("=1")}},
    Case{"NumberStopsAtFirstOtherCharacter", "width=800px",
         {800, 700, 448, 190, "", 0, -1, false, false}, {}},
    Case{"NoDigitsGiveZero", "width=abc height=- x=+-3",
         {0, 0, 0, 190, "", 0, -1, false, false}, {}},
    Case{"LeadingWhiteSpaceAndSign", "delay=\t\v+7 splitterpos=\r-2",
         {1024, 700, 448, 190, "", 7, -2, false, false}, {}},
    Case{"SwitchOnWhenNonzero", "fulltree=2 debuginfo=-1",
         {1024, 700, 448, 190, "", 0, -1, true, true}, {}},
    Case{"SwitchOffWhenZero", "ft=1 fulltree=0 di=1 debuginfo=abc",
         {1024, 700, 448, 190, "", 0, -1, false, false}, {}},
    Case{"LaterTokenWins", "w=1 width=2 device=A device=B",
         {2, 700, 448, 190, "B", 0, -1, false, false}, {}},
    Case{"ValueKeepsFurtherEquals", "device=a=b",
         {1024, 700, 448, 190, "a=b", 0, -1, false, false}, {}},
    Case{"QuotesAreOrdinaryCharacters", "device=\"my cam\"",
         {1024, 700, 448, 190, "\"my", 0, -1, false, false}, {Trace("cam\"")}},
    Case{"RunsOfSpacesAreSkipped", "   w=800    h=600  ",
         {800, 600, 448, 190, "", 0, -1, false, false}, {}},
    Case{"TabBelongsToTheToken", "w=800\th=600 \tx=5 device=a\tb",
         {800, 700, 448, 190, "a\tb", 0, -1, false, false}, {Trace("\tx=5")}},
    Case{"EmptyLineChangesNothing", "",
         {1024, 700, 448, 190, "", 0, -1, false, false}, {}},
    Case{"HugeNumbersSaturate",
         "w=99999999999999999999 h=-99999999999999999999 x=2147483647 y=-2147483648 "
         "delay=2147483648 splitterpos=-2147483649",
         {INT_MAX, INT_MIN, INT_MAX, INT_MIN, "", INT_MAX, INT_MIN, false, false}, {}},
    Case{"NarrowWorkArea", "",
         {800, 600, 0, 0, "", 0, -1, false, false}, {}, QSize(800, 600)},
    Case{"NarrowWorkAreaKeepsGivenSize", "w=1024",
         {1024, 600, 0, 0, "", 0, -1, false, false}, {}, QSize(800, 600)}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
// clang-format on

TEST(DefaultStartupOptions, CentresTheDefaultSizeRoundingTowardZero) {
    // Each row pairs a work area with its full default options. Example: 1027 x 703 gives x (1027
    // - 1024) / 2 = 1 and y (703 - 700) / 2 = 1, with the half pixel dropped. A 640 x 2000 area
    // caps the width at 640 and centres y at (2000 - 700) / 2 = 650. The INT_MAX row checks that
    // centring does not overflow.
    struct {
        QSize workArea;
        StartupOptions expected;
    } const cases[] = {
        {QSize(1920, 1080), {1024, 700, 448, 190, {}, 0, -1, false, false}},
        {QSize(1025, 701), {1024, 700, 0, 0, {}, 0, -1, false, false}},
        {QSize(1027, 703), {1024, 700, 1, 1, {}, 0, -1, false, false}},
        {QSize(640, 2000), {640, 700, 0, 650, {}, 0, -1, false, false}},
        {QSize(0, 0), {0, 0, 0, 0, {}, 0, -1, false, false}},
        {QSize(INT_MAX, INT_MAX),
         {1024, 700, (INT_MAX - 1024) / 2, (INT_MAX - 700) / 2, {}, 0, -1, false, false}},
    };
    for (const auto& c : cases) {
        // The streamed work area labels which row failed, since all rows share one test.
        EXPECT_EQ(DefaultStartupOptions(c.workArea), c.expected)
            << c.workArea.width() << "x" << c.workArea.height();
    }
}

TEST(ParseCommandLine, WorksWithoutATraceReceiver) {
    StartupOptions options = DefaultStartupOptions(kFullHd);
    // Passing {} gives an empty receiver. The invalid "bogus" is then not reported, and the valid
    // token after it must still apply.
    ParseCommandLine("bogus w=5", options, {});
    EXPECT_EQ(options.width, 5);
}

} // namespace
