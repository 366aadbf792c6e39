/*
 * Lists virtual camera devices from the built-in XML descriptions and from the *.xml files of a
 * directory. Each description that parses is wrapped in a DescribedDevice, which builds a
 * VirtualDevice only when create is called. Both environment variables are read again on every
 * options build and every scan, so a change to them takes effect on the next scan. A description
 * that fails to parse, or a file that cannot be opened, is passed to the problem callback and
 * skipped, and discovery carries on with the rest.
 */
#include "VirtualDriver.h"

#include "BuiltinDescriptions.h"
#include "Description.h"
#include "VirtualDevice.h"
#include "core/store/TreeBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zkdm {
namespace {

// Built-ins stay on unless the variable is exactly "0"; any other value, an empty one included,
// keeps them.
bool builtinsWanted() {
    const char* value = std::getenv("ZKDM_BUILTIN_DEVICES");
    return value == nullptr || std::string_view(value) != "0";
}

// An unset variable gives an empty string, which readDirectory takes as no directory to read.
std::string deviceDirectory() {
    const char* value = std::getenv("ZKDM_DEVICE_DIR");
    return value == nullptr ? std::string() : std::string(value);
}

// A device one description defines.
class DescribedDevice final : public FoundDevice {
public:
    explicit DescribedDevice(std::shared_ptr<const DeviceDescription> description)
        : description_(std::move(description)) {}

    const std::string& serial() const override { return description_->serial; }
    const std::string& source() const override { return description_->source; }

    std::unique_ptr<Device> create(ComponentStore& store, std::uint32_t segment, Handle deviceList,
                                   DeviceError& error) override {
        return VirtualDevice::create(description_, store, segment, deviceList, error);
    }

private:
    std::shared_ptr<const DeviceDescription> description_;
};

class VirtualDriver final : public Driver {
public:
    void addOptions(TreeBuilder& b, Handle options) override {
        // The options show the current environment values as their defaults.
        b.integer(options, "BuiltinDevices", builtinsWanted() ? 1 : 0, 0,
                  "Whether the built-in virtual cameras are listed (ZKDM_BUILTIN_DEVICES=0 "
                  "leaves them out).",
                  withChoices(intChoices({{"Off", 0}, {"On", 1}})));
        b.text(options, "DeviceDescriptionDirectory", deviceDirectory(), 0,
               "The directory whose *.xml device descriptions are loaded (ZKDM_DEVICE_DIR).");
    }

    void discover(Scan scan, FoundDevices& found, const ProblemReport& problem) override {
        // Built-ins are added only on the Start scan, while the directory is read again on every
        // scan.
        if (scan == Scan::Start && builtinsWanted()) {
            for (const BuiltinDescription& builtin : builtinDescriptions()) {
                add(builtin.xml, "built-in " + std::string(builtin.name), found, problem);
            }
        }
        readDirectory(found, problem);
    }

    std::unique_ptr<FoundDevice> describedDevice(std::string_view text,
                                                 std::string& error) override {
        // "added device" is the source name that parse errors for this text are reported under.
        auto description = parseDescription(text, "added device", error);
        if (!description) {
            return nullptr;
        }
        return std::make_unique<DescribedDevice>(std::move(description));
    }

private:
    static void add(std::string_view xml, const std::string& source, FoundDevices& found,
                    const ProblemReport& problem) {
        std::string error;
        auto description = parseDescription(xml, source, error);
        if (description) {
            found.push_back(std::make_unique<DescribedDevice>(std::move(description)));
        } else {
            problem(error);
        }
    }

    // The descriptions of the device directory, in the order of their file names.
    static void readDirectory(FoundDevices& found, const ProblemReport& problem) {
        std::string directory = deviceDirectory();
        if (directory.empty()) {
            return;
        }
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        // With an error_code, an unopenable directory leaves ec set and the loop empty instead of
        // throwing. The error is reported once, and any files already collected are still loaded.
        for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
            if (entry.is_regular_file() && entry.path().extension() == ".xml") {
                files.push_back(entry.path());
            }
        }
        if (ec) {
            problem("ZKDM_DEVICE_DIR " + directory + ": " + ec.message());
        }
        // Sorting the full paths of one directory puts them in file-name order.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            // This tests the file stream, which is already failed when the file could not be
            // opened.
            if (!in) {
                problem(file.string() + ": cannot be read");
                continue;
            }
            add(content.str(), file.string(), found, problem);
        }
    }
};

} // namespace

std::unique_ptr<Driver> makeVirtualDriver() {
    return std::make_unique<VirtualDriver>();
}

} // namespace zkdm
