// zkdmctl: the device-manager library from the command line. Lists devices, prints a
// device's component tree, reads and writes properties and calls methods, using nothing
// but the C interface.
#include "zkDeviceManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: zkdmctl list [--serials]\n"
    "       zkdmctl tree <serial>\n"
    "       zkdmctl get <serial> <path>\n"
    "       zkdmctl set <serial> <path> <value>...\n"
    "       zkdmctl call <serial> <path> [<argument>...]\n"
    "       zkdmctl snap <serial> [<frames>]\n"
    "       zkdmctl live <serial> <seconds> [--unplug-at <s>] [--replug-at <s>]\n"
    "       zkdmctl save|load <serial> <file>\n"
    "       zkdmctl save-stored|load-stored <serial>\n"
    "       zkdmctl save-family|load-family <serial>\n"
    "       zkdmctl unplug|replug <serial>\n"
    "\n"
    "snap takes frames one by one and describes each; live keeps every request queued for\n"
    "the given time and prints the frame rate once a second (--unplug-at and --replug-at\n"
    "pull the device out and plug it in again on the way). save and load use a settings\n"
    "file; save-stored and load-stored the device's stored start-up setting (in\n"
    "$ZKDM_SETTINGS_DIR, else $XDG_CONFIG_HOME/zkQuorin or ~/.config/zkQuorin);\n"
    "save-family and load-family the default of the device's family.\n"
    "\n"
    "Paths run from the open device's driver list, e.g. Base/Camera/Width; a path that\n"
    "starts with Device/ runs from the device's entry in the device list, e.g. Device/Serial.\n";

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A failed library call, reported once at the top.
struct Failure {
    std::string what;
    zkResult code;
};

void check(zkResult r, const std::string& what) {
    if (r != ZK_OK) {
        throw Failure{what, r};
    }
}

char* copyText(const char* text, size_t size) {
    auto* out = static_cast<char*>(std::malloc(size));
    if (out != nullptr) {
        std::memcpy(out, text, size);
    }
    return out;
}

std::string stringParameter(zkHandle h, int32_t kind, int32_t index = 0) {
    char* text = nullptr;
    zkResult r = getStringParameter(h, kind, &text, copyText, 0, index);
    std::string out = text != nullptr ? text : "";
    std::free(text);
    check(r, "getStringParameter");
    return out;
}

std::string readText(zkHandle h, int32_t index) {
    std::vector<char> buffer(256);
    size_t size = buffer.size();
    zkResult r = readString(h, buffer.data(), &size, nullptr, index);
    if (r == PH_INPUT_BUFFER_TOO_SMALL) {
        buffer.resize(size);
        r = readString(h, buffer.data(), &size, nullptr, index);
    }
    check(r, "readString");
    return buffer.data();
}

double readReal(zkHandle h) {
    double value = 0;
    check(readDouble(h, &value, 0), "readDouble");
    return value;
}

std::string readAll(zkHandle h) {
    std::vector<char> buffer(256);
    size_t size = buffer.size();
    zkResult r = readStringArray(h, buffer.data(), &size, nullptr, ", ", 0, INT32_MAX, 0);
    if (r == PH_INPUT_BUFFER_TOO_SMALL) {
        buffer.resize(size);
        r = readStringArray(h, buffer.data(), &size, nullptr, ", ", 0, INT32_MAX, 0);
    }
    check(r, "readStringArray");
    return buffer.data();
}

int32_t word(zkResult (*get)(zkHandle, int32_t*), zkHandle h, const char* what) {
    int32_t value = 0;
    check(get(h, &value), what);
    return value;
}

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

std::string flagText(int32_t flags) {
    std::string out;
    out += (flags & ZK_CF_WRITE) != 0 ? "rw" : "r-";
    out += (flags & ZK_CF_HIDDEN) != 0 ? "h" : "-";
    out += (flags & ZK_CF_SHOULD_BE_DISPLAYED_AS_LIST) != 0 ? "v" : "-";
    out += (flags & ZK_CF_FIXED_SIZE) != 0 ? "f" : "-";
    return out;
}

