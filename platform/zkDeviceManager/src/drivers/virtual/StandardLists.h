// What every virtual device has besides what its description holds: the standard members of
// its device entry, the lists generated in its driver tree, the components of each request
// entry and the statistics. The tree builder (VirtualDevice), the description reader (which
// keeps descriptions from naming them) and the frame publisher (VirtualAcquisitionSink) all
// read these tables, so a name is written once.
#pragma once

#include "Description.h"
#include "core/store/TreeBuilder.h"
#include "drivers/virtual/capture/AcquisitionEngine.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zkdm::standard {

// The driver lists the library makes whole; a description may not name them.
inline constexpr std::string_view kRequests = "Requests";
inline constexpr std::string_view kImageRequestControls = "ImageRequestControls";
inline constexpr std::string_view kStatistics = "Statistics";
inline constexpr std::array<std::string_view, 3> kGeneratedDriverLists = {
    kRequests, kImageRequestControls, kStatistics};
// Made by the library and completed by the description's own "System" members.
inline constexpr std::string_view kSystem = "System";

// The entry members the device keeps the handle of.
enum class EntryRole { None, State, DefaultRequestCount, DesiredAccess, GrantedAccess };

// A standard member of the device entry, made from the device's description.
struct EntryMember {
    std::string_view name;
    EntryRole role;
    Handle (*build)(TreeBuilder& builder, Handle entry, const DeviceDescription& description);
};
std::span<const EntryMember> entryMembers();
bool isEntryMember(std::string_view name);

// The components of a request entry that each finished frame fills, in the order the frame
// publisher fills them.
enum RequestMember : std::size_t {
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
    RequestMemberCount
};

// One component of a request entry "Entry k", all read-only. Lists come before what they hold.
struct RequestEntryComponent {
    enum class Kind { List, Int32, Int64, Double, Text, Pointer };
    std::string_view path; // below the entry
    Kind kind;
    std::string_view documentation;
    NumberSpec number;
    std::int64_t initial = 0;
    std::optional<RequestMember> published;
};
// In tree order.
const std::vector<RequestEntryComponent>& requestEntryComponents();

// A member of "Statistics" and where the acquisition's value for it comes from.
struct StatisticsMember {
    std::string_view name;
    ValueKind kind;
    std::string_view documentation;
    std::string_view format;
    Number (*value)(const AcquisitionStatistics& statistics);
};
inline constexpr std::size_t kStatisticsCount = 13;
// In tree order.
std::span<const StatisticsMember, kStatisticsCount> statisticsMembers();
// Builds the statistics members, all read-only and 0, as entries of `statistics`.
void buildStatisticsMembers(TreeBuilder& builder, Handle statistics);

} // namespace zkdm::standard
