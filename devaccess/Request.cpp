/*
 * Builds a request by binding named components of the device's entry "Entry <requestNr>": its
 * result and state, the "Info" list, the optional "ChunkData" list and the "Image" list. The
 * shared RequestData, with its image record, is made first, so a request whose record cannot be
 * made throws before any binding. The locator's search base moves from list to list, and each
 * bindComponent looks its name up below the current base. scanChunkProperties walks the chunk list
 * recursively to collect timers and counters.
 */
#include "devaccess/Request.h"

#include "devaccess/ComponentLocator.h"
#include "devaccess/DeviceComponentLocator.h"
#include "devaccess/TolvexRevavazException.h"

namespace Tolvex::revavaz {

namespace {

// A request whose image record cannot be made could never show its image: every fetch of it
// would fail. It is refused at once, with what the library answered.
ImageBufferHolder MakeImageRecord(int requestNr) {
    zkResult made = ZK_OK;
    ImageBufferHolder holder = ImageBufferHolder::createForRequest(&made);
    // There is no component to name, hence ZK_INVALID_HANDLE; the request number goes into the
    // extra text instead.
    if (made != ZK_OK) {
        throwFromErrorCode("Tolvex::revavaz::Request::Request", __LINE__, made, ZK_INVALID_HANDLE,
                           "No image record for request " + std::to_string(requestNr));
    }
    return holder;
}

} // namespace

Request::Request(Device* device, int requestNr)
    : m_data(std::in_place, requestNr, MakeImageRecord(requestNr), device) {
    DeviceComponentLocator locator;
    locator.bindSearchBaseList(device, ZK_DLT_REQUEST);
    const zkHandle entry =
        locator.bindSearchBase(locator.searchBase(), "Entry " + std::to_string(requestNr));
    locator.bindComponent(result, "Result");
    locator.bindComponent(state, "State");

    const zkHandle info = locator.bindSearchBase(entry, "Info");
    // Only the first child is stored; callers walk the Info list from there.
    m_data->infoIterator = ComponentIterator(info).firstChild();
    locator.bindComponent(frameID, "FrameID");
    locator.bindComponent(frameNr, "FrameNr");
    locator.bindComponent(exposeStart_us, "ExposeStart_us");
    locator.bindComponent(exposeTime_us, "ExposeTime_us");
    locator.bindComponent(transferDelay_us, "TransferDelay_us");
    locator.bindComponent(gain_dB, "Gain_dB");
    locator.bindComponent(timeStamp_us, "TimeStamp_us");
    locator.bindComponent(settingUsed, "SettingUsed");
    locator.bindComponent(imageAverage, "ImageAverage");
    locator.bindComponent(videoChannel, "VideoChannel");
    locator.bindComponent(cameraOutputUsed, "CameraOutputUsed");
    locator.bindComponent(lineCounter, "LineCounter");
    locator.bindComponent(missingData_pc, "MissingData_pc");
    locator.bindComponent(IOStatesAtExposureStart, "IOStatesAtExposureStart");
    locator.bindComponent(IOStatesAtExposureEnd, "IOStatesAtExposureEnd");

    // "ChunkData" sits beside "Info" in the entry; a request without it binds no chunks.
    locator.bindSearchBase(entry);
    // ZK_INVALID_HANDLE means the entry has no chunk list, and then the chunk members stay
    // default-constructed.
    const zkHandle chunkData = locator.findComponent("ChunkData");
    if (chunkData != ZK_INVALID_HANDLE) {
        const ComponentLocator chunks(chunkData);
        chunks.bindComponent(chunkOffsetX, "ChunkOffsetX");
        chunks.bindComponent(chunkOffsetY, "ChunkOffsetY");
        chunks.bindComponent(chunkWidth, "ChunkWidth");
        chunks.bindComponent(chunkHeight, "ChunkHeight");
        chunks.bindComponent(chunkPixelFormat, "ChunkPixelFormat");
        chunks.bindComponent(chunkDynamicRangeMin, "ChunkDynamicRangeMin");
        chunks.bindComponent(chunkDynamicRangeMax, "ChunkDynamicRangeMax");
        chunks.bindComponent(chunkTimestamp, "ChunkTimestamp");
        chunks.bindComponent(chunkLineStatusAll, "ChunkLineStatusAll");
        // A freshly made RequestData has both lists empty, so the scan runs once for each request
        // constructed.
        if (m_data->chunks.timers.empty() && m_data->chunks.counters.empty()) {
            scanChunkProperties(ComponentIterator(chunkData).firstChild(), m_data->chunks);
        }
    }

    // The image properties sit in the entry's "Image" list.
    locator.bindSearchBase(entry, "Image");
    locator.bindComponent(memoryMode, "MemoryMode");
    locator.bindComponent(pixelFormat, "PixelFormat");
    locator.bindComponent(data, "Data");
    locator.bindComponent(size, "Size");
    locator.bindComponent(footer, "Footer");
    locator.bindComponent(footerSize, "FooterSize");
    locator.bindComponent(pixelPitch, "PixelPitch");
    locator.bindComponent(channelCount, "ChannelCount");
    locator.bindComponent(channelOffset, "ChannelOffset");
    locator.bindComponent(channelBitDepth, "ChannelBitDepth");
    locator.bindComponent(linePitch, "LinePitch");
    locator.bindComponent(channelDesc, "ChannelDesc");
    locator.bindComponent(bytesPerPixel, "BytesPerPixel");
    locator.bindComponent(offsetX, "OffsetX");
    locator.bindComponent(offsetY, "OffsetY");
    locator.bindComponent(width, "Width");
    locator.bindComponent(widthTotal, "WidthTotal");
    locator.bindComponent(height, "Height");
    locator.bindComponent(heightTotal, "HeightTotal");
    locator.bindComponent(bayerMosaicParity, "BayerMosaicParity");
}

// The type is compared exactly for float and int64 but tested as a flag for lists, so any list is
// descended into, whatever its name. Example: ChunkData > SubList > ChunkTimer (float) adds one
// timer.
void scanChunkProperties(ComponentIterator entry, ChunkProperties& chunks) {
    for (; entry.isValid(); ++entry) {
        const int type = entry.type();
        if (type == ZK_CT_PROP_FLOAT) {
            const std::string name = entry.name();
            if (name == "ChunkTimerValue" || name == "ChunkTimer") {
                chunks.timers.push_back(std::make_unique<EnumPropertyF<double>>(entry.handle()));
            }
        } else if (type == ZK_CT_PROP_INT64) {
            const std::string name = entry.name();
            if (name == "ChunkCounterValue" || name == "ChunkCounter") {
                chunks.counters.push_back(
                    std::make_unique<EnumPropertyI64<__int64>>(entry.handle()));
            }
        } else if ((type & ZK_CT_LIST) != 0) {
            scanChunkProperties(ComponentIterator(entry.handle()).firstChild(), chunks);
        }
    }
}

} // namespace Tolvex::revavaz