std::string limitsText(zkHandle h) {
    const std::pair<int32_t, const char*> constants[] = {
        {ZK_VAL_MIN, "min"}, {ZK_VAL_MAX, "max"}, {ZK_VAL_STEP, "step"}};
    std::string out;
    for (const auto& [which, name] : constants) {
        int32_t defined = 0;
        check(isConstantDefined(h, which, &defined), "isConstantDefined");
        if (defined != 0) {
            out += std::string(out.empty() ? "  [" : ", ") + name + " " + readText(h, which);
        }
    }
    return out.empty() ? out : out + "]";
}

std::string valueText(zkHandle h) {
    int32_t count = word(getValueCount, h, "getValueCount");
    if (count == 1) {
        return shortened(readText(h, 0));
    }
    std::string values = "[";
    values += readAll(h);
    values += ']';
    return shortened(values);
}

void printComponent(zkHandle h, int depth) {
    std::string name = stringParameter(h, ZK_SP_NAME);
    int32_t type = word(getType, h, "getType");
    int32_t flags = word(getFlags, h, "getFlags");
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::string detail;
    if ((type & ZK_CT_LIST) != 0) {
        name += "/";
        detail = stringParameter(h, ZK_SP_LIST_CONTENT);
    } else if ((type & ZK_CT_METHOD) != 0) {
        detail = "signature " + stringParameter(h, ZK_SP_METHOD_SIGNATURE);
    } else {
        detail = valueText(h) + limitsText(h);
    }
    std::printf("%-44s %-7s %-5s %s\n", (indent + name).c_str(), typeName(type),
                flagText(flags).c_str(), detail.c_str());
    if ((type & ZK_CT_LIST) == 0) {
        return;
    }
    zkHandle child = ZK_INVALID_HANDLE;
    check(getFirstChild(h, &child), "getFirstChild");
    while (checkHandle(child, ZK_CHECK_EXISTENCE) == ZK_OK) {
        printComponent(child, depth + 1);
        check(getNextSibling(child, &child), "getNextSibling");
    }
}

zkHandle deviceBySerial(const std::string& serial) {
    zkHandle device = ZK_INVALID_HANDLE;
    check(findDevice(&device, ZK_DEVICE_BY_SERIAL, serial.c_str(), 0, '\0'),
          "no device with serial " + serial);
    return device;
}

zkHandle openedDriver(zkHandle device) {
    zkHandle driver = ZK_INVALID_HANDLE;
    check(openDevice(device, &driver), "openDevice");
    return driver;
}

// The component at `path` below the list `base`: sub-list names separated by '/', then the
// component's name. An error names the component as `shownPath`.
zkHandle componentBelow(zkHandle base, const std::string& path, const std::string& shownPath) {
    std::string rest = path;
    size_t slash = rest.rfind('/');
    if (slash != std::string::npos) {
        check(findComponent(base, rest.substr(0, slash).c_str(), &base, ZK_SEARCH_BIND_LIST, 0),
              "no list " + rest.substr(0, slash));
        rest = rest.substr(slash + 1);
    }
    zkHandle found = ZK_INVALID_HANDLE;
    check(findComponent(base, rest.c_str(), &found, ZK_SEARCH_BELOW, 1), "findComponent");
    if (found == ZK_INVALID_HANDLE) {
        throw Failure{"no component " + shownPath, PH_COMPONENT_NOT_FOUND};
    }
    return found;
}

zkHandle componentAt(zkHandle device, const std::string& path) {
    if (path.rfind("Device/", 0) == 0) {
        return componentBelow(device, path.substr(7), path);
    }
    return componentBelow(openedDriver(device), path, path);
}

