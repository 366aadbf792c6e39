// Where a virtual device's acquisition meets its driver tree: the settings each frame is taken
// with come from the "Base" setting, and every finished request, state change and statistics
// update is written into the request's "Entry k" members and the "Statistics" list.
#pragma once

#include "core/driver/StoreAccess.h"
#include "core/store/ComponentStore.h"
#include "drivers/virtual/StandardLists.h"
#include "drivers/virtual/capture/AcquisitionEngine.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zkdm {

class VirtualAcquisitionSink final : public AcquisitionSink {
public:
    // Binds the lists of an open driver tree, published through `access`; the library's lock
    // is held.
    VirtualAcquisitionSink(const ComponentStore& store, StoreAccess& access, Handle setting,
                           Handle requests, Handle statistics);

    // The device closed: from now on nothing is read or written. The library's write lock is
    // held.
    void detach() { attached_ = false; }

    CaptureSettings startFrame(int32_t requestNr) override;
    void finishFrame(const FrameInfo& info, const AcquisitionStatistics* statistics) override;
    void publishState(int32_t requestNr, RequestState state) override;
    void publishStatistics(const AcquisitionStatistics& statistics) override;

private:
    static constexpr std::size_t MemberCount = standard::RequestMemberCount;
    // The members of one request's entry, and the lists that hold them.
    struct EntryHandles {
        std::array<Handle, MemberCount> members;
        std::vector<Handle> lists;
    };
    // What one finished request publishes in its entry, made ready before the lock is taken.
    struct EntryValues {
        std::array<Number, MemberCount> numbers{}; // of every member with one number
        std::vector<Number> channelOffsets;
        std::vector<Number> channelBitDepths;
        std::vector<std::string> channelNames;
    };
    using StatisticsValues = std::array<Number, standard::kStatisticsCount>;

    enum Setting : std::size_t {
        SettingPixelFormat,
        SettingWidth,
        SettingHeight,
        SettingOffsetX,
        SettingOffsetY,
        SettingExposeTime,
        SettingGain,
        SettingFrameRate,
        SettingFrameRateMode,
        SettingTestImageMode,
        SettingTestImageSpeed,
        SettingCount
    };

    // The members of request `requestNr`'s entry; nothing while the request list has no such
    // entry. Resolved once per entry (entries keep their handles when they come back). The
    // library's write lock is held.
    const EntryHandles* entry(ComponentStore& store, int32_t requestNr);
    // The library's read lock is held.
    CaptureSettings readSettings(const ComponentStore& store) const;
    // Made without the library's lock, stored under its write lock.
    static EntryValues entryValues(const FrameInfo& info);
    static void storeEntry(ComponentStore& store, const EntryHandles& entry,
                           const EntryValues& values);
    static StatisticsValues statisticsValues(const AcquisitionStatistics& statistics);
    void storeStatistics(ComponentStore& store, const StatisticsValues& values) const;

    StoreAccess& access_;
    // Both under the library's lock (attached_ may be read under the read lock).
    bool attached_ = true;
    std::vector<std::optional<EntryHandles>> entries_;

    const Handle requests_;
    std::array<Handle, SettingCount> settings_{};
    double referenceExposure_us_ = 10000.0; // the exposure the device opened with
    const Handle statisticsList_;
    std::array<Handle, standard::kStatisticsCount> statistics_{}; // in the statistics table's order
};

} // namespace zkdm
