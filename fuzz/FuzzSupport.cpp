/*
 * Implements the fuzz helpers' tree walk on the C interface, aborting through fail whenever the
 * library breaks a promise. visitBelow recurses through nested lists and checks each list's child
 * count against getListSize. readTree hands every component to a reader for its flags, counters
 * and string parameters, and hands properties on to readProperty. readProperty reads constants, a
 * few values in several forms, a size-only array read and up to 64 dictionary entries. Text reads
 * go through readText, which grows its buffer once to the size the library reports.
 */
#include "FuzzSupport.h"

#include <array>
#include <cstring>
#include <vector>

namespace zkfuzz {
namespace {

// visitBelow gives the starting list depth 0 and fails once a nested list would be walked at depth
// 81.
constexpr int kMaxDepth = 80;
// readProperty reads indexes 0 to 3 and the last index, so a property of 65536 values costs five
// reads.
constexpr int32_t kValuesRead = 4;
constexpr int32_t kDictionaryRead = 64;

// The allocator passed to getStringParameter: it copies `size` bytes into malloc'd memory, which
// stringParameter frees, and returns null if malloc fails.
char* copyText(const char* text, size_t size) {
    auto* out = static_cast<char*>(std::malloc(size));
    if (out != nullptr) {
        std::memcpy(out, text, size);
    }
    return out;
}

std::string stringParameter(zkHandle h, int32_t kind) {
    char* text = nullptr;
    // Any refusal yields an empty string; only ZK_OK without a text counts as a fault.
    if (getStringParameter(h, kind, &text, copyText, 0, 0) != ZK_OK) {
        return {};
    }
    if (text == nullptr) {
        fail("getStringParameter answered ZK_OK without a text");
    }
    std::string out(text);
    std::free(text);
    return out;
}

// readString with a buffer that grows to the size the library asks for; checks that an
// answer of ZK_OK holds a terminated text.
zkResult readText(zkHandle h, int32_t index, const char* format, std::string& out) {
    // Only one retry: a 40-byte text reports size 41, and the second call uses exactly 41 bytes; a
    // second refusal is returned as is.
    std::vector<char> buffer(16);
    size_t size = buffer.size();
    zkResult r = readString(h, buffer.data(), &size, format, index);
    if (r == PH_INPUT_BUFFER_TOO_SMALL) {
        if (size <= buffer.size()) {
            fail("readString asked for a buffer no larger than the one it refused");
        }
        buffer.resize(size);
        r = readString(h, buffer.data(), &size, format, index);
    }
    if (r == ZK_OK) {
        // The whole buffer is searched for a NUL, because building `out` from an unterminated
        // buffer would read past its end.
        if (std::memchr(buffer.data(), '\0', buffer.size()) == nullptr) {
            fail("readString left its text unterminated");
        }
        out = buffer.data();
    }
    return r;
}

template <typename T, typename Read> void readDictionary(zkHandle h, int32_t size, Read read) {
    // Reads at most 64 entries into 128-byte text buffers; a dictionary of 200 reads 64, one of 0
    // or less reads nothing.
    const int32_t n = size < kDictionaryRead ? size : kDictionaryRead;
    if (n <= 0) {
        return;
    }
    constexpr size_t kTextSize = 128;
    std::vector<std::array<char, kTextSize>> storage(static_cast<size_t>(n));
    std::vector<char*> texts(static_cast<size_t>(n));
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i] = storage[i].data();
    }
    std::vector<T> values(static_cast<size_t>(n));
    read(h, texts.data(), kTextSize, values.data(), n);
}