std::string joined(char** first, char** last) {
    std::string out;
    for (char** a = first; a != last; ++a) {
        if (a != first) {
            out += ' ';
        }
        out += *a;
    }
    return out;
}

constexpr int32_t kSettingsFile = ZK_SF_PROPERTIES | ZK_SF_FILE;
constexpr int32_t kStoredSetting = ZK_SF_PROPERTIES | ZK_SF_STORED_SETTING;
// Long enough for any frame rate the cameras offer; a frame later than this is an error.
constexpr int32_t kResultTimeout_ms = 5000;

zkHandle listFor(zkHandle driver, int32_t type) {
    zkHandle list = ZK_INVALID_HANDLE;
    check(findDriverList(driver, "", type, 0, &list), "findDriverList");
    return list;
}

zkHandle memberOf(zkHandle list, const std::string& path) {
    return componentBelow(list, path, path);
}

// A request's entry in the request list.
zkHandle requestEntry(zkHandle driver, int32_t requestNr) {
    return memberOf(listFor(driver, ZK_DLT_REQUEST), "Entry " + std::to_string(requestNr));
}

void describeFrame(zkHandle driver, int32_t requestNr) {
    zkHandle entry = requestEntry(driver, requestNr);
    auto value = [&](const char* path) { return readText(memberOf(entry, path), 0); };
    int32_t result = 0;
    check(readInt(memberOf(entry, "Result"), &result, 0), "readInt");
    if (result != 0) {
        std::printf("request %d: %s\n", requestNr, value("Result").c_str());
        return;
    }
    std::printf("frame %s (request %d): %s %sx%s, line pitch %s, exposure %s us, gain %.2f dB, "
                "average %.1f\n",
                value("Info/FrameID").c_str(), requestNr, value("Image/PixelFormat").c_str(),
                value("Image/Width").c_str(), value("Image/Height").c_str(),
                value("Image/LinePitch").c_str(), value("Info/ExposeTime_us").c_str(),
                readReal(memberOf(entry, "Info/Gain_dB")),
                readReal(memberOf(entry, "Info/ImageAverage")));
}

int snap(zkHandle driver, int frames) {
    for (int i = 0; i < frames; ++i) {
        int32_t queued = requestImage(driver, 0, 0);
        if (queued < 0) {
            check(queued, "requestImage");
        }
        int32_t requestNr = -1;
        check(waitForResult(driver, kResultTimeout_ms, 0, &requestNr), "waitForResult");
        describeFrame(driver, requestNr);
        check(unlockRequest(driver, requestNr), "unlockRequest");
    }
    return 0;
}

void setPresent(const std::string& serial, bool present) {
    zkHandle method = ZK_INVALID_HANDLE;
    check(findComponent(ZK_ROOT_LIST, present ? "ReplugDevice@is" : "UnplugDevice@is", &method,
                        ZK_SEARCH_BELOW, 2),
          "findComponent");
    int32_t result = 0;
    check(callMethod(method, serial.c_str(), "\n", &result),
          present ? "replugging " + serial : "unplugging " + serial);
}

struct LiveOptions {
    double seconds = 0;
    std::optional<double> unplugAt;
    std::optional<double> replugAt;
};

