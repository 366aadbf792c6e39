#include "RequestEntry.h"

namespace zkdm {
namespace {

constexpr std::int32_t RO = 0;

} // namespace

Handle buildRequestEntry(TreeBuilder& b, int index) {
    Handle entry =
        b.list(-1, "Entry " + std::to_string(index), "Request " + std::to_string(index) + ".");
    b.integer(entry, "Result", 0, RO, "The outcome of the request.",
              withChoices(intChoices({{"OK", 0},
                                      {"Aborted", 1},
                                      {"Timeout", -1},
                                      {"Error", -2},
                                      {"DeviceRemoved", -3},
                                      {"OutOfMemory", -4}})));
    b.integer(entry, "State", 0, RO, "Where the request is.",
              withChoices(intChoices(
                  {{"Idle", 0}, {"Waiting", 1}, {"Capturing", 2}, {"Ready", 3}, {"InUse", 4}})));

    Handle info = b.list(entry, "Info", "What the image was taken with.");
    for (const char* name :
         {"FrameID", "FrameNr", "ExposeStart_us", "ExposeTime_us", "TransferDelay_us"}) {
        b.integer(info, name, 0, RO, "");
    }
    b.real(info, "Gain_dB", 0, RO, "", withFormat("%.2f"));
    b.integer64(info, "TimeStamp_us", 0, RO, "");
    b.integer(info, "SettingUsed", 0, RO, "");
    b.real(info, "ImageAverage", 0, RO, "", withFormat("%.2f"));
    b.integer(info, "VideoChannel", 0, RO, "");
    b.integer(info, "CameraOutputUsed", 0, RO, "",
              withChoices(intChoices({{"Auto", 0}, {"Mono", 1}, {"RGB", 2}})));
    b.integer(info, "LineCounter", 0, RO, "");
    b.real(info, "MissingData_pc", 0, RO, "", withFormat("%.2f"));
    b.integer(info, "IOStatesAtExposureStart", 0, RO, "");
    b.integer(info, "IOStatesAtExposureEnd", 0, RO, "");

    Handle chunks = b.list(entry, "ChunkData", "Data the device sent with the image.");
    for (const char* name : {"ChunkOffsetX", "ChunkOffsetY", "ChunkWidth", "ChunkHeight",
                             "ChunkPixelFormat", "ChunkDynamicRangeMin", "ChunkDynamicRangeMax",
                             "ChunkTimestamp", "ChunkLineStatusAll", "ChunkCounterValue"}) {
        b.integer64(chunks, name, 0, RO, "");
    }
    Handle timers = b.list(chunks, "ChunkTimers", "Timer values sent with the image.");
    b.real(timers, "ChunkTimerValue", 0, RO, "");

    Handle image = b.list(entry, "Image", "The image buffer of the request.");
    b.integer(image, "MemoryMode", 0, RO, "",
              withChoices(intChoices({{"Default", 0}, {"UserSupplied", 1}})));
    b.integer(image, "PixelFormat", 0, RO, "",
              withChoices(intChoices({{"Raw", 0},
                                      {"Mono8", 1},
                                      {"Mono16", 2},
                                      {"RGBx888Packed", 3},
                                      {"YUV422Packed", 4},
                                      {"RGB888Planar", 5},
                                      {"Mono10", 6},
                                      {"Mono12", 7},
                                      {"Mono14", 8},
                                      {"YUV422Planar", 12}})));
    b.pointer(image, "Data", RO, "");
    b.integer(image, "Size", 0, RO, "");
    b.pointer(image, "Footer", RO, "");
    for (const char* name : {"FooterSize", "PixelPitch", "ChannelCount", "ChannelOffset",
                             "ChannelBitDepth", "LinePitch"}) {
        b.integer(image, name, 0, RO, "");
    }
    b.text(image, "ChannelDesc", "", RO, "");
    for (const char* name :
         {"BytesPerPixel", "OffsetX", "OffsetY", "Width", "WidthTotal", "Height", "HeightTotal"}) {
        b.integer(image, name, 0, RO, "");
    }
    b.integer(image, "BayerMosaicParity", -1, RO, "",
              withChoices(intChoices({{"Undefined", -1},
                                      {"GreenFollowedByRed", 0},
                                      {"GreenFollowedByBlue", 1},
                                      {"RedFollowedByGreen", 2},
                                      {"BlueFollowedByGreen", 3}})));
    return entry;
}

std::size_t requestEntrySize() {
    static const std::size_t size = [] {
        ComponentStore scratch;
        TreeBuilder b(scratch, scratch.addSegment());
        buildRequestEntry(b, 0);
        return kMaxComponentsPerSegment - scratch.room(b.segment());
    }();
    return size;
}

} // namespace zkdm
