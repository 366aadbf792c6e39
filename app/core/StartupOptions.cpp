/*
 * Builds the start-up options in two steps: defaults from a work-area size, then space-separated
 * key=value tokens that override them. Two constant tables map each integer key and each switch
 * key, with its long name and optional short name, to a member pointer into StartupOptions.
 * ApplyToken looks a key up in those tables and writes through the pointer it finds; device is the
 * only string key and is checked by hand. Numbers go through a strtol-like parser that saturates
 * instead of overflowing.
 */
#include "core/StartupOptions.h"

#include <QStringView>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Upper bounds of the default window; a smaller work area shrinks each of them.
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 700;

// The characters isspace() accepts in the C locale.
bool IsCSpace(QChar c) {
    switch (c.unicode()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return true;
    default:
        return false;
    }
}

// strtol(text, nullptr, 10), saturated to the range of int.
int ParseInteger(QStringView text) {
    // Leading C white space is skipped, as strtol skips it.
    qsizetype i = 0;
    while (i < text.size() && IsCSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulated with the sign applied, so that INT_MIN itself is reached exactly; once past
    // either end the value stays there.
    std::int64_t value = 0;
    // Digits end at the first other character: "-12x" gives -1 and then -12, and the 'x' stops the
    // loop. With "99999999999" the value is clamped to INT_MAX at the tenth digit and stays there.
    // The value is always within int range before the multiply, so the int64 never overflows.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        value = value * 10 + (negative ? -digit : digit);
        value = std::clamp<std::int64_t>(value, INT_MIN, INT_MAX);
    }
    return static_cast<int>(value);
}

// Binds a key's long name and optional short name to the int member the key sets.
struct IntegerKey {
    const char16_t* name;
    const char16_t* shortName;
    int StartupOptions::*field;
};

struct SwitchKey {
    const char16_t* name;
    const char16_t* shortName;
    bool StartupOptions::*field;
};

constexpr IntegerKey kIntegerKeys[] = {
    {u"width", u"w", &StartupOptions::width},
    {u"height", u"h", &StartupOptions::height},
    {u"xpos", u"x", &StartupOptions::xpos},
    {u"ypos", u"y", &StartupOptions::ypos},
    {u"delay", nullptr, &StartupOptions::delay},
    {u"splitterpos", nullptr, &StartupOptions::splitterPos},
};

constexpr SwitchKey kSwitchKeys[] = {
    {u"debuginfo", u"di", &StartupOptions::debugInfo},
    {u"fulltree", u"ft", &StartupOptions::fullTree},
};

// The short name is compared only when the table gives one; delay and splitterpos have none.
template <typename Key> bool Matches(const Key& key, QStringView text) {
    return text == QStringView(key.name) ||
           (key.shortName != nullptr && text == QStringView(key.shortName));
}

// Applies one key=value token; false when the token is not one the program knows.
bool ApplyToken(QStringView token, StartupOptions& options) {
    const qsizetype equals = token.indexOf(u'=');
    // A leading "=" leaves an empty key, which matches no table entry and is not device either, so
    // that token is also rejected.
    if (equals < 0 || equals == token.size() - 1) {
        return false;
    }
    const QStringView key = token.first(equals);
    const QStringView value = token.sliced(equals + 1);
    for (const IntegerKey& entry : kIntegerKeys) {
        if (Matches(entry, key)) {
            options.*entry.field = ParseInteger(value);
            return true;
        }
    }
    for (const SwitchKey& entry : kSwitchKeys) {
        if (Matches(entry, key)) {
            // A switch is on for any nonzero number, so di=2 turns it on, while di=abc parses as 0
            // and turns it off.
            options.*entry.field = ParseInteger(value) != 0;
            return true;
        }
    }
    if (key == u"device") {
        options.device = value.toString();
        return true;
    }
    return false;
}

} // namespace

StartupOptions DefaultStartupOptions(const QSize& workArea) {
    StartupOptions options;
    options.width = std::min(kDefaultWidth, workArea.width());
    options.height = std::min(kDefaultHeight, workArea.height());
    // Never negative and never overflowing: the default size is at most the work area's.
    options.xpos = (workArea.width() - options.width) / 2;
    options.ypos = (workArea.height() - options.height) / 2;
    return options;
}

void ParseCommandLine(const QString& commandLine, StartupOptions& options,
                      const TraceFunction& trace) {
    // Only the space character separates tokens, and a run of spaces yields no empty token.
    for (const QStringView token : QStringView(commandLine).tokenize(u' ', Qt::SkipEmptyParts)) {
        // A rejected token is reported only when a trace callback is set; either way, parsing goes
        // on with the next token.
        if (!ApplyToken(token, options) && trace) {
            trace(
                QStringLiteral("CQuorinDlg::OnInitDialog: Invalid command line parameter: '%1'.\n")
                    .arg(token));
        }
    }
}
