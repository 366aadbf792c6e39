// Fuzz target: a settings file loaded into an open virtual camera whose settings the input
// changed first. The lines at the start of the input that begin with '#' are writes made
// before the load, one "path=value" each below the driver
// ("#Base/Camera/FrameRateMode=AsFastAsPossible"); the rest is the settings file. A load
// either succeeds or answers an error and leaves every property exactly as it was: values,
// flags and limits. A load that succeeds never changes how many values a property of a fixed
// count, or of one value, holds. Before the next input the camera gets its own settings back.
#include "FuzzSupport.h"

#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxWrites = 8;

// One property as a load may change it.
struct PropertyState {
    zkHandle handle;
    int32_t count;
    std::string text; // flags, values and limits
    bool operator==(const PropertyState&) const = default;
};

// A value, or all values (index -1), as text; the code of the failed read instead.
std::string textOf(zkHandle h, int32_t index) {
    static std::vector<char> buffer(1 << 16);
    for (;;) {
        size_t size = buffer.size();
        const zkResult r =
            index == -1 ? readStringArray(h, buffer.data(), &size, nullptr, "\n", 0, INT32_MAX, 0)
                        : readString(h, buffer.data(), &size, nullptr, index);
        if (r != PH_INPUT_BUFFER_TOO_SMALL || size <= buffer.size()) {
            return r == ZK_OK ? std::string(buffer.data()) : "<error " + std::to_string(r) + ">";
        }
        buffer.resize(size);
    }
}

// Every property of the open camera that a settings load may reach: all but those of the
// request entries, which hold the results of image requests and which no rule can name.
std::vector<PropertyState> stateOf(zkHandle driver) {
    zkHandle requests = ZK_INVALID_HANDLE;
    findDriverList(driver, nullptr, ZK_DLT_REQUEST, 0, &requests);
    std::vector<PropertyState> state;
    zkHandle list = ZK_INVALID_HANDLE;
    for (zkResult r = getFirstChild(driver, &list);
         r == ZK_OK && checkHandle(list, ZK_CHECK_EXISTENCE) == ZK_OK;
         r = getNextSibling(list, &list)) {
        if (list == requests) {
            continue;
        }
        zkfuzz::forEachComponent(list, [&](zkHandle h, int32_t type) {
            if ((type & ZK_CT_PROPERTY) == 0) {
                return;
            }
            PropertyState p{h, -1, {}};
            int32_t flags = 0;
            getFlags(h, &flags);
            getValueCount(h, &p.count);
            p.text = std::to_string(flags) + ":" + textOf(h, -1);
            for (int32_t which : {ZK_VAL_MAX, ZK_VAL_MIN, ZK_VAL_STEP}) {
                int32_t defined = 0;
                isConstantDefined(h, which, &defined);
                p.text += defined != 0 ? "|" + textOf(h, which) : "|-";
            }
            state.push_back(std::move(p));
        });
    }
    return state;
}

// Whether a settings file must leave the property with as many values as it has.
bool keepsItsCount(zkHandle h, int32_t count) {
    int32_t flags = 0;
    getFlags(h, &flags);
    return (flags & ZK_CF_FIXED_SIZE) != 0 ||
           ((flags & ZK_CF_SHOULD_BE_DISPLAYED_AS_LIST) == 0 && count == 1);
}

// The built-in monochrome camera, open for the whole run, and files of this process only.
class Session {
public:
    Session() {
        zkfuzz::isolateFromEnvironment(true);
        const std::string base = "/tmp/zkdm-fuzz-settings-" + std::to_string(getpid());
        input_ = base + "-input.xml";
        baseline_ = base + "-baseline.xml";
        zkHandle devices = ZK_INVALID_HANDLE;
        if (DMR_Init(&devices) != ZK_OK ||
            findDevice(&device_, ZK_DEVICE_BY_SERIAL, "VD000001", 0, '*') != ZK_OK ||
            openDevice(device_, &driver_) != ZK_OK || !save(baseline_)) {
            zkfuzz::fail("the built-in camera does not open");
        }
        for (const PropertyState& p : stateOf(driver_)) {
            keptCounts_.push_back(keepsItsCount(p.handle, p.count) ? p.count : -1);
        }
    }
    ~Session() {
        std::remove(input_.c_str());
        std::remove(baseline_.c_str());
    }