void readProperty(zkHandle h, int32_t type) {
    int32_t count = 0;
    if (getValueCount(h, &count) != ZK_OK || count < 0) {
        fail("getValueCount failed on a property");
    }
    int32_t flag = 0;
    isDefault(h, &flag);
    std::string text;
    for (int32_t which : {ZK_VAL_MAX, ZK_VAL_MIN, ZK_VAL_STEP}) {
        int32_t defined = 0;
        if (isConstantDefined(h, which, &defined) == ZK_OK && defined != 0) {
            readText(h, which, nullptr, text);
        }
    }
    // The display format is what a property grid passes back when it shows the value.
    const std::string format = stringParameter(h, ZK_SP_FORMAT);
    // Each of the first four values is read as plain text, as text in the display format, as an
    // int and as a double.
    for (int32_t i = 0; i < count && i < kValuesRead; ++i) {
        readText(h, i, nullptr, text);
        readText(h, i, format.c_str(), text);
        int32_t asInt = 0;
        readInt(h, &asInt, i);
        double asDouble = 0;
        readDouble(h, &asDouble, i);
    }
    if (count > kValuesRead) {
        readText(h, count - 1, nullptr, text);
    }
    // Index `count` lies one past the last value, so any success there is a fault; for count 4 it
    // reads index 4.
    if (readText(h, count, nullptr, text) == ZK_OK) {
        fail("readString read one value past the end");
    }
    size_t size = 0;
    // A null buffer asks only for the size of the range: for count 2 it is 0 to 1, for count 10 it
    // is 0 to 3.
    readStringArray(h, nullptr, &size, format.c_str(), ", ", 0,
                    count < kValuesRead ? count - 1 : kValuesRead - 1, 0);
    int32_t dictionary = 0;
    if (getDictionarySize(h, &dictionary) == ZK_OK) {
        // Only int, int64 and float properties have a dictionary reader here; every other type
        // skips the dictionary.
        switch (type) {
        case ZK_CT_PROP_INT:
            readDictionary<int32_t>(h, dictionary, getIntDictionary);
            break;
        case ZK_CT_PROP_INT64:
            readDictionary<int64_t>(h, dictionary, getInt64Dictionary);
            break;
        case ZK_CT_PROP_FLOAT:
            readDictionary<double>(h, dictionary, getDoubleDictionary);
            break;
        default:
            break;
        }
    }
}

void visitBelow(zkHandle list, const std::function<void(zkHandle, int32_t)>& visit, int depth) {
    if (depth > kMaxDepth) {
        fail("the tree is deeper than a description may nest lists");
    }
    uint32_t size = 0;
    // A component whose size cannot be read is left unwalked without a fault.
    if (getListSize(list, &size) != ZK_OK) {
        return;
    }
    zkHandle h = ZK_INVALID_HANDLE;
    uint32_t seen = 0;
    // The handle after the last child is well-formed but names nothing.
    for (zkResult r = getFirstChild(list, &h);
         r == ZK_OK && checkHandle(h, ZK_CHECK_EXISTENCE) == ZK_OK; r = getNextSibling(h, &h)) {
        // Counting while iterating stops a sibling chain that never ends; the check after the loop
        // catches one that ends early.
        if (++seen > size) {
            fail("a list has more children than getListSize says");
        }
        int32_t type = 0;
        if (getType(h, &type) != ZK_OK) {
            fail("a child of a list has no type");
        }
        visit(h, type);
        // Only the exact list type is descended into, after `visit` has seen the list itself.
        if (type == ZK_CT_LIST) {
            visitBelow(h, visit, depth + 1);
        }
    }
    if (seen != size) {
        fail("a list has fewer children than getListSize says");
    }
}

} // namespace

void forEachComponent(zkHandle list, const std::function<void(zkHandle, int32_t)>& visit) {
    visitBelow(list, visit, 0);
}

void readTree(zkHandle list) {
    forEachComponent(list, [](zkHandle h, int32_t type) {
        int32_t flags = 0;
        int32_t counter = 0;
        // Flags and both change counters must read for every component; only the string parameters
        // and values below may fail quietly.
        if (getFlags(h, &flags) != ZK_OK || getChangedCounter(h, &counter) != ZK_OK ||
            getAttributeChangedCounter(h, &counter) != ZK_OK) {
            fail("a component of a list is not readable");
        }
        // Walks every string-parameter kind in the range; results are discarded, since only a
        // fault matters.
        for (int32_t kind = ZK_SP_NAME; kind <= ZK_SP_METHOD_SIGNATURE; ++kind) {
            stringParameter(h, kind);
        }
        // Tests the property bit, so every property subtype reaches readProperty.
        if ((type & ZK_CT_PROPERTY) != 0) {
            readProperty(h, type);
        }
    });
}

std::string valueText(zkHandle property, int32_t index) {
    std::string text;
    // readText assigns only on ZK_OK, so a failed read leaves `text` empty.
    readText(property, index, nullptr, text);
    return text;
}

} // namespace zkfuzz
