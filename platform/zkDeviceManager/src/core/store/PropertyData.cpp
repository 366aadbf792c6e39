/*
 * Holds a property's values, either as numbers or as texts, together with their defaults, optional
 * step, min and max constants, and a dictionary of named choices. Reads go through hasIndex and
 * number, where negative indices name the constants. write turns a text into one or more values:
 * either a whole dictionary name, or blank-separated tokens that are each checked against the
 * dictionary and the limits. It can grow the list unless the size is fixed. clampToLimits pulls
 * stored numbers back inside the limits and onto the step grid. UserFormat parses a single
 * printf-style conversion and checks it against the value kind; apply then rebuilds a real printf
 * format from it.
 */
#include "PropertyData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zkdm {
namespace {

// The most values write lets a property grow to; going beyond it reports PH_NO_MODIFY_SIZE_RIGHTS.
constexpr std::size_t kMaxValueCount = 65536;

// Maps a negative constant index to its slot: -1 to slot 0, -2 to slot 1. setConstant passes
// `which` unchecked, so it must lie in the ZK_VAL_STEP..ZK_VAL_MAX range that constant() tests.
std::size_t constantSlot(std::int32_t which) {
    return static_cast<std::size_t>(-which - 1);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Splits on any run of blanks. Leading, trailing and repeated blanks give no empty tokens, so an
// all-blank text gives no tokens at all.
std::vector<std::string_view> splitBlanks(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) {
            ++i;
        }
        std::size_t start = i;
        while (i < text.size() && !isBlank(text[i])) {
            ++i;
        }
        if (i > start) {
            tokens.push_back(text.substr(start, i - start));
        }
    }
    return tokens;
}

// First measures the output with a null buffer, then formats into a string one character longer
// for the terminating null, and trims that off. A failing or empty format gives an empty string.
template <typename... Args> std::string printfText(const std::string& printfFormat, Args... args) {
    int needed = std::snprintf(nullptr, 0, printfFormat.c_str(), args...);
    if (needed <= 0) {
        return {};
    }
    std::string out(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(out.data(), out.size(), printfFormat.c_str(), args...);
    out.resize(static_cast<std::size_t>(needed));
    return out;
}

// The remainder of value / step (step > 0) rounded towards minus infinity: in [0, step).
std::int64_t remainderBelow(std::int64_t value, std::int64_t step) {
    // C++ % truncates toward zero, so -7 % 3 is -1; adding the step turns it into 2.
    const std::int64_t r = value % step;
    return r < 0 ? r + step : r;
}

// How far `value` lies above the nearest point at or below it of the grid base + k * step
// (step > 0): in [0, step). Worked out from the remainders, since value - base may not fit
// 64 bits.
std::int64_t aboveGrid(std::int64_t value, std::int64_t base, std::int64_t step) {
    // Example: value 7, base -2, step 3 gives remainders 1 and 1, so d is 0 and 7 lies on the grid
    // -2, 1, 4, 7.
    const std::int64_t d = remainderBelow(value, step) - remainderBelow(base, step);
    return d < 0 ? d + step : d;
}

// The grid point at or below `value`; the one above when that lies below the 64-bit range.
std::int64_t downToGrid(std::int64_t value, std::int64_t base, std::int64_t step) {
    // Subtracting `above` near INT64_MIN would underflow, so the next grid point up is taken
    // instead. For example, value INT64_MIN with above 1 returns INT64_MIN + step - 1.
    const std::int64_t above = aboveGrid(value, base, step);
    return value >= std::numeric_limits<std::int64_t>::min() + above ? value - above
                                                                     : value + (step - above);
}

// The grid point at or below `value` (step > 0), as near as doubles tell; the value itself
// where the grid lies too far away from its base for doubles.
double downToGrid(double value, double base, double step) {
    // The 1e-9 lets a value that is a rounding error below a grid point count as on it. For
    // example, 0.3 / 0.1 is 2.9999999999999996, which floors to 3 rather than 2.
    const double snapped = base + std::floor((value - base) / step + 1e-9) * step;
    return std::isfinite(snapped) ? snapped : value;
}

} // namespace

std::int32_t PropertyData::typeWord() const {
    switch (kind_) {
    case ValueKind::Int32:
        return ZK_CT_PROP_INT;
    case ValueKind::Int64:
        return ZK_CT_PROP_INT64;
    case ValueKind::Double:
        return ZK_CT_PROP_FLOAT;
    case ValueKind::String:
        return ZK_CT_PROP_STRING;
    case ValueKind::Pointer:
        return ZK_CT_PROP_PTR;
    }
    return ZK_CT_PROPERTY;
}

