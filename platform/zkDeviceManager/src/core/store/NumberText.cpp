/*
 * Converts numbers to and from text. Doubles are written in the shortest form that std::to_chars
 * gives. Integers are read with an optional sign and an optional 0x prefix. Doubles are read with
 * an optional sign and kept only when finite. Each parser fails unless it uses up the whole text.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zkdm {

// The shortest text of any double is far shorter than 64 characters, so the buffer always holds
// it.
std::string formatDouble(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool parseInteger(std::string_view text, std::int64_t& out) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // The size must be above 2, so a bare "0x" stays decimal: from_chars stops at the 'x', and the
    // end check then refuses it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    constexpr auto maxPositive =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > maxPositive + 1) {
            return false;
        }
        // The magnitude is read unsigned and checked against the sign. For example,
        // "-0x8000000000000000" gives 2^63, one above maxPositive. That is allowed only when
        // negative and becomes INT64_MIN directly, because negating 2^63 as int64 would overflow.
        out = magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                           : -static_cast<std::int64_t>(magnitude);
    } else {
        if (magnitude > maxPositive) {
            return false;
        }
        out = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

bool parseDouble(std::string_view text, double& out) {
    // std::from_chars reads a '-' but not a '+': after a '+' no other sign may follow.
    const bool plus = text.starts_with('+');
    text.remove_prefix(plus ? 1 : 0);
    if (text.empty() || (plus && text.starts_with('-'))) {
        return false;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

} // namespace zkdm
