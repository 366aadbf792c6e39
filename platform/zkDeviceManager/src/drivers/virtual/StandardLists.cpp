/*
 * Holds the fixed tables that a virtual device's standard lists are built from: the members of the
 * device's entry, the components of each request entry, and the acquisition statistics. Each entry
 * member pairs a name and a role with a lambda that creates the property from the device
 * description. Serial, state, product and request counts therefore come from the parsed
 * description, while the other members get fixed defaults. The request entry table is built once
 * on first use; the statistics table is constexpr, and each of its rows reads one field of
 * AcquisitionStatistics into a Number.
 */
#include "StandardLists.h"

#include <algorithm>

namespace zkdm::standard {
namespace {

// RO passes no flags, and RW adds ZK_CF_WRITE.
constexpr std::int32_t RO = 0;
constexpr std::int32_t RW = ZK_CF_WRITE;

using D = const DeviceDescription&;
using B = TreeBuilder&;

// Built on the first call. DesiredAccess shows every mode but the first, 'None'; GrantedAccess
// shows all four.
const std::vector<Choice>& accessModes() {
    static const std::vector<Choice> modes =
        intChoices({{"None", 0}, {"ReadOnly", 1}, {"Control", 2}, {"Exclusive", 3}});
    return modes;
}

// Each lambda gets the builder, the handle of the entry list and the device description, and
// returns the handle it created. entryMembers and isEntryMember see the rows in this order.
const EntryMember kEntryMembers[] = {
    {"DeviceClass", EntryRole::None,
     [](B b, Handle e, D d) {
         // The value comes from the description and is 1, Camera, unless the description sets it.
         return b.integer(
             e, "DeviceClass", d.deviceClass, RO, "The kind of device.",
             withChoices(intChoices(
                 {{"Unknown", 0}, {"Camera", 1}, {"FrameGrabber", 2}, {"IOController", 3}})));
     }},
    {"Family", EntryRole::None,
     [](B b, Handle e, D d) { return b.text(e, "Family", d.family, RO, "The device family."); }},
    {"Product", EntryRole::None,
     [](B b, Handle e, D d) { return b.text(e, "Product", d.product, RO, "The product name."); }},
    {"Capabilities", EntryRole::None,
     [](B b, Handle e, D) {
         // Fixed at 3, SnapAndLive, whatever the description says.
         return b.integer(e, "Capabilities", 3, RO, "What the device can do.",
                          withChoices(intChoices({{"None", 0}, {"Snap", 1}, {"SnapAndLive", 3}})));
     }},
    {"Serial", EntryRole::None,
     [](B b, Handle e, D d) { return b.text(e, "Serial", d.serial, RO, "The serial number."); }},
    {"State", EntryRole::State,
     [](B b, Handle e, D d) {
         // The state comes from the description and is 1, Present, by default.
         return b.integer(
             e, "State", d.state, RO, "Whether the device is present.",
             withChoices(intChoices({{"Absent", 0}, {"Present", 1}, {"Unreachable", 2}})));
     }},
    {"DeviceID", EntryRole::None,
     [](B b, Handle e, D d) {
         // Writable, and limited to 0 through 250 in steps of 1. It starts at the description's
         // deviceId, which is 0 by default.
         return b.integer(e, "DeviceID", d.deviceId, RW,
                          "A user-defined number that tells devices apart.",
                          withRange(Number{0, 0}, Number{250, 0}, Number{1, 0}));
     }},
    {"DeviceVersion", EntryRole::None,
     [](B b, Handle e, D d) {
         return b.text(e, "DeviceVersion", d.deviceVersion, RO, "Hardware version.");
     }},
    {"FirmwareVersion", EntryRole::None,
     [](B b, Handle e, D d) {
         // Shown in hexadecimal, so the default value 1 reads as 0x1.
         return b.integer(e, "FirmwareVersion", d.firmwareVersion, RO, "Firmware version.",
                          withFormat("0x%x"));
     }},
    {"LoadSettings", EntryRole::None,
     [](B b, Handle e, D) {
         return b.integer(
             e, "LoadSettings", 0, RW, "Which stored setting the device loads when it opens.",
             withChoices(intChoices({{"Default", 0}, {"UserSpecified", 1}, {"NoLoad", 2}})));
     }},
    {"AutoLoadSettingOrder", EntryRole::None,
     [](B b, Handle e, D) {
         // The default search order is kept as one '|'-separated text, and it is writable.
         return b.text(e, "AutoLoadSettingOrder", "Specific|Family|Product|DeviceClass", RW,
                       "The order in which stored settings are looked for.");
     }},
    {"InterfaceLayout", EntryRole::None,
     [](B b, Handle e, D) {
         return b.integer(e, "InterfaceLayout", 1, RW, "How the device publishes its features.",
                          withChoices(intChoices({{"DeviceSpecific", 1}, {"GenICam", 2}})));
     }},
    {"CustomDataDirectory", EntryRole::None,
     [](B b, Handle e, D) {
         return b.text(e, "CustomDataDirectory", "", RW, "Where device-specific data is kept.");
     }},
    {"DefaultRequestCount", EntryRole::DefaultRequestCount,
     [](B b, Handle e, D d) {
         // Starts at the description's requestCount (8 by default). The range is limited to 1
         // through maxRequestCount (128 by default) and sets no step.
         return b.integer(e, "DefaultRequestCount", d.requestCount, RW,
                          "The number of requests after opening.",
                          withRange(Number{1, 0}, Number{d.maxRequestCount, 0}));
     }},
    {"ResultQueueCount", EntryRole::None,
     [](B b, Handle e, D) {
         return b.integer(e, "ResultQueueCount", 1, RW, "The number of result queues.",
                          withRange(Number{1, 0}, Number{8, 0}));
     }},
    {"AllowUnrecommendedFeatures", EntryRole::None,
     [](B b, Handle e, D) {
         return b.integer(e, "AllowUnrecommendedFeatures", 0, RW,
                          "Shows features meant for experts.",
                          withChoices(intChoices({{"False", 0}, {"True", 1}})));
     }},
    {"AcquisitionStartStopBehaviour", EntryRole::None,
     [](B b, Handle e, D) {
         return b.integer(e, "AcquisitionStartStopBehaviour", 0, RW,
                          "Who starts and stops the acquisition.",
                          withChoices(intChoices({{"Default", 0}, {"User", 1}})));
     }},
    {"HWUpdateResult", EntryRole::None,
     [](B b, Handle e, D) {
         // UpdateFailed is -1, so these values are not in order.
         return b.integer(
             e, "HWUpdateResult", 0, RO, "The outcome of the last firmware update.",
             withChoices(intChoices(
                 {{"NoUpdatePerformed", 0}, {"UpdateSuccessful", 1}, {"UpdateFailed", -1}})));
     }},
    {"DesiredAccess", EntryRole::DesiredAccess,
     [](B b, Handle e, D) {
         // begin() + 1 drops 'None', so DesiredAccess offers ReadOnly, Control and Exclusive. It
         // starts at 2, Control.
         return b.integer(
             e, "DesiredAccess", 2, RW, "The access asked for when opening.",
             withChoices(std::vector<Choice>(accessModes().begin() + 1, accessModes().end())));
     }},
    {"GrantedAccess", EntryRole::GrantedAccess,
     [](B b, Handle e, D) {
         return b.integer(e, "GrantedAccess", 0, RO, "The access granted while open.",
                          withChoices(accessModes()));
     }},
    {"UserData", EntryRole::None,
     [](B b, Handle e, D) {
         // The only member that builds a list. The handle returned is that list's, with its four
         // children already created under it.
         Handle userData = b.list(e, "UserData", "Data the user keeps in the device.");
         b.integer(userData, "ReconnectBehaviour", 0, RW,
                   "What happens when the device comes back.",
                   withChoices(intChoices({{"DoNothing", 0}, {"ReopenDevice", 1}})));
         b.integer(userData, "MemoryAvailable_bytes", 4096, RO, "Memory for user data entries.");
         b.integer(userData, "MemoryConsumed_bytes", 0, RO, "Memory the entries use.");
         // Entries starts as an empty list.
         b.list(userData, "Entries", "The user data entries.");
         return userData;
     }},
};

// Rows are appended in tree order, each list before its members, because buildRequestEntry finds a
// member's parent among the lists already built.
std::vector<RequestEntryComponent> makeRequestEntry() {
    using K = RequestEntryComponent::Kind;
    const NumberSpec none;
    const NumberSpec twoDecimals = withFormat("%.2f");
    std::vector<RequestEntryComponent> c;
    // Left at their defaults, the arguments give a row with no published role, an empty number
    // spec, no documentation and initial value 0. Most rows pass only a path, a kind and a role.
    auto add = [&c](std::string_view path, K kind, std::optional<RequestMember> published = {},
                    NumberSpec number = {}, std::string_view doc = {}, std::int64_t initial = 0) {
        c.push_back({path, kind, doc, std::move(number), initial, published});
    };
    // Result and State have no '/' in their paths, so they sit directly in the entry.
    add("Result", K::Int32, Result,
        withChoices(intChoices({{"OK", 0},
                                {"Aborted", 1},
                                {"Timeout", -1},
                                {"Error", -2},
                                {"DeviceRemoved", -3},
                                {"OutOfMemory", -4}})),
        "The outcome of the request.");
    add("State", K::Int32, State,
        withChoices(intChoices(
            {{"Idle", 0}, {"Waiting", 1}, {"Capturing", 2}, {"Ready", 3}, {"InUse", 4}})),
        "Where the request is.");

    add("Info", K::List, {}, none, "What the image was taken with.");
    add("Info/FrameID", K::Int32, FrameID);
    add("Info/FrameNr", K::Int32, FrameNr);
    add("Info/ExposeStart_us", K::Int32, ExposeStart);
    add("Info/ExposeTime_us", K::Int32, ExposeTime);
    add("Info/TransferDelay_us", K::Int32);
    // Double rows here show two decimals through twoDecimals; integer rows use the empty spec.
    add("Info/Gain_dB", K::Double, Gain, twoDecimals);
    add("Info/TimeStamp_us", K::Int64, TimeStamp);
    add("Info/SettingUsed", K::Int32);
    add("Info/ImageAverage", K::Double, ImageAverage, twoDecimals);
    add("Info/VideoChannel", K::Int32);
    add("Info/CameraOutputUsed", K::Int32, CameraOutputUsed,
        withChoices(intChoices({{"Auto", 0}, {"Mono", 1}, {"RGB", 2}})));
    add("Info/LineCounter", K::Int32);
    add("Info/MissingData_pc", K::Double, {}, twoDecimals);
    add("Info/IOStatesAtExposureStart", K::Int32);
    add("Info/IOStatesAtExposureEnd", K::Int32);

    add("ChunkData", K::List, {}, none, "Data the device sent with the image.");
    add("ChunkData/ChunkOffsetX", K::Int64, ChunkOffsetX);
    add("ChunkData/ChunkOffsetY", K::Int64, ChunkOffsetY);
    add("ChunkData/ChunkWidth", K::Int64, ChunkWidth);
    add("ChunkData/ChunkHeight", K::Int64, ChunkHeight);
    add("ChunkData/ChunkPixelFormat", K::Int64, ChunkPixelFormat);
    add("ChunkData/ChunkDynamicRangeMin", K::Int64);
    add("ChunkData/ChunkDynamicRangeMax", K::Int64);
    add("ChunkData/ChunkTimestamp", K::Int64, ChunkTimestamp);
    add("ChunkData/ChunkLineStatusAll", K::Int64);
    add("ChunkData/ChunkCounterValue", K::Int64, ChunkCounterValue);
    add("ChunkData/ChunkTimers", K::List, {}, none, "Timer values sent with the image.");
    // ChunkTimers is two levels deep, so its row comes after both ChunkData and
    // ChunkData/ChunkTimers.
    add("ChunkData/ChunkTimers/ChunkTimerValue", K::Double);

    add("Image", K::List, {}, none, "The image buffer of the request.");
    add("Image/MemoryMode", K::Int32, {},
        withChoices(intChoices({{"Default", 0}, {"UserSupplied", 1}})));
    add("Image/PixelFormat", K::Int32, PixelFormat,
        withChoices(intChoices({{"Raw", 0},
                                {"Mono8", 1},
                                {"Mono16", 2},
                                {"RGBx888Packed", 3},
                                {"YUV422Packed", 4},
                                {"RGB888Planar", 5},
                                {"Mono10", 6},
                                {"Mono12", 7},
                                {"Mono14", 8},
                                {"RGB888Packed", 9},
                                {"YUV422Planar", 12}})));
    // Data and Footer are pointers; buildRequestEntry creates them with no initial value.
    add("Image/Data", K::Pointer, Data);
    add("Image/Size", K::Int32, Size);
    add("Image/Footer", K::Pointer);
    add("Image/FooterSize", K::Int32);
    add("Image/PixelPitch", K::Int32, PixelPitch);
    add("Image/ChannelCount", K::Int32, ChannelCount);
    add("Image/ChannelOffset", K::Int32, ChannelOffset);
    add("Image/ChannelBitDepth", K::Int32, ChannelBitDepth);
    add("Image/LinePitch", K::Int32, LinePitch);
    add("Image/ChannelDesc", K::Text, ChannelDesc);
    add("Image/BytesPerPixel", K::Int32, BytesPerPixel);
    add("Image/OffsetX", K::Int32, OffsetX);
    add("Image/OffsetY", K::Int32, OffsetY);
    add("Image/Width", K::Int32, Width);
    add("Image/WidthTotal", K::Int32, WidthTotal);
    add("Image/Height", K::Int32, Height);
    add("Image/HeightTotal", K::Int32, HeightTotal);
    // This is the only row with an initial value other than 0: -1, Undefined.
    add("Image/BayerMosaicParity", K::Int32, {},
        withChoices(intChoices({{"Undefined", -1},
                                {"GreenFollowedByRed", 0},
                                {"GreenFollowedByBlue", 1},
                                {"RedFollowedByGreen", 2},
                                {"BlueFollowedByGreen", 3}})),
        {}, -1);
    return c;
}

using S = const AcquisitionStatistics&;
constexpr ValueKind I = ValueKind::Int32;
constexpr ValueKind R = ValueKind::Double;
constexpr std::string_view kSeconds = "%.6f";
constexpr std::string_view kTwoDecimals = "%.2f";

// Each row gives a name, a kind, documentation, a display format and a function that reads its
// value. Integer rows put the count in the first part of Number, and real rows put the value in
// the second.
constexpr std::array<StatisticsMember, kStatisticsCount> kStatisticsMembers = {{
    {"CaptureTime_s", R, "Time from request to finished capture.", kSeconds,
     [](S s) {
         return Number{0, s.captureTime_s};
     }},
    {"ErrorCount",
     I,
     "Requests that failed.",
     {},
     [](S s) {
         return Number{s.errorCount, 0};
     }},
    {"AbortedRequestsCount",
     I,
     "Requests given back unprocessed.",
     {},
     [](S s) {
         return Number{s.abortedRequestsCount, 0};
     }},
    {"TimedOutRequestsCount",
     I,
     "Requests that timed out.",
     {},
     [](S s) {
         return Number{s.timedOutRequestsCount, 0};
     }},
    {"FramesPerSecond", R, "Frames per second of the last second.", kTwoDecimals,
     [](S s) {
         return Number{0, s.framesPerSecond};
     }},
    {"FrameCount",
     I,
     "Frames captured.",
     {},
     [](S s) {
         return Number{s.frameCount, 0};
     }},
    {"ImageProcTime_s", R, "Time spent processing an image.", kSeconds,
     [](S s) {
         return Number{0, s.imageProcTime_s};
     }},
    {"FormatConvertTime_s", R, "Time spent converting pixel formats.", kSeconds,
     [](S s) {
         return Number{0, s.formatConvertTime_s};
     }},
    {"QueueTime_s", R, "Time a request waited in the queue.", kSeconds,
     [](S s) {
         return Number{0, s.queueTime_s};
     }},
    {"LostImagesCount",
     I,
     "Images lost for want of a request.",
     {},
     [](S s) {
         return Number{s.lostImagesCount, 0};
     }},
    {"FramesIncompleteCount",
     I,
     "Frames with missing data.",
     {},
     [](S s) {
         return Number{s.framesIncompleteCount, 0};
     }},
    {"MissingDataAverage_pc", R, "Average share of missing data.", kTwoDecimals,
     [](S s) {
         return Number{0, s.missingDataAverage_pc};
     }},
    {"RetransmitCount",
     ValueKind::Int64,
     "Packets sent again.",
     {},
     [](S s) {
         // RetransmitCount is the only Int64 statistic; its count still goes in the first part of
         // Number.
         return Number{s.retransmitCount, 0};
     }},
}};

} // namespace

std::span<const EntryMember> entryMembers() {
    // Returns the table in its declared order.
    return kEntryMembers;
}

bool isEntryMember(std::string_view name) {
    // A linear search by exact, case-sensitive name over the entry table.
    return std::any_of(std::begin(kEntryMembers), std::end(kEntryMembers),
                       [&](const EntryMember& m) { return m.name == name; });
}

const std::vector<RequestEntryComponent>& requestEntryComponents() {
    // The language initializes a function-local static once, even on concurrent first calls. Every
    // request entry then shares this one table.
    static const std::vector<RequestEntryComponent> components = makeRequestEntry();
    return components;
}

std::span<const StatisticsMember, kStatisticsCount> statisticsMembers() {
    return kStatisticsMembers;
}

void buildStatisticsMembers(TreeBuilder& b, Handle statistics) {
    // Every statistic starts at 0 and is read-only. A row with an empty format gets withFormat of
    // an empty string. Int32, and any kind not named in the switch, takes the integer branch.
    for (const StatisticsMember& member : statisticsMembers()) {
        const std::string name(member.name);
        const std::string doc(member.documentation);
        const NumberSpec shownAs = withFormat(std::string(member.format));
        switch (member.kind) {
        case ValueKind::Double:
            b.real(statistics, name, 0, RO, doc, shownAs);
            break;
        case ValueKind::Int64:
            b.integer64(statistics, name, 0, RO, doc, shownAs);
            break;
        default:
            b.integer(statistics, name, 0, RO, doc, shownAs);
            break;
        }
    }
}

} // namespace zkdm::standard