int live(const std::string& serial, zkHandle device, const LiveOptions& options) {
    using Clock = std::chrono::steady_clock;
    zkHandle driver = openedDriver(device);
    zkHandle statistics = listFor(driver, ZK_DLT_STATISTICS);
    zkHandle state = memberOf(device, "State");
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    bool unplugged = false;
    bool replugged = false;
    bool stopped = false;
    int nextReport = 1;
    while (elapsed() < options.seconds) {
        if (options.unplugAt && !unplugged && elapsed() >= *options.unplugAt) {
            setPresent(serial, false);
            unplugged = true;
            std::printf("%5.1f s  unplugged, State %s\n", elapsed(), readText(state, 0).c_str());
        }
        if (options.replugAt && unplugged && !replugged && elapsed() >= *options.replugAt) {
            setPresent(serial, true);
            replugged = true;
            std::printf("%5.1f s  plugged in again, State %s\n", elapsed(),
                        readText(state, 0).c_str());
        }
        // Like an acquisition worker, requests stop after a failure until the device is back.
        const bool requesting = !stopped || readText(state, 0) == "Present";
        while (requesting && requestImage(driver, 0, 0) >= 0) {
            stopped = false;
        }
        int32_t requestNr = -1;
        if (waitForResult(driver, 100, 0, &requestNr) == ZK_OK) {
            int32_t result = 0;
            zkHandle entry = requestEntry(driver, requestNr);
            check(readInt(memberOf(entry, "Result"), &result, 0), "readInt");
            if (result < 0 && !stopped) {
                std::printf("%5.1f s  request %d failed: %s\n", elapsed(), requestNr,
                            readText(memberOf(entry, "Result"), 0).c_str());
                stopped = true;
                check(resetRequestQueue(driver, 0, 0), "resetRequestQueue");
            }
            check(unlockRequest(driver, requestNr), "unlockRequest");
        }
        if (elapsed() >= nextReport) {
            std::printf("%5.1f s  %6.2f frames/s  frames %s  errors %s\n", elapsed(),
                        readReal(memberOf(statistics, "FramesPerSecond")),
                        readText(memberOf(statistics, "FrameCount"), 0).c_str(),
                        readText(memberOf(statistics, "ErrorCount"), 0).c_str());
            std::fflush(stdout);
            ++nextReport;
        }
    }
    check(resetRequestQueue(driver, 0, 0), "resetRequestQueue");
    return 0;
}

