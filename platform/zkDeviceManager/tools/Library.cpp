/*
 * Wraps the library's C calls for zkdmctl. check turns every result other than ZK_OK into a
 * Failure that carries a message and the code. The wrappers cover finding and opening devices,
 * resolving slash-separated paths, reading values as text or numbers with a retry for a larger
 * buffer, and setPresent, which calls the unplug or replug method found below the root list.
 * printComponent walks a list recursively to print the tree, one aligned row per component, and
 * uses the text helpers to show values, flags and limits.
 */
#include "Library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace zkdmctl {

void check(zkResult r, const std::string& what) {
    if (r != ZK_OK) {
        throw Failure{what, r};
    }
}

namespace {

// Handed to getStringParameter as its allocation callback; it returns a malloc'd copy that
// stringParameter frees, or null when malloc fails.
char* copyText(const char* text, size_t size) {
    auto* out = static_cast<char*>(std::malloc(size));
    if (out != nullptr) {
        std::memcpy(out, text, size);
    }
    return out;
}

std::string stringParameter(zkHandle h, int32_t kind, const std::string& what) {
    char* text = nullptr;
    zkResult r = getStringParameter(h, kind, &text, copyText, 0, 0);
    // The text is copied and freed before check runs, so the buffer is released even when the call
    // failed and check throws.
    std::string out = text != nullptr ? text : "";
    std::free(text);
    check(r, what);
    return out;
}

// Shared by the library getters that return one int32_t through a pointer.
int32_t word(zkResult (*get)(zkHandle, int32_t*), zkHandle h, const std::string& what) {
    int32_t value = 0;
    check(get(h, &value), what);
    return value;
}

// Turns line breaks and tabs into spaces so a tree row stays on one line; a 100-character value
// shows its first 60 characters followed by "... (100 characters)".
std::string shortened(std::string text) {
    constexpr size_t kShown = 60;
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    if (text.size() > kShown) {
        text = text.substr(0, kShown) + "... (" + std::to_string(text.size()) + " characters)";
    }
    return text;
}

// Matches the whole type value, so any type not listed here, lists included, shows as "list".
const char* typeName(int32_t type) {
    switch (type) {
    case ZK_CT_PROP_INT:
        return "int";
    case ZK_CT_PROP_INT64:
        return "int64";
    case ZK_CT_PROP_FLOAT:
        return "double";
    case ZK_CT_PROP_STRING:
        return "string";
    case ZK_CT_PROP_PTR:
        return "pointer";
    case ZK_CT_METHOD:
        return "method";
    default:
        return "list";
    }
}

// A five-character column, e.g. "rw-v-" for a writable property shown as a list, or "r----" for a
// plain read-only one.
std::string flagText(int32_t flags) {
    std::string out;
    out += (flags & ZK_CF_WRITE) != 0 ? "rw" : "r-";
    out += (flags & ZK_CF_HIDDEN) != 0 ? "h" : "-";
    out += (flags & ZK_CF_SHOULD_BE_DISPLAYED_AS_LIST) != 0 ? "v" : "-";
    out += (flags & ZK_CF_FIXED_SIZE) != 0 ? "f" : "-";
    return out;
}

// Lists only the limits the property defines, e.g. "  [min 0, max 100]"; with none defined it
// returns an empty string.
std::string limitsText(zkHandle h, const std::string& shown) {
    const std::pair<int32_t, const char*> constants[] = {
        {ZK_VAL_MIN, "min"}, {ZK_VAL_MAX, "max"}, {ZK_VAL_STEP, "step"}};
    std::string out;
    for (const auto& [which, name] : constants) {
        int32_t defined = 0;
        check(isConstantDefined(h, which, &defined),
              std::string("reading the ") + name + " of " + shown + " failed");
        if (defined != 0) {
            out += std::string(out.empty() ? "  [" : ", ") + name + " " +
                   readText(h, which, std::string("the ") + name + " of " + shown);
        }
    }
    return out.empty() ? out : out + "]";
}

} // namespace

Device deviceBySerial(const std::string& serial) {
    zkHandle entry = ZK_INVALID_HANDLE;
    // The device is looked up by its exact serial, at index 0.
    check(findDevice(&entry, ZK_DEVICE_BY_SERIAL, serial.c_str(), 0, '\0'),
          "no device with serial " + serial);
    return {serial, entry};
}

zkHandle openedDriver(const Device& device) {
    zkHandle driver = ZK_INVALID_HANDLE;
    check(openDevice(device.entry, &driver), "opening " + device.serial + " failed");
    return driver;
}

namespace {

// The component at `path` below the list `base`: sub-list names separated by '/', then the
// component's name. A failure names the component as `shownPath`.
zkHandle componentBelow(zkHandle base, const std::string& path, const std::string& shownPath) {
    // Splits at the last '/'. Everything before it is bound as a list path and replaces base, then
    // the name is searched one level below; "Base/Camera/Width" resolves list "Base/Camera", then
    // "Width".
    std::string rest = path;
    size_t slash = rest.rfind('/');
    if (slash != std::string::npos) {
        const std::string lists = rest.substr(0, slash);
        check(findComponent(base, lists.c_str(), &base, ZK_SEARCH_BIND_LIST, 0),
              "no list " + lists + " for " + shownPath);
        rest = rest.substr(slash + 1);
    }
    zkHandle found = ZK_INVALID_HANDLE;
    check(findComponent(base, rest.c_str(), &found, ZK_SEARCH_BELOW, 1),
          "looking for " + shownPath + " failed");
    // findComponent can succeed yet leave the handle invalid when nothing matches, so not-found is
    // raised here as its own Failure.
    if (found == ZK_INVALID_HANDLE) {
        throw Failure{"no component " + shownPath, PH_COMPONENT_NOT_FOUND};
    }
    return found;
}

} // namespace