// The values become both the current values and the defaults that isDefault and restoreDefault
// compare against. The copy has to happen before the move.
void PropertyData::setNumbers(std::vector<Number> values) {
    numbers_ = values;
    defaultNumbers_ = std::move(values);
}

void PropertyData::setTexts(std::vector<std::string> values) {
    texts_ = values;
    defaultTexts_ = std::move(values);
}

void PropertyData::setConstant(std::int32_t which, std::optional<Number> value) {
    constants_[constantSlot(which)] = value;
}

// An index outside the constant range reads as absent, so hasIndex and number report it as out of
// bounds.
std::optional<Number> PropertyData::constant(std::int32_t which) const {
    if (which < ZK_VAL_STEP || which > ZK_VAL_MAX) {
        return std::nullopt;
    }
    return constants_[constantSlot(which)];
}

// Negative indices exist only for numeric kinds whose constant is set; a non-negative index must
// be below count().
bool PropertyData::hasIndex(std::int32_t index) const {
    if (index < 0) {
        return isNumeric() && constant(index).has_value();
    }
    return static_cast<std::size_t>(index) < count();
}

// The kind is checked before the index, so a string property reports PH_INVALID_VALUE_TYPE for any
// index.
zkResult PropertyData::number(std::int32_t index, Number& out) const {
    if (!isNumeric()) {
        return PH_INVALID_VALUE_TYPE;
    }
    if (!hasIndex(index)) {
        return PH_VALUE_INDEX_OUT_OF_BOUNDS;
    }
    out = index < 0 ? *constant(index) : numbers_[static_cast<std::size_t>(index)];
    return ZK_OK;
}

// Only integer kinds are read. An Int64 value outside the 32-bit range is refused with
// PH_INVALID_VALUE_TYPE, not truncated.
zkResult PropertyData::readInt(std::int32_t index, std::int32_t& out) const {
    if (kind_ != ValueKind::Int32 && kind_ != ValueKind::Int64) {
        return PH_INVALID_VALUE_TYPE;
    }
    Number n;
    if (zkResult r = number(index, n); r != ZK_OK) {
        return r;
    }
    if (n.i < std::numeric_limits<std::int32_t>::min() ||
        n.i > std::numeric_limits<std::int32_t>::max()) {
        return PH_INVALID_VALUE_TYPE;
    }
    out = static_cast<std::int32_t>(n.i);
    return ZK_OK;
}

// Integer kinds are converted to double, so Int64 values beyond 2^53 can lose precision.
zkResult PropertyData::readDouble(std::int32_t index, double& out) const {
    if (kind_ == ValueKind::String || kind_ == ValueKind::Pointer) {
        return PH_INVALID_VALUE_TYPE;
    }
    Number n;
    if (zkResult r = number(index, n); r != ZK_OK) {
        return r;
    }
    out = kind_ == ValueKind::Double ? n.d : static_cast<double>(n.i);
    return ZK_OK;
}

std::string PropertyData::numberText(const Number& value) const {
    switch (kind_) {
    case ValueKind::Double:
        return formatDouble(value.d);
    case ValueKind::Pointer:
        return printfText("0x%llx", static_cast<unsigned long long>(value.i));
    default:
        return std::to_string(value.i);
    }
}

// For numeric values the dictionary is searched first, so a value that has a named choice reads as
// that choice's text. Constants always read as plain numbers. Text kinds accept only non-negative
// indices, because hasIndex refuses negative ones there.
zkResult PropertyData::text(std::int32_t index, std::string& out) const {
    if (!hasIndex(index)) {
        return PH_VALUE_INDEX_OUT_OF_BOUNDS;
    }
    if (!isNumeric()) {
        out = texts_[static_cast<std::size_t>(index)];
        return ZK_OK;
    }
    if (index < 0) {
        out = numberText(*constant(index));
        return ZK_OK;
    }
    const Number& value = numbers_[static_cast<std::size_t>(index)];
    for (const Choice& choice : dictionary_) {
        if (choice.value == value) {
            out = choice.text;
            return ZK_OK;
        }
    }
    out = numberText(value);
    return ZK_OK;
}

// %s formats the same text that text() gives, dictionary names included. Any other conversion
// formats the raw number: Double as double, other kinds as int64. A string property fails here
// through number().
zkResult PropertyData::formattedText(std::int32_t index, const UserFormat& format,
                                     std::string& out) const {
    if (format.conversion() == 's') {
        std::string plain;
        zkResult r = text(index, plain);
        if (r == ZK_OK) {
            out = format.applyText(plain);
        }
        return r;
    }
    Number n;
    if (zkResult r = number(index, n); r != ZK_OK) {
        return r;
    }
    out = kind_ == ValueKind::Double ? format.apply(n.d) : format.apply(n.i);
    return ZK_OK;
}