    void run(const uint8_t* data, size_t size) {
        if (changed_) {
            if (loadSettings(driver_, baseline_.c_str(), ZK_SF_PROPERTIES | ZK_SF_FILE,
                             ZK_SCOPE_FILE) != ZK_OK) {
                zkfuzz::fail("the camera's own settings do not load back");
            }
            changed_ = false;
            known_.clear();
        }
        const std::string_view input(reinterpret_cast<const char*>(data), size);
        const std::string_view file = input.substr(writeFirst(input));
        {
            std::ofstream out(input_, std::ios::binary | std::ios::trunc);
            out.write(file.data(), static_cast<std::streamsize>(file.size()));
        }
        const std::vector<PropertyState> before = known_.empty() ? stateOf(driver_) : known_;
        const zkResult r =
            loadSettings(driver_, input_.c_str(), ZK_SF_PROPERTIES | ZK_SF_FILE, ZK_SCOPE_FILE);
        known_ = stateOf(driver_);
        if (r != ZK_OK) {
            if (known_ != before) {
                zkfuzz::fail("a refused settings file changed the camera");
            }
            return;
        }
        changed_ = true;
        checkCounts(before, known_);
        zkfuzz::readTree(driver_);
    }

private:
    bool save(const std::string& file) const {
        return saveSettings(driver_, file.c_str(), ZK_SF_PROPERTIES | ZK_SF_FILE, ZK_SCOPE_FILE) ==
               ZK_OK;
    }

    // Makes the writes at the start of the input; returns where the settings file begins.
    std::size_t writeFirst(std::string_view input) {
        std::size_t at = 0;
        for (int n = 0; n < kMaxWrites && at < input.size() && input[at] == '#'; ++n) {
            std::size_t end = input.find('\n', at);
            end = end == std::string_view::npos ? input.size() : end;
            const std::string_view line = input.substr(at + 1, end - at - 1);
            at = end == input.size() ? end : end + 1;
            const std::size_t equals = line.find('=');
            if (equals != std::string_view::npos) {
                write(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
            }
        }
        return at;
    }

    // Writes a property of the setting lists, the lists the camera's own settings restore.
    void write(const std::string& path, const std::string& value) {
        const std::size_t slash = path.rfind('/');
        zkHandle list = ZK_INVALID_HANDLE;
        zkHandle property = ZK_INVALID_HANDLE;
        if (slash == std::string::npos ||
            findDriverList(driver_, path.substr(0, path.find('/')).c_str(), ZK_DLT_SETTING, 0,
                           &list) != ZK_OK ||
            findComponent(driver_, path.substr(0, slash).c_str(), &list, ZK_SEARCH_BIND_LIST, 0) !=
                ZK_OK ||
            findComponent(list, path.substr(slash + 1).c_str(), &property, ZK_SEARCH_BELOW, 1) !=
                ZK_OK ||
            property == ZK_INVALID_HANDLE) {
            return;
        }
        if (writeString(property, value.c_str(), 0) == ZK_OK) {
            changed_ = true;
            known_.clear();
        }
    }

    // A load may give a property of a fixed count, or of one value, the count it had at
    // open, never another.
    void checkCounts(const std::vector<PropertyState>& before,
                     const std::vector<PropertyState>& after) const {
        for (std::size_t i = 0; i < after.size() && i < before.size() && i < keptCounts_.size();
             ++i) {
            if (keptCounts_[i] != -1 && after[i].handle == before[i].handle &&
                after[i].count != before[i].count && after[i].count != keptCounts_[i]) {
                zkfuzz::fail("a settings file changed how many values a property holds");
            }
        }
    }

    zkHandle device_ = ZK_INVALID_HANDLE;
    zkHandle driver_ = ZK_INVALID_HANDLE;
    std::string input_;
    std::string baseline_;
    // Each property's count at open, in tree order, where a load must keep it; else -1.
    std::vector<int32_t> keptCounts_;
    // Whether the camera may differ from its own settings.
    bool changed_ = false;
    // The camera's state as the last load left it; empty when a write changed it since.
    std::vector<PropertyState> known_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session session;
    session.run(data, size);
    return 0;
}
