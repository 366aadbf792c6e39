/*
 * Connects a device's acquisition engine to its driver tree. The constructor finds each frame
 * setting by name below the setting list, keeps the exposure the device opened with, and finds
 * each statistics member. startFrame reads the settings under the read lock and marks the request
 * InDriver. finishFrame prepares the entry and statistics values without the lock, then stores
 * them under the write lock into that request's entry handles, which are resolved on first use and
 * then cached. Once detach has cleared attached_, every read and write is skipped.
 */
#include "VirtualAcquisitionSink.h"

#include <algorithm>
#include <climits>
#include <span>
#include <string>

namespace zkdm {
namespace {

// The names the frame settings are found by below the setting list, in Setting order.
constexpr std::array<const char*, 11> kSettingNames = {
    "PixelFormat",   "Width",         "Height",         "OffsetX",
    "OffsetY",       "ExposeTime_us", "Gain_dB",        "FrameRate_Hz",
    "FrameRateMode", "TestImageMode", "TestImageSpeed",
};

// The test image a "TestImageMode" text asks for; "Moving..." patterns move at the speed.
TestPattern patternNamed(std::string_view mode, bool& moving) {
    // moving is set before the name checks, so it depends only on the prefix, while the pattern
    // needs an exact name: "Off" gives Black with moving false, and "MovingBands" gives Bands with
    // moving true.
    moving = mode.starts_with("Moving");
    if (mode == "Off") {
        return TestPattern::Black;
    }
    if (mode == "Checkerboard") {
        return TestPattern::Checkerboard;
    }
    if (mode == "Noise") {
        return TestPattern::Noise;
    }
    // Any other text, including an unknown one, gives Bands.
    return TestPattern::Bands;
}

using namespace standard;

// The values published in CameraOutputUsed; entryValues picks between them with isColour.
constexpr int32_t kCameraOutputMono = 1;
constexpr int32_t kCameraOutputRgb = 2;

// Library-owned values are stored directly: the properties are read-only to callers. Only
// the property's own change counter moves; the caller touches the lists above once.
void storeNumbers(ComponentStore& store, Handle h, std::span<const Number> values) {
    // A -1 handle, a missing component, or one with no numeric property is skipped without an
    // error, so a description that lacks a member simply publishes nothing there.
    Component* c = h == -1 ? nullptr : store.find(h);
    if (c == nullptr || !c->property || !c->property->isNumeric()) {
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        c->property->store(i, values[i]);
    }
    // Writing value by value and then truncating to the new count drops any surplus values: a
    // frame with 1 channel after a frame with 3 leaves one value.
    c->property->truncate(values.size());
    // Only this property's change counter moves; the lists above it are touched by the caller.
    store.touchOne(h);
}

void storeTexts(ComponentStore& store, Handle h, const std::vector<std::string>& values) {
    Component* c = h == -1 ? nullptr : store.find(h);
    // The text counterpart of storeNumbers, so it skips numeric properties instead of non-numeric
    // ones.
    if (c == nullptr || !c->property || c->property->isNumeric()) {
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        c->property->storeText(i, values[i]);
    }
    c->property->truncate(values.size());
    store.touchOne(h);
}

// One value, with the counters of the lists above.
void setInt(ComponentStore& store, Handle h, int64_t value) {
    // The integer part holds the value and the double part is 0.
    const Number number{value, 0};
    storeNumbers(store, h, {&number, 1});
    // setInt is used for a lone State change that no storeEntry follows, so it also moves the
    // parent list's counter, but only when the handle resolves.
    if (store.find(h) != nullptr) {
        store.touch(store.raw(h).parent);
    }
}

// RGB and YUV formats are published as RGB output; every other format is published as mono.
bool isColour(int32_t pixelFormat) {
    return pixelFormat == ZK_PF_RGBX888_PACKED || pixelFormat == ZK_PF_RGB888_PACKED ||
           pixelFormat == ZK_PF_RGB888_PLANAR || pixelFormat == ZK_PF_YUV422_PACKED ||
           pixelFormat == ZK_PF_YUV422_PLANAR;
}

} // namespace

VirtualAcquisitionSink::VirtualAcquisitionSink(const ComponentStore& store, StoreAccess& access,
                                               Handle setting, Handle requests, Handle statistics)
    : access_(access), requests_(requests), statisticsList_(statistics) {
    for (std::size_t i = 0; i < SettingCount; ++i) {
        // With no setting list, every setting stays -1, and readSettings then keeps
        // CaptureSettings' defaults.
        settings_[i] = setting == -1 ? -1 : store.findBelow(setting, kSettingNames[i], INT_MAX);
    }
    // The description's exposure shows the full pattern; more exposure or gain clips it.
    if (const Component* c = settings_[SettingExposeTime] == -1
                                 ? nullptr
                                 : store.find(settings_[SettingExposeTime])) {
        Number n;
        // Value 0 is read as a double or an integer according to the property's kind. A zero or
        // negative exposure keeps the 10000 µs default.
        if (c->property && c->property->number(0, n) == ZK_OK) {
            const double exposure =
                c->property->kind() == ValueKind::Double ? n.d : static_cast<double>(n.i);
            referenceExposure_us_ = exposure > 0 ? exposure : referenceExposure_us_;
        }
    }
    for (std::size_t i = 0; i < kStatisticsCount; ++i) {
        // The handles follow statisticsMembers' order, so storeStatistics can index both arrays
        // with the same i.
        statistics_[i] = store.findChild(statistics, statisticsMembers()[i].name);
    }
}

const VirtualAcquisitionSink::EntryHandles* VirtualAcquisitionSink::entry(ComponentStore& store,
                                                                          int32_t requestNr) {
    // A negative request number has no entry and no cache slot.
    if (requestNr < 0) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(requestNr);
    if (index >= entries_.size()) {
        // The cache grows to cover the index: requestNr 5 with 2 slots grows it to 6, and the new
        // slots stay empty.
        entries_.resize(index + 1);
    }
    if (!entries_[index]) {
        // When "Entry k" is not found, nothing is cached, so a later call tries again.
        const Handle list = store.findChild(requests_, "Entry " + std::to_string(requestNr));
        if (list == -1) {
            return nullptr;
        }
        EntryHandles handles;
        handles.members.fill(-1);
        for (const RequestEntryComponent& c : requestEntryComponents()) {
            if (!c.published) {
                continue;
            }
            const std::size_t m = *c.published;
            // Each published member's path is resolved below "Entry k". Its parent list is
            // recorded once, so storeEntry touches each list a single time.
            handles.members[m] = store.resolvePath(list, c.path);
            const Handle parent =
                handles.members[m] == -1 ? -1 : store.raw(handles.members[m]).parent;
            if (parent != -1 && std::find(handles.lists.begin(), handles.lists.end(), parent) ==
                                    handles.lists.end()) {
                handles.lists.push_back(parent);
            }
        }
        entries_[index] = std::move(handles);
    }
    // A request beyond the current request count has no entry in the list right now.
    return store.find(entries_[index]->members[Result]) != nullptr ? &*entries_[index] : nullptr;
}

CaptureSettings VirtualAcquisitionSink::readSettings(const ComponentStore& store) const {
    CaptureSettings settings;
    // A missing or unreadable setting leaves the field's default. Otherwise value 0 is converted
    // to the field's type: a Double 6.5 read into an integer field gives 6.
    auto read = [&](Setting which, auto& into) {
        const Component* c = settings_[which] == -1 ? nullptr : store.find(settings_[which]);
        Number n;
        if (c == nullptr || !c->property || c->property->number(0, n) != ZK_OK) {
            return;
        }
        using T = std::remove_reference_t<decltype(into)>;
        into = c->property->kind() == ValueKind::Double ? static_cast<T>(n.d) : static_cast<T>(n.i);
    };
    read(SettingPixelFormat, settings.pixelFormat);
    read(SettingWidth, settings.width);
    read(SettingHeight, settings.height);
    read(SettingOffsetX, settings.offsetX);
    read(SettingOffsetY, settings.offsetY);
    read(SettingExposeTime, settings.exposure_us);
    read(SettingGain, settings.gain_dB);
    // The engine receives the opening exposure along with the current one, so it can scale the
    // pattern between them.
    settings.referenceExposure_us = referenceExposure_us_;
    read(SettingFrameRate, settings.frameRate_Hz);
    int32_t asFastAsPossible = 0;
    read(SettingFrameRateMode, asFastAsPossible);
    // A nonzero FrameRateMode means as fast as possible, which is passed on as a frame rate of 0.
    if (asFastAsPossible != 0) {
        settings.frameRate_Hz = 0.0;
    }
    const Component* mode = settings_[SettingTestImageMode] == -1
                                ? nullptr
                                : store.find(settings_[SettingTestImageMode]);
    std::string modeText;
    // The pattern changes only when the mode text can be read. The speed is kept only for
    // "Moving..." patterns and is 0 otherwise.
    if (mode != nullptr && mode->property && mode->property->text(0, modeText) == ZK_OK) {
        bool moving = false;
        settings.pattern = patternNamed(modeText, moving);
        read(SettingTestImageSpeed, settings.patternSpeed);
        if (!moving) {
            settings.patternSpeed = 0;
        }
    }
    return settings;
}

VirtualAcquisitionSink::EntryValues VirtualAcquisitionSink::entryValues(const FrameInfo& info) {
    const FrameLayout empty{};
    // Without a layout, every layout-derived value is 0 and no channel is listed.
    const FrameLayout& layout = info.layout ? *info.layout : empty;
    EntryValues v;
    // Each member set here uses the integer part. ExposeStart is masked with INT32_MAX to stay
    // non-negative in 31 bits, so 2^31 + 5 becomes 5.
    auto set = [&](RequestMember m, int64_t value) { v.numbers[m] = Number{value, 0}; };
    set(State, static_cast<int32_t>(RequestState::Ready));
    set(Result, static_cast<int32_t>(info.result));
    set(FrameID, info.frameId);
    set(FrameNr, info.frameId);
    set(ExposeStart, info.exposeStart_us & INT32_MAX);
    set(ExposeTime, info.exposeTime_us);
    // Gain and ImageAverage go in the double part.
    v.numbers[Gain] = Number{0, info.gain_dB};
    set(TimeStamp, info.timeStamp_us);
    v.numbers[ImageAverage] = Number{0, info.imageAverage};
    set(CameraOutputUsed, isColour(layout.pixelFormat) ? kCameraOutputRgb : kCameraOutputMono);
    set(ChunkOffsetX, info.offsetX);
    set(ChunkOffsetY, info.offsetY);
    set(ChunkWidth, layout.width);
    set(ChunkHeight, layout.height);
    set(ChunkPixelFormat, layout.pixelFormat);
    set(ChunkTimestamp, info.timeStamp_us);
    set(ChunkCounterValue, info.frameId);
    set(PixelFormat, layout.pixelFormat);
    set(Data, reinterpret_cast<std::intptr_t>(info.data));
    set(Size, static_cast<int64_t>(layout.size));
    set(PixelPitch, layout.channels[0].pixelPitch);
    set(ChannelCount, layout.channelCount);
    set(LinePitch, layout.linePitch);
    set(BytesPerPixel, layout.bytesPerPixel);
    set(OffsetX, info.offsetX);
    set(OffsetY, info.offsetY);
    set(Width, layout.width);
    set(WidthTotal, layout.width);
    set(Height, layout.height);
    set(HeightTotal, layout.height);
    // The three per-channel lists are built in channel order, one value per channel.
    for (int32_t c = 0; c < layout.channelCount; ++c) {
        const ChannelLayout& channel = layout.channel(c);
        v.channelOffsets.push_back({channel.offset, 0});
        v.channelBitDepths.push_back({channel.bitDepth, 0});
        v.channelNames.emplace_back(channel.name);
    }
    // With zero channels, each list still gets one value (offset 0, depth 0, empty name), because
    // storeNumbers would otherwise truncate the properties to empty.
    if (v.channelOffsets.empty()) {
        v.channelOffsets.push_back({});
        v.channelBitDepths.push_back({});
        v.channelNames.emplace_back();
    }
    return v;
}

void VirtualAcquisitionSink::storeEntry(ComponentStore& store, const EntryHandles& entry,
                                        const EntryValues& values) {
    // Members left at -1 are skipped inside storeNumbers and storeTexts. The three channel members
    // get whole lists, and every other member gets its single value from numbers[m].
    for (std::size_t m = 0; m < MemberCount; ++m) {
        const Handle h = entry.members[m];
        switch (m) {
        case ChannelOffset:
            storeNumbers(store, h, values.channelOffsets);
            break;
        case ChannelBitDepth:
            storeNumbers(store, h, values.channelBitDepths);
            break;
        case ChannelDesc:
            storeTexts(store, h, values.channelNames);
            break;
        default:
            storeNumbers(store, h, {&values.numbers[m], 1});
            break;
        }
    }
    // The lists are touched after all the stores, once each.
    for (const Handle list : entry.lists) {
        store.touch(list);
    }
}

CaptureSettings VirtualAcquisitionSink::startFrame(int32_t requestNr) {
    // The settings are only read: the user interface reads on meanwhile.
    CaptureSettings settings;
    // When detached, the settings stay at their defaults. The State update that follows takes the
    // write lock separately.
    access_.read([&](const ComponentStore& store) {
        if (attached_) {
            settings = readSettings(store);
        }
    });
    publishState(requestNr, RequestState::InDriver);
    return settings;
}

void VirtualAcquisitionSink::finishFrame(const FrameInfo& info,
                                         const AcquisitionStatistics* statistics) {
    // Both sets of values are prepared before update is called, so the write lock is held only
    // while they are stored.
    const EntryValues values = entryValues(info);
    std::optional<StatisticsValues> statisticValues;
    if (statistics != nullptr) {
        statisticValues = statisticsValues(*statistics);
    }
    access_.update([&](ComponentStore& store) {
        if (!attached_) {
            return;
        }
        // A request beyond the current count has no entry, but the statistics are still stored.
        if (const EntryHandles* e = entry(store, info.requestNr)) {
            storeEntry(store, *e, values);
        }
        if (statisticValues) {
            storeStatistics(store, *statisticValues);
        }
    });
}

void VirtualAcquisitionSink::publishState(int32_t requestNr, RequestState state) {
    access_.update([&](ComponentStore& store) {
        if (const EntryHandles* e = attached_ ? entry(store, requestNr) : nullptr) {
            // Only State changes here. setInt also touches the entry list that holds State.
            setInt(store, e->members[State], static_cast<int32_t>(state));
        }
    });
}

void VirtualAcquisitionSink::publishStatistics(const AcquisitionStatistics& statistics) {
    // The values are computed before the write lock is taken, as in finishFrame.
    const StatisticsValues values = statisticsValues(statistics);
    access_.update([&](ComponentStore& store) {
        if (attached_) {
            storeStatistics(store, values);
        }
    });
}

VirtualAcquisitionSink::StatisticsValues
VirtualAcquisitionSink::statisticsValues(const AcquisitionStatistics& statistics) {
    StatisticsValues values;
    for (std::size_t i = 0; i < kStatisticsCount; ++i) {
        // Each value comes from its table entry's accessor, in table order.
        values[i] = statisticsMembers()[i].value(statistics);
    }
    return values;
}

void VirtualAcquisitionSink::storeStatistics(ComponentStore& store,
                                             const StatisticsValues& values) const {
    bool changed = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Handle handle = statistics_[i];
        const Component* c = handle == -1 ? nullptr : store.find(handle);
        Number before;
        // Unchanged counters keep their change counters still.
        if (c != nullptr && c->property && c->property->number(0, before) == ZK_OK &&
            !(before == values[i])) {
            storeNumbers(store, handle, {&values[i], 1});
            changed = true;
        }
    }
    // The Statistics list's counter moves once, and only when at least one value differed.
    if (changed) {
        store.touch(statisticsList_);
    }
}

} // namespace zkdm
