/*
 * Connects the acquisition engine to a virtual device's driver tree. The constructor resolves the
 * frame-setting and statistics handles once, while each request's entry members are resolved the
 * first time they are needed and cached by request number. The engine calls startFrame, which
 * marks the request as in the driver and returns the settings read from the tree, then
 * finishFrame, which writes the frame's result and layout and, optionally, statistics into the
 * tree; publishState and publishStatistics update the same members in between. Each of these runs
 * inside Library::instance().updateStore and does nothing once detach has cleared attached_.
 */
#include "VirtualAcquisitionSink.h"

#include "Library.h"

#include <climits>
#include <string>

namespace zkdm {
namespace {

// The path of each entry member below "Entry k", in the order of the Member enumeration.
constexpr std::array<const char*, 33> kMemberPaths = {
    "Result",
    "State",
    "Info/FrameID",
    "Info/FrameNr",
    "Info/ExposeStart_us",
    "Info/ExposeTime_us",
    "Info/Gain_dB",
    "Info/TimeStamp_us",
    "Info/ImageAverage",
    "Info/CameraOutputUsed",
    "ChunkData/ChunkOffsetX",
    "ChunkData/ChunkOffsetY",
    "ChunkData/ChunkWidth",
    "ChunkData/ChunkHeight",
    "ChunkData/ChunkPixelFormat",
    "ChunkData/ChunkTimestamp",
    "ChunkData/ChunkCounterValue",
    "Image/PixelFormat",
    "Image/Data",
    "Image/Size",
    "Image/PixelPitch",
    "Image/ChannelCount",
    "Image/ChannelOffset",
    "Image/ChannelBitDepth",
    "Image/LinePitch",
    "Image/ChannelDesc",
    "Image/BytesPerPixel",
    "Image/OffsetX",
    "Image/OffsetY",
    "Image/Width",
    "Image/WidthTotal",
    "Image/Height",
    "Image/HeightTotal",
};

// The names the frame settings are found by below the setting list, in Setting order.
constexpr std::array<const char*, 11> kSettingNames = {
    "PixelFormat",   "Width",         "Height",         "OffsetX",
    "OffsetY",       "ExposeTime_us", "Gain_dB",        "FrameRate_Hz",
    "FrameRateMode", "TestImageMode", "TestImageSpeed",
};

// The test image a "TestImageMode" text asks for; "Moving..." patterns move at the speed.
TestPattern patternNamed(std::string_view mode, bool& moving) {
    // moving depends only on the "Moving" prefix. Exact texts choose black for "Off", the
    // checkerboard or the noise; every other text, each "Moving" one included, yields bands.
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
    return TestPattern::Bands;
}

// The "Statistics" members and where their values come from.
struct StatisticsMember {
    const char* name;
    Number (*value)(const AcquisitionStatistics&);
};
using S = const AcquisitionStatistics&;
// Each value function fills the integer half of Number for counters and the double half for rates,
// times and percentages, leaving the other half zero. The table order also fixes the order of
// statistics_.
constexpr std::array<StatisticsMember, 13> kStatistics = {{
    {"FramesPerSecond",
     [](S s) {
         return Number{0, s.framesPerSecond};
     }},
    {"FrameCount",
     [](S s) {
         return Number{s.frameCount, 0};
     }},
    {"ErrorCount",
     [](S s) {
         return Number{s.errorCount, 0};
     }},
    {"AbortedRequestsCount",
     [](S s) {
         return Number{s.abortedRequestsCount, 0};
     }},
    {"TimedOutRequestsCount",
     [](S s) {
         return Number{s.timedOutRequestsCount, 0};
     }},
    {"LostImagesCount",
     [](S s) {
         return Number{s.lostImagesCount, 0};
     }},
    {"FramesIncompleteCount",
     [](S s) {
         return Number{s.framesIncompleteCount, 0};
     }},
    {"CaptureTime_s",
     [](S s) {
         return Number{0, s.captureTime_s};
     }},
    {"ImageProcTime_s",
     [](S s) {
         return Number{0, s.imageProcTime_s};
     }},
    {"FormatConvertTime_s",
     [](S s) {
         return Number{0, s.formatConvertTime_s};
     }},
    {"QueueTime_s",
     [](S s) {
         return Number{0, s.queueTime_s};
     }},
    {"MissingDataAverage_pc",
     [](S s) {
         return Number{0, s.missingDataAverage_pc};
     }},
    {"RetransmitCount",
     [](S s) {
         return Number{s.retransmitCount, 0};
     }},
}};

// Written to "CameraOutputUsed": 2 for the pixel formats isColour accepts and 1 for all others.
constexpr int32_t kCameraOutputMono = 1;
constexpr int32_t kCameraOutputRgb = 2;

// Library-owned values are stored directly: the properties are read-only to callers.
void setNumbers(ComponentStore& store, Handle h, std::initializer_list<Number> values) {
    // Does nothing for a -1 handle, a handle the store no longer finds, a component without
    // property data or a non-numeric property. Values go to index 0 upward and the property is
    // then truncated to their count, so one value written into a three-element property leaves one
    // element. touch follows only a write that happened.
    Component* c = h == -1 ? nullptr : store.find(h);
    if (c == nullptr || !c->property || !c->property->isNumeric()) {
        return;
    }
    std::size_t index = 0;
    for (const Number& value : values) {
        c->property->store(index++, value);
    }
    c->property->truncate(values.size());
    store.touch(h);
}

// The integer goes into the first half of Number with the double half zero; setDouble does the
// reverse.
void setInt(ComponentStore& store, Handle h, int64_t value) {
    setNumbers(store, h, {{value, 0}});
}
void setDouble(ComponentStore& store, Handle h, double value) {
    setNumbers(store, h, {{0, value}});
}

// Follows the same steps as setNumbers for text properties and skips numeric ones.
void setTexts(ComponentStore& store, Handle h, const std::vector<std::string>& values) {
    Component* c = h == -1 ? nullptr : store.find(h);
    if (c == nullptr || !c->property || c->property->isNumeric()) {
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        c->property->storeText(i, values[i]);
    }
    c->property->truncate(values.size());
    store.touch(h);
}

// Both 4:2:2 formats count as colour, alongside the packed and planar RGB layouts.
bool isColour(int32_t pixelFormat) {
    return pixelFormat == ZK_PF_RGBX888_PACKED || pixelFormat == ZK_PF_RGB888_PLANAR ||
           pixelFormat == ZK_PF_YUV422_PACKED || pixelFormat == ZK_PF_YUV422_PLANAR;
}

} // namespace

VirtualAcquisitionSink::VirtualAcquisitionSink(const ComponentStore& store, Handle setting,
                                               Handle requests, Handle statistics)
    : requests_(requests) {
    // Each frame setting is searched at any depth below the setting list. Without a setting list
    // all of them stay -1, and readSettings then keeps the defaults.
    for (std::size_t i = 0; i < SettingCount; ++i) {
        settings_[i] = setting == -1 ? -1 : store.findBelow(setting, kSettingNames[i], INT_MAX);
    }
    // The description's exposure shows the full pattern; more exposure or gain clips it.
    if (const Component* c = settings_[SettingExposeTime] == -1
                                 ? nullptr
                                 : store.find(settings_[SettingExposeTime])) {
        Number n;
        if (c->property && c->property->number(0, n) == ZK_OK) {
            const double exposure =
                c->property->kind() == ValueKind::Double ? n.d : static_cast<double>(n.i);
            // Only a positive exposure replaces the 10000 µs fallback; a double exposure is taken
            // as it is, an integer one is converted.
            referenceExposure_us_ = exposure > 0 ? exposure : referenceExposure_us_;
        }
    }
    for (const StatisticsMember& member : kStatistics) {
        // Statistics members are looked up as direct children only; a missing one keeps -1, and
        // writeStatistics skips it.
        statistics_.push_back(store.findChild(statistics, member.name));
    }
}

const VirtualAcquisitionSink::EntryHandles* VirtualAcquisitionSink::entry(ComponentStore& store,
                                                                          int32_t requestNr) {
    if (requestNr < 0) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(requestNr);
    if (index >= entries_.size()) {
        // The cache grows to cover requestNr: with two slots cached, request 4 resizes it to five,
        // and slots 2 and 3 stay unresolved until they are asked for.
        entries_.resize(index + 1);
    }
    if (!entries_[index]) {
        const Handle list = store.findChild(requests_, "Entry " + std::to_string(requestNr));
        // Nothing is cached when the entry list is missing, so a later call looks for it again.
        if (list == -1) {
            return nullptr;
        }
        EntryHandles handles;
        for (std::size_t m = 0; m < MemberCount; ++m) {
            // Members are resolved by relative path in Member order; a member that cannot be found
            // stays -1, and the setters skip it.
            handles[m] = store.resolvePath(list, kMemberPaths[m]);
        }
        entries_[index] = handles;
    }
    // A request beyond the current request count has no entry in the list right now.
    return store.find((*entries_[index])[Result]) != nullptr ? &*entries_[index] : nullptr;
}

CaptureSettings VirtualAcquisitionSink::readSettings(const ComponentStore& store) const {
    CaptureSettings settings;
    // Copies element 0 of a setting into the field's own type, taking the double or the integer
    // half by the property's kind. A missing or unreadable setting leaves the CaptureSettings
    // default in place.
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
    // The reference exposure comes from the constructor, not from the tree, so it stays fixed
    // while the exposure setting changes.
    settings.referenceExposure_us = referenceExposure_us_;
    read(SettingFrameRate, settings.frameRate_Hz);
    int32_t asFastAsPossible = 0;
    read(SettingFrameRateMode, asFastAsPossible);
    // A nonzero "FrameRateMode" replaces the rate with 0.0, whatever "FrameRate_Hz" holds.
    if (asFastAsPossible != 0) {
        settings.frameRate_Hz = 0.0;
    }
    const Component* mode = settings_[SettingTestImageMode] == -1
                                ? nullptr
                                : store.find(settings_[SettingTestImageMode]);
    std::string modeText;
    // Pattern and speed change only when the mode text can be read; for patterns whose name does
    // not start with "Moving", the speed is forced to 0.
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

void VirtualAcquisitionSink::writeResult(ComponentStore& store, const FrameInfo& info) {
    // The result of a request that has no entry right now is dropped.
    const EntryHandles* e = entry(store, info.requestNr);
    if (e == nullptr) {
        return;
    }
    const EntryHandles& h = *e;
    // State is set to Ready before the result and the frame data are filled in, all within the
    // same store update.
    setInt(store, h[State], static_cast<int32_t>(RequestState::Ready));
    setInt(store, h[Result], static_cast<int32_t>(info.result));
    const FrameLayout empty{};
    // Without a layout, every member derived from the layout is written from a default
    // FrameLayout.
    const FrameLayout& layout = info.layout ? *info.layout : empty;
    setInt(store, h[FrameID], info.frameId);
    // FrameNr, like ChunkCounterValue, repeats the frame id.
    setInt(store, h[FrameNr], info.frameId);
    // Only the low 31 bits of the exposure start are kept, so the stored value is never negative:
    // 2147483653 becomes 5.
    setInt(store, h[ExposeStart], info.exposeStart_us & INT32_MAX);
    setInt(store, h[ExposeTime], info.exposeTime_us);
    setDouble(store, h[Gain], info.gain_dB);
    setInt(store, h[TimeStamp], info.timeStamp_us);
    setDouble(store, h[ImageAverage], info.imageAverage);
    setInt(store, h[CameraOutputUsed],
           isColour(layout.pixelFormat) ? kCameraOutputRgb : kCameraOutputMono);
    setInt(store, h[ChunkOffsetX], info.offsetX);
    setInt(store, h[ChunkOffsetY], info.offsetY);
    setInt(store, h[ChunkWidth], layout.width);
    setInt(store, h[ChunkHeight], layout.height);
    setInt(store, h[ChunkPixelFormat], layout.pixelFormat);
    setInt(store, h[ChunkTimestamp], info.timeStamp_us);
    setInt(store, h[ChunkCounterValue], info.frameId);

    setInt(store, h[PixelFormat], layout.pixelFormat);
    // The buffer's address is stored as an integer, so the entry's Data member carries the
    // pointer.
    setInt(store, h[Data], reinterpret_cast<std::intptr_t>(info.data));
    setInt(store, h[Size], static_cast<int64_t>(layout.size));
    // The pixel pitch comes from the first channel only.
    setInt(store, h[PixelPitch], layout.channels[0].pixelPitch);
    setInt(store, h[ChannelCount], layout.channelCount);
    std::vector<Number> offsets;
    std::vector<Number> depths;
    std::vector<std::string> names;
    for (int32_t c = 0; c < layout.channelCount; ++c) {
        const ChannelLayout& channel = layout.channel(c);
        offsets.push_back({channel.offset, 0});
        depths.push_back({channel.bitDepth, 0});
        names.emplace_back(channel.name);
    }
    // With no channels, one zero offset, one zero depth and one empty name are written, so the
    // three array members still hold a single element.
    if (offsets.empty()) {
        offsets.push_back({});
        depths.push_back({});
        names.emplace_back();
    }
    // Stores every value by index and truncates to the list's length, so the member ends with
    // exactly one element per value given.
    auto setAll = [&](Handle handle, const std::vector<Number>& values) {
        Component* c = handle == -1 ? nullptr : store.find(handle);
        if (c != nullptr && c->property) {
            for (std::size_t i = 0; i < values.size(); ++i) {
                c->property->store(i, values[i]);
            }
            c->property->truncate(values.size());
            store.touch(handle);
        }
    };
    setAll(h[ChannelOffset], offsets);
    setAll(h[ChannelBitDepth], depths);
    setTexts(store, h[ChannelDesc], names);
    setInt(store, h[LinePitch], layout.linePitch);
    setInt(store, h[BytesPerPixel], layout.bytesPerPixel);
    setInt(store, h[OffsetX], info.offsetX);
    setInt(store, h[OffsetY], info.offsetY);
    setInt(store, h[Width], layout.width);
    // The total width and height equal the frame's own size.
    setInt(store, h[WidthTotal], layout.width);
    setInt(store, h[Height], layout.height);
    setInt(store, h[HeightTotal], layout.height);
}

CaptureSettings VirtualAcquisitionSink::startFrame(int32_t requestNr) {
    CaptureSettings settings;
    Library::instance().updateStore([&](ComponentStore& store) {
        // Once detached, the default CaptureSettings are returned.
        if (!attached_) {
            return;
        }
        if (const EntryHandles* e = entry(store, requestNr)) {
            // The request is marked as in the driver before its settings are read, in the same
            // store update.
            setInt(store, (*e)[State], static_cast<int32_t>(RequestState::InDriver));
        }
        settings = readSettings(store);
    });
    return settings;
}

void VirtualAcquisitionSink::finishFrame(const FrameInfo& info,
                                         const AcquisitionStatistics* statistics) {
    Library::instance().updateStore([&](ComponentStore& store) {
        if (!attached_) {
            return;
        }
        writeResult(store, info);
        // Statistics are optional; with a null pointer only the result is written.
        if (statistics != nullptr) {
            writeStatistics(store, *statistics);
        }
    });
}

void VirtualAcquisitionSink::publishState(int32_t requestNr, RequestState state) {
    Library::instance().updateStore([&](ComponentStore& store) {
        if (const EntryHandles* e = attached_ ? entry(store, requestNr) : nullptr) {
            setInt(store, (*e)[State], static_cast<int32_t>(state));
        }
    });
}

void VirtualAcquisitionSink::publishStatistics(const AcquisitionStatistics& statistics) {
    Library::instance().updateStore([&](ComponentStore& store) {
        if (attached_) {
            writeStatistics(store, statistics);
        }
    });
}

void VirtualAcquisitionSink::writeStatistics(ComponentStore& store,
                                             const AcquisitionStatistics& statistics) const {
    for (std::size_t i = 0; i < kStatistics.size(); ++i) {
        const Handle handle = statistics_[i];
        const Component* c = handle == -1 ? nullptr : store.find(handle);
        // The value is computed for every member, even one whose handle is missing.
        const Number now = kStatistics[i].value(statistics);
        Number before;
        // Unchanged counters keep their change counters still.
        if (c != nullptr && c->property && c->property->number(0, before) == ZK_OK &&
            !(before == now)) {
            // A member whose current value cannot be read as a number is not written either.
            setNumbers(store, handle, {now});
        }
    }
}

} // namespace zkdm
