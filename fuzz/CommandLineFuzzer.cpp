// Fuzz target: the program's command line. The input, read as UTF-8, is handed to
// ParseCommandLine; its options and diagnostics must equal those of a plain reading of the
// grammar written here over bytes (split at spaces, key=value at the first "=", numbers read
// by strtol and taken to the 32-bit range). Both start from options other than the defaults,
// so that a key that is applied to the wrong option shows.
#include "core/StartupOptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const std::string& input) {
    std::fprintf(stderr, "command line fuzz check failed: %s\ninput: '%s'\n", what, input.c_str());
    std::abort();
}

// strtol in base 10 (C locale), with the result taken to the range of int. The value may
// hold a NUL, where strtol stops as at any other character.
int readInteger(const std::string& value) {
    const long read = std::strtol(value.c_str(), nullptr, 10);
    if (read < INT_MIN) {
        return INT_MIN;
    }
    if (read > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(read);
}

// Applies one token the way the grammar reads it; false for a token the grammar refuses.
bool applyToken(std::string_view token, StartupOptions& options) {
    const std::size_t equals = token.find('=');
    if (equals == std::string_view::npos || equals + 1 == token.size()) {
        return false;
    }
    const std::string_view key = token.substr(0, equals);
    const std::string value(token.substr(equals + 1));
    struct IntegerKey {
        std::string_view name;
        std::string_view shortName;
        int StartupOptions::*field;
    };
    static const IntegerKey kIntegers[] = {
        {"width", "w", &StartupOptions::width}, {"height", "h", &StartupOptions::height},
        {"xpos", "x", &StartupOptions::xpos},   {"ypos", "y", &StartupOptions::ypos},
        {"delay", "", &StartupOptions::delay},  {"splitterpos", "", &StartupOptions::splitterPos},
    };
    for (const IntegerKey& entry : kIntegers) {
        if (key == entry.name || (!entry.shortName.empty() && key == entry.shortName)) {
            options.*entry.field = readInteger(value);
            return true;
        }
    }
    if (key == "debuginfo" || key == "di") {
        options.debugInfo = readInteger(value) != 0;
        return true;
    }
    if (key == "fulltree" || key == "ft") {
        options.fullTree = readInteger(value) != 0;
        return true;
    }
    if (key == "device") {
        options.device = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
        return true;
    }
    return false;
}

StartupOptions unusualOptions() {
    StartupOptions options;
    options.width = 11;
    options.height = 12;
    options.xpos = 13;
    options.ypos = 14;
    options.device = QStringLiteral("before");
    options.delay = 15;
    options.splitterPos = 16;
    options.debugInfo = true;
    options.fullTree = false;
    return options;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString commandLine =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The bytes the reading below works on: the text as the parser sees it, with any
    // malformed UTF-8 already replaced. Spaces, signs and digits are single bytes in UTF-8
    // and no byte of a longer sequence is one of them, so both read the same tokens.
    const QByteArray utf8 = commandLine.toUtf8();
    const std::string text(utf8.constData(), static_cast<std::size_t>(utf8.size()));

    StartupOptions parsed = unusualOptions();
    QStringList traces;
    ParseCommandLine(commandLine, parsed, [&traces](const QString& trace) { traces << trace; });

    StartupOptions expected = unusualOptions();
    QStringList expectedTraces;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            const std::string_view token(text.data() + start, end - start);
            if (!applyToken(token, expected)) {
                expectedTraces << QStringLiteral(
                                      "CQuorinDlg::OnInitDialog: Invalid command line parameter: "
                                      "'%1'.\n")
                                      .arg(QString::fromUtf8(token.data(),
                                                             static_cast<qsizetype>(token.size())));
            }
        }
        start = end + 1;
    }

    if (!(parsed == expected)) {
        fail("the options differ from the grammar's", text);
    }
    if (traces != expectedTraces) {
        fail("the diagnostics differ from the grammar's", text);
    }

    // Without a trace function the parser must still read the same options.
    StartupOptions silent = unusualOptions();
    ParseCommandLine(commandLine, silent, nullptr);
    if (!(silent == expected)) {
        fail("the options differ without a trace function", text);
    }
    return 0;
}
