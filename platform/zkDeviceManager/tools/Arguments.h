// zkdmctl's reading of its arguments: numbers that must be what they claim, and command lines
// of shell and run split into words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zkdmctl {

// A command given the wrong arguments; `message` names the bad one, e.g. "count must be a
// positive whole number, got 'abc'".
struct UsageError {
    std::string message;
};

// `text` with control characters shown as \xNN, so that a hostile argument echoed in a
// message cannot drive the terminal.
std::string printable(const std::string& text);
// printable(text) in single quotes.
std::string quoted(const std::string& text);

// A whole number from 1 to INT32_MAX in plain decimal digits, e.g. a frame count. `name`
// names it in the UsageError thrown for anything else.
int32_t positiveCount(const std::string& text, const std::string& name);

// A finite number of seconds, e.g. "1.5" or "2e1": above 0, or from 0 when `zeroAllowed`.
// `name` names it in the UsageError thrown for anything else.
double seconds(const std::string& text, const std::string& name, bool zeroAllowed);

// The words of one line of shell or run: separated by spaces and tabs; '...' and "..." keep
// spaces inside a word (no escapes within them), and "" is an empty word. An unterminated
// quote or a NUL byte throws a UsageError.
std::vector<std::string> splitWords(const std::string& line);

} // namespace zkdmctl