zkHandle componentAt(const Device& device, const std::string& path) {
    constexpr std::string_view kDevicePrefix = "Device/";
    // The prefix is stripped for the search below the device's entry, while messages still show
    // the full path.
    if (path.starts_with(kDevicePrefix)) {
        return componentBelow(device.entry, path.substr(kDevicePrefix.size()), path);
    }
    return componentBelow(openedDriver(device), path, path);
}

zkHandle memberOf(zkHandle list, const std::string& path) {
    return componentBelow(list, path, path);
}

zkHandle driverList(zkHandle driver, int32_t type, const std::string& name) {
    zkHandle list = ZK_INVALID_HANDLE;
    check(findDriverList(driver, "", type, 0, &list), "finding the " + name + " list failed");
    return list;
}

std::string readText(zkHandle property, int32_t index, const std::string& shown) {
    // Starts with 256 bytes. On PH_INPUT_BUFFER_TOO_SMALL, size holds the length needed and the
    // read is repeated once at that size.
    std::vector<char> buffer(256);
    size_t size = buffer.size();
    zkResult r = readString(property, buffer.data(), &size, nullptr, index);
    if (r == PH_INPUT_BUFFER_TOO_SMALL) {
        buffer.resize(size);
        r = readString(property, buffer.data(), &size, nullptr, index);
    }
    check(r, "reading " + shown + " failed");
    return buffer.data();
}

double readReal(zkHandle property, const std::string& shown) {
    double value = 0;
    check(readDouble(property, &value, 0), "reading " + shown + " failed");
    return value;
}

int32_t readWhole(zkHandle property, const std::string& shown) {
    int32_t value = 0;
    check(readInt(property, &value, 0), "reading " + shown + " failed");
    return value;
}

std::string readAll(zkHandle property, const std::string& shown) {
    std::vector<char> buffer(256);
    size_t size = buffer.size();
    // All values from index 0 up to INT32_MAX are joined with ", ".
    zkResult r = readStringArray(property, buffer.data(), &size, nullptr, ", ", 0, INT32_MAX, 0);
    if (r == PH_INPUT_BUFFER_TOO_SMALL) {
        buffer.resize(size);
        r = readStringArray(property, buffer.data(), &size, nullptr, ", ", 0, INT32_MAX, 0);
    }
    check(r, "reading " + shown + " failed");
    return buffer.data();
}

int32_t valueCount(zkHandle property, const std::string& shown) {
    return word(getValueCount, property, "counting the values of " + shown + " failed");
}

int32_t typeOf(zkHandle component, const std::string& shown) {
    return word(getType, component, "reading the type of " + shown + " failed");
}

std::string valueText(zkHandle property, const std::string& shown) {
    // A property with several values is shown in brackets, e.g. "[1, 2, 3]".
    if (valueCount(property, shown) == 1) {
        return shortened(readText(property, 0, shown));
    }
    return shortened("[" + readAll(property, shown) + "]");
}

// Indents two spaces per depth level and ends a list's name with '/'. Children are visited through
// getFirstChild and getNextSibling until checkHandle reports a handle that does not exist.
void printComponent(zkHandle component, int depth) {
    std::string name =
        stringParameter(component, ZK_SP_NAME,
                        "reading the name of component " + std::to_string(component) + " failed");
    const int32_t type = typeOf(component, name);
    const int32_t flags = word(getFlags, component, "reading the flags of " + name + " failed");
    std::string detail;
    if ((type & ZK_CT_LIST) != 0) {
        detail = stringParameter(component, ZK_SP_LIST_CONTENT,
                                 "reading the content of " + name + " failed");
    } else if ((type & ZK_CT_METHOD) != 0) {
        detail = "signature " + stringParameter(component, ZK_SP_METHOD_SIGNATURE,
                                                "reading the signature of " + name + " failed");
    } else {
        detail = valueText(component, name) + limitsText(component, name);
    }
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::printf("%-44s %-7s %-5s %s\n",
                (indent + name + ((type & ZK_CT_LIST) != 0 ? "/" : "")).c_str(), typeName(type),
                flagText(flags).c_str(), detail.c_str());
    // Only lists have children to print.
    if ((type & ZK_CT_LIST) == 0) {
        return;
    }
    zkHandle child = ZK_INVALID_HANDLE;
    const std::string what = "reading the entries of " + name + " failed";
    check(getFirstChild(component, &child), what);
    while (checkHandle(child, ZK_CHECK_EXISTENCE) == ZK_OK) {
        printComponent(child, depth + 1);
        check(getNextSibling(child, &child), what);
    }
}

void setPresent(const std::string& serial, bool present) {
    // The method is searched up to two levels below the root list and called with the serial as
    // its only argument; only the call's status is checked, not its result.
    const char* name = present ? "ReplugDevice@is" : "UnplugDevice@is";
    zkHandle method = ZK_INVALID_HANDLE;
    check(findComponent(ZK_ROOT_LIST, name, &method, ZK_SEARCH_BELOW, 2),
          std::string("looking for ") + name + " failed");
    if (method == ZK_INVALID_HANDLE) {
        throw Failure{std::string("no method ") + name, PH_COMPONENT_NOT_FOUND};
    }
    int32_t result = 0;
    check(callMethod(method, serial.c_str(), "\n", &result),
          (present ? "plugging in " : "unplugging ") + serial + " failed");
}

} // namespace zkdmctl
