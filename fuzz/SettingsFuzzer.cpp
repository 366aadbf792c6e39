// Fuzz target: a settings file loaded into an open virtual camera. A load either succeeds or
// answers an error and leaves every setting as it was; after a successful load the camera is
// put back, so that every input starts from the same state.
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The built-in monochrome camera, open for the whole run, and files of this process only.
class Session {
public:
    Session() {
        zkfuzz::isolateFromEnvironment(true);
        const std::string base = "/tmp/zkdm-fuzz-settings-" + std::to_string(getpid());
        input_ = base + "-input.xml";
        state_ = base + "-state.xml";
        baseline_ = base + "-baseline.xml";
        zkHandle devices = ZK_INVALID_HANDLE;
        if (DMR_Init(&devices) != ZK_OK ||
            findDevice(&device_, ZK_DEVICE_BY_SERIAL, "VD000001", 0, '*') != ZK_OK ||
            openDevice(device_, &driver_) != ZK_OK || !save(baseline_)) {
            zkfuzz::fail("the built-in camera does not open");
        }
        baselineText_ = read(baseline_);
    }
    ~Session() {
        std::remove(input_.c_str());
        std::remove(state_.c_str());
        std::remove(baseline_.c_str());
    }

    void run(const uint8_t* data, size_t size) {
        {
            std::ofstream out(input_, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        const zkResult r =
            loadSettings(driver_, input_.c_str(), ZK_SF_PROPERTIES | ZK_SF_FILE, ZK_SCOPE_FILE);
        if (!save(state_)) {
            zkfuzz::fail("saveSettings failed after a load");
        }
        if (r != ZK_OK) {
            if (read(state_) != baselineText_) {
                zkfuzz::fail("a refused settings file changed the camera");
            }
            return;
        }
        zkfuzz::readTree(driver_);
        if (loadSettings(driver_, baseline_.c_str(), ZK_SF_PROPERTIES | ZK_SF_FILE,
                         ZK_SCOPE_FILE) != ZK_OK) {
            zkfuzz::fail("the camera's own settings do not load back");
        }
    }

private:
    bool save(const std::string& file) const {
        return saveSettings(driver_, file.c_str(), ZK_SF_PROPERTIES | ZK_SF_FILE, ZK_SCOPE_FILE) ==
               ZK_OK;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    zkHandle device_ = ZK_INVALID_HANDLE;
    zkHandle driver_ = ZK_INVALID_HANDLE;
    std::string input_;
    std::string state_;
    std::string baseline_;
    std::string baselineText_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session session;
    session.run(data, size);
    return 0;
}
