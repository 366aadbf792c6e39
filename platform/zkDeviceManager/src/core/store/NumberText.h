// Numbers as the library writes and reads them: the texts of values, limits, description
// attributes and method arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zkdm {

// The shortest decimal text that reads back as the same double.
std::string formatDouble(double value);
// An optional sign, then decimal digits or 0x and hexadecimal digits, within 64 bits.
bool parseInteger(std::string_view text, std::int64_t& out);
// An optional sign, then decimal digits with an optional fraction and exponent; finite only.
bool parseDouble(std::string_view text, double& out);

} // namespace zkdm