// Compares the field the kind uses: d for Double, i for every other kind.
bool PropertyData::lessThan(const Number& a, const Number& b) const {
    return kind_ == ValueKind::Double ? a.d < b.d : a.i < b.i;
}

// A token that names a choice gives that choice's value. Otherwise the token is parsed as a number
// of the property's kind, and with a dictionary present it must equal one of the choices. For
// example, with Off=0 and On=1, "On" and "1" both give 1, while "2" is refused.
zkResult PropertyData::parseOne(std::string_view token, Number& out) const {
    for (const Choice& choice : dictionary_) {
        if (choice.text == token) {
            out = choice.value;
            return ZK_OK;
        }
    }
    bool parsed =
        kind_ == ValueKind::Double ? parseDouble(token, out.d) : parseInteger(token, out.i);
    if (!parsed) {
        return PH_INVALID_VALUE;
    }
    if (!dictionary_.empty()) {
        bool known = std::any_of(dictionary_.begin(), dictionary_.end(),
                                 [&](const Choice& c) { return c.value == out; });
        if (!known) {
            return PH_INVALID_VALUE;
        }
    }
    return ZK_OK;
}

// Checks max before min, then the 32-bit range for Int32, then the step grid. The grid check is
// skipped without a step or when there is a dictionary, and the grid starts at min, or at a
// value-initialized Number without one.
zkResult PropertyData::checkLimits(const Number& value) const {
    auto max = constant(ZK_VAL_MAX);
    auto min = constant(ZK_VAL_MIN);
    if (max && lessThan(*max, value)) {
        return PH_VALUE_TOO_LARGE;
    }
    if (min && lessThan(value, *min)) {
        return PH_VALUE_TOO_SMALL;
    }
    if (kind_ == ValueKind::Int32 && (value.i < std::numeric_limits<std::int32_t>::min() ||
                                      value.i > std::numeric_limits<std::int32_t>::max())) {
        return PH_INVALID_VALUE;
    }
    auto step = constant(ZK_VAL_STEP);
    if (!step || !dictionary_.empty()) {
        return ZK_OK;
    }
    Number base = min.value_or(Number{});
    if (kind_ == ValueKind::Double) {
        if (step->d > 0) {
            double steps = (value.d - base.d) / step->d;
            // A double counts as on the grid when its step count lies within a relative 1e-9 of a
            // whole number. For example, min 0, step 0.1 and value 0.3 give 2.9999999999999996
            // steps, which is accepted.
            if (std::fabs(steps - std::round(steps)) > 1e-9 * std::max(1.0, std::fabs(steps))) {
                return PH_INVALID_VALUE;
            }
        }
    } else if (step->i > 0 && aboveGrid(value.i, base.i, step->i) != 0) {
        return PH_INVALID_VALUE;
    }
    return ZK_OK;
}

// `index` may equal count() in order to append. A text property stores the whole text as one
// value. A numeric text that equals a choice name as a whole is one value even if it contains
// blanks; otherwise each token is parsed and checked, and the first failure returns before
// anything is stored.
zkResult PropertyData::write(std::string_view text, std::int32_t index, bool fixedSize) {
    if (index < 0 || static_cast<std::size_t>(index) > count()) {
        return PH_VALUE_INDEX_OUT_OF_BOUNDS;
    }
    auto first = static_cast<std::size_t>(index);
    if (!isNumeric()) {
        if (first == texts_.size()) {
            if (fixedSize || first >= kMaxValueCount) {
                return PH_NO_MODIFY_SIZE_RIGHTS;
            }
            texts_.emplace_back();
        }
        texts_[first] = std::string(text);
        return ZK_OK;
    }
    std::vector<Number> values;
    Number whole;
    bool wholeIsChoice = std::any_of(dictionary_.begin(), dictionary_.end(), [&](const Choice& c) {
        if (c.text != text) {
            return false;
        }
        whole = c.value;
        return true;
    });
    if (wholeIsChoice) {
        values.push_back(whole);
    } else {
        for (std::string_view token : splitBlanks(text)) {
            Number value;
            if (zkResult r = parseOne(token, value); r != ZK_OK) {
                return r;
            }
            if (zkResult r = checkLimits(value); r != ZK_OK) {
                return r;
            }
            values.push_back(value);
        }
    }
    // For a numeric property, an empty or all-blank text gives no values and is refused.
    if (values.empty()) {
        return PH_INVALID_VALUE;
    }
    // The values overwrite from `index` onward and may extend the list. For example, 3 values,
    // index 2 and text "4 5 6" give end 5, so two values are added, unless the size is fixed or
    // end passes kMaxValueCount.
    std::size_t end = first + values.size();
    if (end > numbers_.size()) {
        if (fixedSize || end > kMaxValueCount) {
            return PH_NO_MODIFY_SIZE_RIGHTS;
        }
        numbers_.resize(end);
    }
    std::copy(values.begin(), values.end(), numbers_.begin() + static_cast<std::ptrdiff_t>(first));
    return ZK_OK;
}

