// Values, limits, dictionary and text conversion of one property component.
#pragma once

#include "NumberText.h"
#include "zkDeviceManager.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zkdm {

enum class ValueKind : std::uint8_t { Int32, Int64, Double, String, Pointer };

// One numeric value: integers and pointers use `i`, doubles use `d`.
struct Number {
    std::int64_t i = 0;
    double d = 0;
    friend bool operator==(const Number&, const Number&) = default;
};

// One (text, value) pair of a translation dictionary.
struct Choice {
    std::string text;
    Number value;
};

class UserFormat;

class PropertyData {
public:
    explicit PropertyData(ValueKind kind) : kind_(kind) {}

    ValueKind kind() const { return kind_; }
    bool isNumeric() const { return kind_ != ValueKind::String; }
    std::int32_t typeWord() const;
    std::size_t count() const { return isNumeric() ? numbers_.size() : texts_.size(); }
    // The bytes of all text values together.
    std::size_t textBytes() const {
        std::size_t bytes = 0;
        for (const std::string& text : texts_) {
            bytes += text.size();
        }
        return bytes;
    }
    std::size_t defaultCount() const {
        return isNumeric() ? defaultNumbers_.size() : defaultTexts_.size();
    }

    // Setup (descriptions and generated lists); the given values become the defaults.
    void setNumbers(std::vector<Number> values);
    void setTexts(std::vector<std::string> values);
    void setConstant(std::int32_t which, std::optional<Number> value);
    void setDictionary(std::vector<Choice> choices) { dictionary_ = std::move(choices); }
    void setDisplayFormat(std::string format) { displayFormat_ = std::move(format); }
    // The current values become the defaults.
    void commitAsDefault() {
        defaultNumbers_ = numbers_;
        defaultTexts_ = texts_;
    }

    const std::vector<Choice>& dictionary() const { return dictionary_; }
    const std::string& displayFormat() const { return displayFormat_; }
    std::optional<Number> constant(std::int32_t which) const;
    bool hasIndex(std::int32_t index) const;

    // Reads; index -1/-2/-3 reads max/min/step.
    zkResult readInt(std::int32_t index, std::int32_t& out) const;
    zkResult readDouble(std::int32_t index, double& out) const;
    zkResult number(std::int32_t index, Number& out) const;
    // The value's text: its dictionary text when it has one, else the number; constants
    // are always numbers.
    zkResult text(std::int32_t index, std::string& out) const;
    zkResult formattedText(std::int32_t index, const UserFormat& format, std::string& out) const;

    // Parses `text` (one value for strings, blank-separated values otherwise, or one
    // dictionary text) and stores it from `index` on. Nothing changes on failure.
    zkResult write(std::string_view text, std::int32_t index, bool fixedSize);
    // Keeps the first `count` values (nothing changes when there are not more).
    void truncate(std::size_t count);
    // Stores one value directly (library-owned values); no limits are checked.
    void store(std::size_t index, Number value);
    void storeText(std::size_t index, std::string value);

    bool isDefault() const;
    // Returns whether anything changed.
    bool restoreDefault();
    // Moves every value into the current limits; returns whether anything changed.
    bool clampToLimits();

private:
    zkResult parseOne(std::string_view token, Number& out) const;
    zkResult checkLimits(const Number& value) const;
    std::string numberText(const Number& value) const;
    bool lessThan(const Number& a, const Number& b) const;

    ValueKind kind_;
    std::vector<Number> numbers_;
    std::vector<std::string> texts_;
    std::vector<Number> defaultNumbers_;
    std::vector<std::string> defaultTexts_;
    std::array<std::optional<Number>, 3> constants_; // max, min, step
    std::vector<Choice> dictionary_;
    std::string displayFormat_;
};

// A caller-supplied printf-like format for one value, checked before use: literal text
// around exactly one conversion that fits the value's type. The format text itself never
// reaches printf; the conversion is rebuilt from the parsed parts.
class UserFormat {
public:
    static zkResult parse(std::string_view format, ValueKind kind, UserFormat& out);

    std::string apply(std::int64_t value) const;
    std::string apply(double value) const;
    std::string applyText(std::string_view text) const;
    char conversion() const { return conversion_; }

private:
    std::string wrap(const std::string& converted) const { return prefix_ + converted + suffix_; }

    std::string prefix_;
    std::string suffix_;
    std::string flags_;
    int width_ = -1;
    int precision_ = -1;
    char conversion_ = 0;
};

} // namespace zkdm