std::optional<LiveOptions> liveOptions(int argc, char** argv) {
    LiveOptions options;
    char* end = nullptr;
    options.seconds = std::strtod(argv[3], &end);
    if (*end != '\0' || !(options.seconds > 0)) {
        return std::nullopt;
    }
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        double at = std::strtod(argv[i + 1], &end);
        if (*end != '\0' || !(at >= 0)) {
            return std::nullopt;
        }
        if (std::strcmp(argv[i], "--unplug-at") == 0) {
            options.unplugAt = at;
        } else if (std::strcmp(argv[i], "--replug-at") == 0) {
            options.replugAt = at;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

int run(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "list" && (argc == 2 || (argc == 3 && std::strcmp(argv[2], "--serials") == 0))) {
        bool serialsOnly = argc == 3;
        uint32_t count = 0;
        check(getDeviceCount(&count), "getDeviceCount");
        if (!serialsOnly) {
            std::printf("%-3s %-12s %-14s %-14s %s\n", "#", "serial", "product", "family", "state");
        }
        for (uint32_t i = 0; i < count; ++i) {
            zkHandle device = ZK_INVALID_HANDLE;
            check(findDevice(&device, ZK_DEVICE_BY_SERIAL, "*", i, '*'), "findDevice");
            auto member = [&](const char* name) {
                zkHandle h = ZK_INVALID_HANDLE;
                check(findComponent(device, name, &h, ZK_SEARCH_BELOW, 1), "findComponent");
                return h == ZK_INVALID_HANDLE ? std::string("-") : readText(h, 0);
            };
            if (serialsOnly) {
                std::printf("%s\n", member("Serial").c_str());
            } else {
                std::printf("%-3u %-12s %-14s %-14s %s\n", i, member("Serial").c_str(),
                            member("Product").c_str(), member("Family").c_str(),
                            member("State").c_str());
            }
        }
        return 0;
    }
    if (command == "tree" && argc == 3) {
        zkHandle device = deviceBySerial(argv[2]);
        printComponent(device, 0);
        printComponent(openedDriver(device), 0);
        return 0;
    }
    if (command == "get" && argc == 4) {
        zkHandle h = componentAt(deviceBySerial(argv[2]), argv[3]);
        if ((word(getType, h, "getType") & ZK_CT_PROPERTY) == 0) {
            printComponent(h, 0);
        } else {
            int32_t count = word(getValueCount, h, "getValueCount");
            std::printf("%s\n", count == 1 ? readText(h, 0).c_str() : readAll(h).c_str());
        }
        return 0;
    }
    if (command == "set" && argc >= 5) {
        zkHandle h = componentAt(deviceBySerial(argv[2]), argv[3]);
        std::string value = joined(argv + 4, argv + argc);
        check(writeString(h, value.c_str(), 0), "cannot write \"" + value + "\" to " + argv[3]);
        std::printf("%s\n", valueText(h).c_str());
        return 0;
    }
    if (command == "call" && argc >= 4) {
        zkHandle h = componentAt(deviceBySerial(argv[2]), argv[3]);
        std::string arguments = joined(argv + 4, argv + argc);
        int32_t result = 0;
        check(callMethod(h, arguments.c_str(), " ", &result),
              std::string("calling ") + argv[3] + " failed");
        std::printf("%d\n", result);
        return 0;
    }
    if (command == "snap" && (argc == 3 || argc == 4)) {
        int frames = argc == 4 ? std::atoi(argv[3]) : 1;
        if (frames < 1) {
            std::fputs(kUsage, stderr);
            return kExitUsage;
        }
        return snap(openedDriver(deviceBySerial(argv[2])), frames);
    }
    if (command == "live" && argc >= 4) {
        const auto options = liveOptions(argc, argv);
        if (!options) {
            std::fputs(kUsage, stderr);
            return kExitUsage;
        }
        return live(argv[2], deviceBySerial(argv[2]), *options);
    }
    if ((command == "save" || command == "load") && argc == 4) {
        zkHandle driver = openedDriver(deviceBySerial(argv[2]));
        auto operation = command == "save" ? saveSettings : loadSettings;
        check(operation(driver, argv[3], kSettingsFile, ZK_SCOPE_FILE),
              command + " " + argv[3] + " failed");
        std::printf("%s %s\n", command == "save" ? "saved to" : "loaded from", argv[3]);
        return 0;
    }
    if ((command == "save-stored" || command == "load-stored") && argc == 3) {
        zkHandle driver = openedDriver(deviceBySerial(argv[2]));
        auto operation = command == "save-stored" ? saveSettings : loadSettings;
        check(operation(driver, argv[2], kStoredSetting, ZK_SCOPE_USER),
              command + " " + argv[2] + " failed");
        return 0;
    }
    if ((command == "save-family" || command == "load-family") && argc == 3) {
        zkHandle driver = openedDriver(deviceBySerial(argv[2]));
        auto operation =
            command == "save-family" ? saveFamilyDefaultSettings : loadFamilyDefaultSettings;
        check(operation(driver, ZK_SCOPE_USER), command + " " + argv[2] + " failed");
        return 0;
    }
    if ((command == "unplug" || command == "replug") && argc == 3) {
        zkHandle device = deviceBySerial(argv[2]);
        setPresent(argv[2], command == "replug");
        std::printf("%s\n", readText(memberOf(device, "State"), 0).c_str());
        return 0;
    }
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    zkHandle devices = ZK_INVALID_HANDLE;
    zkResult r = DMR_Init(&devices);
    if (r != ZK_OK) {
        std::fprintf(stderr, "zkdmctl: the device manager did not start: %s (%d)\n",
                     errorCodeToString(r), r);
        return kExitFailure;
    }
    int status = kExitFailure;
    try {
        status = run(argc, argv);
    } catch (const Failure& f) {
        std::fprintf(stderr, "zkdmctl: %s: %s (%d)\n", f.what.c_str(), errorCodeToString(f.code),
                     f.code);
    }
    closeLibrary();
    return status;
}