// Only shrinks: a count at or above the current size leaves the values unchanged.
void PropertyData::truncate(std::size_t count) {
    if (isNumeric()) {
        numbers_.resize(std::min(count, numbers_.size()));
    } else {
        texts_.resize(std::min(count, texts_.size()));
    }
}

// Unlike write, store grows the list without the fixed-size and value-count checks, filling any
// gap with value-initialized numbers.
void PropertyData::store(std::size_t index, Number value) {
    if (index >= numbers_.size()) {
        numbers_.resize(index + 1);
    }
    numbers_[index] = value;
}

void PropertyData::storeText(std::size_t index, std::string value) {
    if (index >= texts_.size()) {
        texts_.resize(index + 1);
    }
    texts_[index] = std::move(value);
}

// Compares both lists, so a property's values count as default only when the numbers and the texts
// both equal their defaults.
bool PropertyData::isDefault() const {
    return numbers_ == defaultNumbers_ && texts_ == defaultTexts_;
}

// Returns whether anything changed, so a caller can tell an unchanged property apart from a
// restored one.
bool PropertyData::restoreDefault() {
    if (isDefault()) {
        return false;
    }
    numbers_ = defaultNumbers_;
    texts_ = defaultTexts_;
    return true;
}

// Acts only on numeric properties without a dictionary. Every value is pulled under max, then
// above min, then down onto the step grid based at min. Returns whether any value moved.
bool PropertyData::clampToLimits() {
    if (!isNumeric() || !dictionary_.empty()) {
        return false;
    }
    auto max = constant(ZK_VAL_MAX);
    auto min = constant(ZK_VAL_MIN);
    auto step = constant(ZK_VAL_STEP);
    bool changed = false;
    for (Number& value : numbers_) {
        Number before = value;
        // Max is applied before min, so when min exceeds max a value ends at min, before the grid
        // step.
        if (max && lessThan(*max, value)) {
            value = *max;
        }
        if (min && lessThan(value, *min)) {
            value = *min;
        }
        // A limit computed by a rule need not lie on the step grid: go down to the grid.
        Number base = min.value_or(Number{});
        if (step && kind_ == ValueKind::Double && step->d > 0) {
            value.d = downToGrid(value.d, base.d, step->d);
        } else if (step && kind_ != ValueKind::Double && step->i > 0) {
            value.i = downToGrid(value.i, base.i, step->i);
        }
        changed = changed || !(before == value);
    }
    return changed;
}

