// Where a virtual device's acquisition meets its driver tree: the settings each frame is taken
// with come from the "Base" setting, and every finished request, state change and statistics
// update is written into the request's "Entry k" members and the "Statistics" list.
#pragma once

#include "AcquisitionEngine.h"
#include "ComponentStore.h"

#include <array>
#include <optional>
#include <vector>

namespace zkdm {

class VirtualAcquisitionSink final : public AcquisitionSink {
public:
    // Binds the lists of an open driver tree; the library's lock is held.
    VirtualAcquisitionSink(const ComponentStore& store, Handle setting, Handle requests,
                           Handle statistics);

    // The device closed: from now on nothing is read or written. The library's write lock is
    // held.
    void detach() { attached_ = false; }

    CaptureSettings startFrame(int32_t requestNr) override;
    void finishFrame(const FrameInfo& info, const AcquisitionStatistics* statistics) override;
    void publishState(int32_t requestNr, RequestState state) override;
    void publishStatistics(const AcquisitionStatistics& statistics) override;

private:
    enum Member : std::size_t {
        Result,
        State,
        FrameID,
        FrameNr,
        ExposeStart,
        ExposeTime,
        Gain,
        TimeStamp,
        ImageAverage,
        CameraOutputUsed,
        ChunkOffsetX,
        ChunkOffsetY,
        ChunkWidth,
        ChunkHeight,
        ChunkPixelFormat,
        ChunkTimestamp,
        ChunkCounterValue,
        PixelFormat,
        Data,
        Size,
        PixelPitch,
        ChannelCount,
        ChannelOffset,
        ChannelBitDepth,
        LinePitch,
        ChannelDesc,
        BytesPerPixel,
        OffsetX,
        OffsetY,
        Width,
        WidthTotal,
        Height,
        HeightTotal,
        MemberCount
    };
    using EntryHandles = std::array<Handle, MemberCount>;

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
    // entry. Resolved once per entry (entries keep their handles when they come back).
    const EntryHandles* entry(ComponentStore& store, int32_t requestNr);
    // The library's lock is held for all three.
    CaptureSettings readSettings(const ComponentStore& store) const;
    void writeResult(ComponentStore& store, const FrameInfo& info);
    void writeStatistics(ComponentStore& store, const AcquisitionStatistics& statistics) const;

    // Both under the library's lock.
    bool attached_ = true;
    std::vector<std::optional<EntryHandles>> entries_;

    const Handle requests_;
    std::array<Handle, SettingCount> settings_{};
    double referenceExposure_us_ = 10000.0; // the exposure the device opened with
    std::vector<Handle> statistics_;        // in the order of the statistics table
};

} // namespace zkdm
