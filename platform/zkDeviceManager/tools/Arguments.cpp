/*
 * Turns command-line text into checked values. printable and quoted escape control bytes before
 * any text is echoed. positiveCount and seconds parse with std::from_chars and require the whole
 * text to be used. splitWords breaks a line of shell or run into words. Every rejected input
 * raises a UsageError whose message quotes the offending text.
 */
#include "Arguments.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zkdmctl {

std::string printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Only bytes below 0x20 and DEL are escaped, so "\x1b[2J" comes out as the text \x1b[2J;
        // bytes 0x80 and above pass through unchanged.
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            // Eight bytes hold the four characters of \xNN plus the terminating NUL.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

std::string quoted(const std::string& text) {
    return "'" + printable(text) + "'";
}

int32_t positiveCount(const std::string& text, const std::string& name) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // digitsOnly separates a plain number that is too large, e.g. "3000000000", from other
    // out-of-range text such as "-9999999999", which gets the general message instead.
    const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == text.npos;
    if (digitsOnly && error == std::errc::result_out_of_range) {
        throw UsageError{name + " must be at most " +
                         std::to_string(std::numeric_limits<int32_t>::max()) + ", got " +
                         quoted(text)};
    }
    // stop != end rejects trailing text such as "5x"; value < 1 rejects 0 and negative numbers. A
    // leading '+' already fails in from_chars.
    if (error != std::errc() || stop != end || value < 1) {
        throw UsageError{name + " must be a positive whole number, got " + quoted(text)};
    }
    return value;
}

double seconds(const std::string& text, const std::string& name, bool zeroAllowed) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    const bool inRange = zeroAllowed ? value >= 0 : value > 0;
    // from_chars accepts "inf" and "nan", which isfinite turns away; trailing text such as "2s" is
    // rejected as well.
    if (error != std::errc() || stop != end || !std::isfinite(value) || !inRange) {
        throw UsageError{
            name +
            (zeroAllowed ? " must be 0 or a positive number" : " must be a positive number") +
            ", got " + quoted(text)};
    }
    return value;
}

// A quote opens and closes in the middle of a word and only sets inWord, so ab"c d" gives the
// single word "abc d", and "" alone gives an empty word.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = '\0';
    for (char c : line) {
        // The words end up as C strings in library calls, where a NUL would silently cut them
        // short.
        if (c == '\0') {
            throw UsageError{"the line holds a NUL byte"};
        }
        if (quote != '\0') {
            if (c == quote) {
                quote = '\0';
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote != '\0') {
        throw UsageError{std::string("unterminated ") + quote + " quote"};
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace zkdmctl