// Walks the format once. Literal text goes into the prefix until the one conversion, and into the
// suffix after it; %% is a literal percent. A second conversion, a width or precision over four
// digits, or a missing conversion letter fails. The letter must then suit the value kind and take
// only its allowed flags.
zkResult UserFormat::parse(std::string_view format, ValueKind kind, UserFormat& out) {
    out = UserFormat{};
    std::string* literal = &out.prefix_;
    std::size_t i = 0;
    // Reads at most four digits. It succeeds only when at least one digit was read and no fifth
    // digit follows, so a width of 12345 is refused.
    auto digits = [&](int& value) {
        std::size_t start = i;
        value = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9' && i - start < 4) {
            value = value * 10 + (format[i] - '0');
            ++i;
        }
        return i > start && !(i < format.size() && format[i] >= '0' && format[i] <= '9');
    };
    while (i < format.size()) {
        char c = format[i++];
        if (c != '%') {
            literal->push_back(c);
            continue;
        }
        if (i < format.size() && format[i] == '%') {
            literal->push_back('%');
            ++i;
            continue;
        }
        if (out.conversion_ != 0) {
            return PH_INVALID_INPUT_PARAMETER;
        }
        while (i < format.size() &&
               std::string_view("-+ #0").find(format[i]) != std::string_view::npos) {
            if (out.flags_.find(format[i]) == std::string::npos) {
                out.flags_.push_back(format[i]);
            }
            ++i;
        }
        // A leading 0 has already been taken as the 0 flag above, so a width here always starts
        // with 1 to 9.
        if (i < format.size() && format[i] >= '1' && format[i] <= '9' && !digits(out.width_)) {
            return PH_INVALID_INPUT_PARAMETER;
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            // A bare '.' means precision 0, as in printf; five or more digits still fail.
            if (!digits(out.precision_)) {
                out.precision_ = 0;
                if (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                    return PH_INVALID_INPUT_PARAMETER;
                }
            }
        }
        // Length modifiers carry no meaning here: the library passes its own types.
        while (i < format.size() &&
               std::string_view("hlLjzt").find(format[i]) != std::string_view::npos) {
            ++i;
        }
        if (i >= format.size()) {
            return PH_INVALID_INPUT_PARAMETER;
        }
        // The letter is taken unchecked here and validated after the loop, by the switch on the
        // conversion.
        out.conversion_ = format[i++];
        literal = &out.suffix_;
    }
    std::string_view allowedFlags;
    bool precisionAllowed = true;
    switch (out.conversion_) {
    case 'd':
    case 'i':
        allowedFlags = "-+ 0";
        break;
    case 'u':
        allowedFlags = "-0";
        break;
    case 'o':
    case 'x':
    case 'X':
        allowedFlags = "-#0";
        break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        allowedFlags = "-+ #0";
        break;
    case 's':
        allowedFlags = "-";
        break;
    case 'p':
        allowedFlags = "-";
        precisionAllowed = false;
        break;
    default:
        return PH_INVALID_INPUT_PARAMETER;
    }
    // Integer kinds take integer conversions, Double takes floating conversions, Pointer takes p,
    // x or X, and every kind takes s.
    bool fits = false;
    switch (kind) {
    case ValueKind::Int32:
    case ValueKind::Int64:
        fits = std::string_view("diuoxXs").find(out.conversion_) != std::string_view::npos;
        break;
    case ValueKind::Double:
        fits = std::string_view("fFeEgGaAs").find(out.conversion_) != std::string_view::npos;
        break;
    case ValueKind::String:
        fits = out.conversion_ == 's';
        break;
    case ValueKind::Pointer:
        fits = std::string_view("pxXs").find(out.conversion_) != std::string_view::npos;
        break;
    }
    bool flagsFit = std::all_of(out.flags_.begin(), out.flags_.end(), [&](char f) {
        return allowedFlags.find(f) != std::string_view::npos;
    });
    // A precision_ of 0 or more means a precision was given, which %p does not accept.
    if (!fits || !flagsFit || (!precisionAllowed && out.precision_ >= 0)) {
        return PH_INVALID_INPUT_PARAMETER;
    }
    return ZK_OK;
}

namespace {

// Rebuilds a printf specification from the parsed parts, leaving out a negative width or
// precision. For example, flags "-", width 8, precision 2, length "ll" and 'd' give "%-8.2lld".
std::string conversionSpec(const std::string& flags, int width, int precision,
                           std::string_view length, char conversion) {
    std::string printfFormat = "%";
    printfFormat += flags;
    if (width >= 0) {
        printfFormat += std::to_string(width);
    }
    if (precision >= 0) {
        printfFormat += '.';
        printfFormat += std::to_string(precision);
    }
    printfFormat += length;
    printfFormat += conversion;
    return printfFormat;
}

} // namespace

// %p formats the value as an address, with no length or precision. d and i pass the value as long
// long; every other conversion passes it as unsigned long long, so -1 with %x prints
// ffffffffffffffff.
std::string UserFormat::apply(std::int64_t value) const {
    if (conversion_ == 'p') {
        return wrap(printfText(conversionSpec(flags_, width_, -1, "", 'p'),
                               reinterpret_cast<void*>(static_cast<std::uintptr_t>(value))));
    }
    std::string printfFormat = conversionSpec(flags_, width_, precision_, "ll", conversion_);
    if (conversion_ == 'd' || conversion_ == 'i') {
        return wrap(printfText(printfFormat, static_cast<long long>(value)));
    }
    return wrap(printfText(printfFormat, static_cast<unsigned long long>(value)));
}

// Reached for Double kinds, whose conversions parse limits to the floating ones; formattedText
// sends s to applyText instead.
std::string UserFormat::apply(double value) const {
    return wrap(printfText(conversionSpec(flags_, width_, precision_, "", conversion_), value));
}

// Copies the text into a std::string so printf gets a null-terminated text, which a string_view
// need not provide.
std::string UserFormat::applyText(std::string_view text) const {
    std::string owned(text);
    return wrap(printfText(conversionSpec(flags_, width_, precision_, "", 's'), owned.c_str()));
}

} // namespace zkdm
