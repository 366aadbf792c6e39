// The setting lists of an open device as a settings file sees them: properties by their path
// below the driver list. The library holds its lock around every use: for reading while a
// document is written, for writing while one is loaded.
#pragma once

#include "SettingsAccess.h"
#include "TreeSnapshot.h"
#include "core/driver/DriverDevice.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zkdm {

class StoreSettings final : public SettingsAccess {
public:
    // Writes all values of a property as a caller's write does.
    using Writer = std::function<zkResult(Handle, const std::vector<std::string>&)>;

    // Reads only: for saving.
    StoreSettings(const ComponentStore& store, const Device& device);
    // Reads, writes through `writer` and restores states: for loading.
    StoreSettings(ComponentStore& store, const Device& device, Writer writer);

    std::vector<std::string> writableProperties() const override;
    bool hasProperty(const std::string& path) const override;
    bool fits(const std::string& path, const std::vector<std::string>& values,
              std::string& why) const override;
    zkResult read(const std::string& path, std::vector<std::string>& values) const override;
    zkResult write(const std::string& path, const std::vector<std::string>& values,
                   std::string& why) override;
    // The whole driver tree, not only the setting lists, since rules may change any property;
    // all but the request entries, which hold what image requests returned.
    void keepState() override;
    void restoreState() override;

    // The handles of writableProperties().
    std::vector<Handle> writableHandles() const;

private:
    void collect(Handle list, const std::string& prefix, std::vector<std::string>& paths) const;
    // A property below one of the setting lists; -1 for anything else.
    Handle property(const std::string& path) const;

    const ComponentStore& store_;
    ComponentStore* changeable_ = nullptr; // for loading
    Handle root_;
    Handle requests_ = -1;
    Writer writer_;
    std::vector<Handle> lists_;
    std::optional<TreeSnapshot> kept_;
};

} // namespace zkdm
