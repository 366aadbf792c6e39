// Fuzz target: writeString on the properties of a fixture device (corpus/descriptions/
// values-fixture.xml): 32- and 64-bit integers, doubles and texts, with and without limits,
// steps and dictionaries. Input: one byte that picks the property, one that picks the value
// index (-4..4), then the text (up to a NUL, as the interface reads it).
//
// A refused write answers one of the codes of a refused value and changes nothing. An
// accepted write stores what the text says: a text as it is; numbers as written, each one a
// number of the property's type in decimal (or 0x hexadecimal for integers) inside the limits
// and, for integers, on the step grid, or a dictionary value; and every value it stored reads back
// as a text that writes the same value again. Restoring the defaults then brings every property
// back to its first state.
#include "FuzzSupport.h"
#include "zkDeviceManagerTest.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#ifndef ZKQ_VALUES_FIXTURE
#error "ZKQ_VALUES_FIXTURE names the fixture device description"
#endif

namespace {

struct Component {
    zkHandle handle;
    int32_t type;
};

struct Snapshot {
    std::vector<std::string> values;
    int32_t counter = 0;
    bool operator==(const Snapshot&) const = default;
};

// Only these four characters separate values; any other whitespace, such as a vertical tab, stays
// inside a token.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Skips each run of blanks and keeps only non-empty pieces, so leading, trailing and repeated
// blanks give no tokens: " 3  -4 " gives "3" and "-4". The views point into text, so text must
// outlive them.
std::vector<std::string_view> splitBlanks(std::string_view text) {
    std::vector<std::string_view> tokens;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && isBlank(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i])) {
            ++i;
        }
        if (i > start) {
            tokens.push_back(text.substr(start, i - start));
        }
    }
    return tokens;
}

// An integer as the description format writes it: a sign, then decimal digits or 0x and
// hexadecimal digits, within 64 bits.
bool readInteger(std::string_view token, int64_t& out) {
    const std::string text(token);
    // digits is where the digits begin: 1 after a sign, 0 otherwise. Tokens come from splitBlanks
    // and are never empty, so text[0] exists.
    std::size_t digits = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    int base = 10;
    // The prefix counts only when at least one character follows it, so "0x" alone stays decimal
    // and then fails the digit check on 'x'.
    if (text.size() > digits + 2 && text[digits] == '0' &&
        (text[digits + 1] == 'x' || text[digits + 1] == 'X')) {
        base = 16;
        digits += 2;
    }
    // Every character after the sign and prefix must be a digit of the base, so strtoll's leniency
    // toward trailing text cannot let a token through. For example, "-0x1F" passes with base 16
    // and reads as -31, and "12a" fails.
    if (digits == text.size() ||
        !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(), [&](char c) {
            return base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                              : std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return false;
    }
    // errno is cleared first because strtoll sets ERANGE only on overflow. A token beyond 64 bits,
    // such as 9223372036854775808, is therefore refused.
    errno = 0;
    out = std::strtoll(text.c_str(), nullptr, base);
    return errno == 0;
}

// A double in decimal notation: one sign at most, then digits with an optional fraction and
// exponent.
bool readDouble(std::string_view token, double& out) {
    const std::string text(token);
    const std::size_t first = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (first == text.size() ||
        !(std::isdigit(static_cast<unsigned char>(text[first])) != 0 || text[first] == '.')) {
        return false;
    }
    // strtod would read a hexadecimal float such as "0x1p3" as 8, so any x is refused. "inf" and
    // "nan" already fail the first-character test.
    if (text.find_first_of("xX") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    // strtod must consume the whole token, so trailing text refuses it: for "1.5e", strtod stops
    // after "1.5".
    out = std::strtod(text.c_str() + (text[0] == '+' ? 1 : 0), &end);
    return end == text.c_str() + text.size();
}

// Whether `value` lies on the grid base + k * step (step > 0), in arithmetic that cannot
// overflow.
bool onGrid(int64_t value, int64_t base, int64_t step) {
    // The subtraction is done on the unsigned bit patterns, which wraps modulo 2^64 and gives the
    // exact distance between any two int64 values. For example, value INT64_MAX and base INT64_MIN
    // give 2^64-1 with no signed overflow. Divisibility by step then decides.
    const auto a = static_cast<uint64_t>(value);
    const auto b = static_cast<uint64_t>(base);
    return (value >= base ? a - b : b - a) % static_cast<uint64_t>(step) == 0;
}

// Built once per process by the fuzz entry point. The constructor loads the fixture, collects the
// properties of the "Base" setting list and records their first snapshot, and each run() checks
// one input against that state.
class FixtureDevice {
public:
    FixtureDevice() {
        zkfuzz::isolateFromEnvironment(false);
        std::ifstream in(ZKQ_VALUES_FIXTURE, std::ios::binary);
        const std::string description{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
        zkHandle devices = ZK_INVALID_HANDLE;
        zkHandle device = ZK_INVALID_HANDLE;
        // The checks short-circuit, so each step runs only after the earlier ones succeed. A
        // missing or unreadable file gives an empty description and fails before DMR_Init is
        // called.
        if (description.empty() || DMR_Init(&devices) != ZK_OK ||
            zkTestAddDevice(description.c_str(), &device) != ZK_OK ||
            openDevice(device, &driver_) != ZK_OK ||
            findDriverList(driver_, "Base", ZK_DLT_SETTING, 0, &base_) != ZK_OK) {
            zkfuzz::fail("the fixture device " ZKQ_VALUES_FIXTURE " does not open");
        }
        // Only components with the property bit are kept, and their order here decides which
        // property an input's first byte selects.
        zkfuzz::forEachComponent(base_, [this](zkHandle h, int32_t type) {
            if ((type & ZK_CT_PROPERTY) != 0) {
                properties_.push_back({h, type});
            }
        });
        if (properties_.empty()) {
            zkfuzz::fail("the fixture device has no properties");
        }
        // A refused write is later compared against this snapshot of every property, not only the
        // one written.
        initial_ = snapshotAll();
    }

    void run(const uint8_t* data, size_t size) {
        if (size < 2) {
            return;
        }
        // The modulo maps every byte to some property: with 3 properties, byte 5 picks the third.
        const Component property = properties_[data[0] % properties_.size()];
        // The byte is read as signed, and C++ remainder keeps the sign: 0x80 is -128 and gives -3,
        // 0x7F is 127 and gives 2, 0xFF gives -1.
        const int32_t index = static_cast<int8_t>(data[1]) % 5;
        // input keeps embedded zeros and is what writeString receives. text, cut at the first
        // zero, is what the checks compare with.
        const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
        // The interface reads the text up to its terminating zero.
        const std::string text = input.substr(0, input.find('\0'));

        // Only the written property is read before the write; its count and counter are what the
        // accepted path compares.
        const Snapshot before = take(property.handle);
        const zkResult r = writeString(property.handle, input.c_str(), index);
        if (r != ZK_OK) {
            if (r != PH_INVALID_VALUE && r != PH_VALUE_TOO_LARGE && r != PH_VALUE_TOO_SMALL &&
                r != PH_VALUE_INDEX_OUT_OF_BOUNDS && r != PH_NO_MODIFY_SIZE_RIGHTS &&
                r != PH_NO_WRITE_RIGHTS) {
                zkfuzz::fail("writeString answered a code that is not one of a refused value");
            }
            // initial_ always matches the state after the last restore, so a refused write must
            // leave every value and every counter of every property as it was.
            if (snapshotAll() != initial_) {
                zkfuzz::fail("a refused write changed a value or a change counter");
            }
            return;
        }
        if (index < 0) {
            zkfuzz::fail("writeString accepted a negative value index");
        }
        const Snapshot after = take(property.handle);
        if (after.counter == before.counter) {
            zkfuzz::fail("an accepted write left the change counter where it was");
        }
        const std::size_t first = static_cast<std::size_t>(index);
        // A text property stores the whole text as one value at the index. A numeric property
        // stores one value per blank-separated token.
        const std::size_t written = property.type == ZK_CT_PROP_STRING
                                        ? checkText(after, first, text)
                                        : checkNumbers(property, after, first, text);
        // Writing past the end grows the list to end at the last written index; writing inside
        // keeps the old size. For example, 3 values, index 2 and two tokens give 4.
        if (after.values.size() != std::max(before.values.size(), first + written)) {
            zkfuzz::fail("the number of values is not the old one or the last one written");
        }
        // Each stored text is written back at its own index; it must be accepted and must read
        // back unchanged.
        for (std::size_t i = first; i < first + written; ++i) {
            const auto k = static_cast<int32_t>(i);
            if (writeString(property.handle, after.values[i].c_str(), k) != ZK_OK ||
                zkfuzz::valueText(property.handle, k) != after.values[i]) {
                zkfuzz::fail("a value read back does not write the same value again");
            }
        }
        // Restoring the whole setting list also undoes the round-trip writes. Only values are
        // compared, since counters move with each write and restore.
        if (restoreDefault(base_) != ZK_OK) {
            zkfuzz::fail("restoreDefault failed on the setting list");
        }
        if (valuesOf(snapshotAll()) != valuesOf(initial_)) {
            zkfuzz::fail("restoreDefault did not bring back the first values");
        }
        // Retaken so the counters match the current state for the next refused-write comparison.
        initial_ = snapshotAll();
    }

private:
    // Reads the value count and change counter, then each value as text by index; a failed read
    // aborts the run.
    static Snapshot take(zkHandle h) {
        Snapshot s;
        int32_t count = 0;
        if (getValueCount(h, &count) != ZK_OK || getChangedCounter(h, &s.counter) != ZK_OK) {
            zkfuzz::fail("a property of the fixture is not readable");
        }
        for (int32_t i = 0; i < count; ++i) {
            s.values.push_back(zkfuzz::valueText(h, i));
        }
        return s;
    }

    std::vector<Snapshot> snapshotAll() const {
        std::vector<Snapshot> all;
        for (const Component& p : properties_) {
            all.push_back(take(p.handle));
        }
        return all;
    }

    static std::vector<std::vector<std::string>> valuesOf(const std::vector<Snapshot>& all) {
        std::vector<std::vector<std::string>> values;
        for (const Snapshot& s : all) {
            values.push_back(s.values);
        }
        return values;
    }

    // Blanks inside the text do not split it, so a text write always counts as exactly one value
    // at first.
    static std::size_t checkText(const Snapshot& after, std::size_t first,
                                 const std::string& text) {
        if (after.values.size() <= first || after.values[first] != text) {
            zkfuzz::fail("an accepted text does not read back as written");
        }
        return 1;
    }

    // Checks the stored numbers against the text; answers how many values it wrote.
    static std::size_t checkNumbers(const Component& property, const Snapshot& after,
                                    std::size_t first, const std::string& text) {
        const std::vector<std::string> choices = dictionaryTexts(property);
        if (!choices.empty()) {
            // A text that exactly names a dictionary entry counts as one value; otherwise each
            // token counts as one, so "a b" with entries a and b counts 2. Only indexes that exist
            // are checked.
            const bool whole = std::find(choices.begin(), choices.end(), text) != choices.end();
            const std::size_t written = whole ? 1 : splitBlanks(text).size();
            for (std::size_t i = first; i < first + written && i < after.values.size(); ++i) {
                if (std::find(choices.begin(), choices.end(), after.values[i]) == choices.end()) {
                    zkfuzz::fail("a property with a dictionary took a value outside it");
                }
            }
            return written;
        }
        const std::vector<std::string_view> tokens = splitBlanks(text);
        // Without a dictionary, the text must hold at least one token, and every token must have a
        // stored value.
        if (tokens.empty() || first + tokens.size() > after.values.size()) {
            zkfuzz::fail("an accepted write stored fewer values than its text holds");
        }
        const bool isDouble = property.type == ZK_CT_PROP_FLOAT;
        // Each limit is read as text and is empty when undefined, so an absent limit is never
        // compared.
        const std::string min = constant(property.handle, ZK_VAL_MIN);
        const std::string max = constant(property.handle, ZK_VAL_MAX);
        const std::string step = constant(property.handle, ZK_VAL_STEP);
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            const std::string& stored = after.values[first + t];
            if (isDouble) {
                double written = 0;
                if (!readDouble(tokens[t], written)) {
                    zkfuzz::fail("a text that is not a decimal number was accepted as a double");
                }
                // Exact equality is required, so the stored text must parse back to the same
                // double that strtod gives for the token.
                const double value = std::strtod(stored.c_str(), nullptr);
                if (value != written ||
                    (!min.empty() && value < std::strtod(min.c_str(), nullptr)) ||
                    (!max.empty() && value > std::strtod(max.c_str(), nullptr))) {
                    zkfuzz::fail("a double was stored as another value or outside its limits");
                }
            } else {
                int64_t written = 0;
                if (!readInteger(tokens[t], written)) {
                    zkfuzz::fail("a text that is not an integer was accepted as one");
                }
                const long long value = std::strtoll(stored.c_str(), nullptr, 10);
                if (value != written ||
                    (!min.empty() && value < std::strtoll(min.c_str(), nullptr, 10)) ||
                    (!max.empty() && value > std::strtoll(max.c_str(), nullptr, 10)) ||
                    (property.type == ZK_CT_PROP_INT && (value < INT32_MIN || value > INT32_MAX))) {
                    zkfuzz::fail("an integer was stored as another value or outside its limits");
                }
                // The grid starts at the minimum, or at 0 without one; no step, or a step of 0 or
                // less, skips the check. With min 1 and step 3, 7 (1 + 2*3) passes and 8 fails.
                if (!step.empty() && std::strtoll(step.c_str(), nullptr, 10) > 0 &&
                    !onGrid(value, min.empty() ? 0 : std::strtoll(min.c_str(), nullptr, 10),
                            std::strtoll(step.c_str(), nullptr, 10))) {
                    zkfuzz::fail("an integer off its step grid was accepted");
                }
            }
        }
        return tokens.size();
    }

    // The text of a limit; empty when the property has none.
    static std::string constant(zkHandle h, int32_t which) {
        int32_t defined = 0;
        if (isConstantDefined(h, which, &defined) != ZK_OK || defined == 0) {
            return {};
        }
        return zkfuzz::valueText(h, which);
    }

    // Calls the dictionary getter of the property's type with 256-byte text buffers; only the
    // texts are returned. Any other type leaves r at PH_INVALID_VALUE_TYPE, which aborts.
    static std::vector<std::string> dictionaryTexts(const Component& property) {
        int32_t size = 0;
        if (getDictionarySize(property.handle, &size) != ZK_OK || size <= 0) {
            return {};
        }
        constexpr std::size_t kTextSize = 256;
        std::vector<std::vector<char>> storage(static_cast<std::size_t>(size),
                                               std::vector<char>(kTextSize));
        std::vector<char*> texts;
        for (std::vector<char>& s : storage) {
            texts.push_back(s.data());
        }
        std::vector<int64_t> values(static_cast<std::size_t>(size));
        zkResult r = PH_INVALID_VALUE_TYPE;
        switch (property.type) {
        case ZK_CT_PROP_INT: {
            std::vector<int32_t> ints(values.size());
            r = getIntDictionary(property.handle, texts.data(), kTextSize, ints.data(), size);
            break;
        }
        case ZK_CT_PROP_INT64:
            r = getInt64Dictionary(property.handle, texts.data(), kTextSize, values.data(), size);
            break;
        case ZK_CT_PROP_FLOAT: {
            std::vector<double> doubles(values.size());
            r = getDoubleDictionary(property.handle, texts.data(), kTextSize, doubles.data(), size);
            break;
        }
        default:
            break;
        }
        if (r != ZK_OK) {
            zkfuzz::fail("the dictionary of a fixture property is not readable");
        }
        // Each pointer becomes a std::string read up to its terminating zero, copied before
        // storage is destroyed.
        return {texts.begin(), texts.end()};
    }

    zkHandle driver_ = ZK_INVALID_HANDLE;
    zkHandle base_ = ZK_INVALID_HANDLE;
    std::vector<Component> properties_;
    std::vector<Snapshot> initial_;
};

} // namespace

// The static device is built on the first input and kept across inputs, so the only state carried
// between runs is what restoreDefault leaves. The function always returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FixtureDevice device;
    device.run(data, size);
    return 0;
}
