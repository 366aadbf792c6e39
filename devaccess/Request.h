// One request slot of an open device: its result, information, chunk and image properties,
// and the image record it shares with whoever shows its image. Copies share one record;
// the last one frees the chunk properties and releases its image record reference.
#pragma once

#include "devaccess/ComponentIterator.h"
#include "devaccess/EnumPropertyF.h"
#include "devaccess/EnumPropertyI.h"
#include "devaccess/EnumPropertyI64.h"
#include "devaccess/ImageBufferHolder.h"
#include "devaccess/PropertyPtr.h"
#include "devaccess/PropertyS.h"
#include "devaccess/SharedRecord.h"

#include <memory>
#include <vector>

namespace Tolvex::revavaz {

class Device;

// The chunk timers ("ChunkTimerValue", "ChunkTimer": floating point) and counters
// ("ChunkCounterValue", "ChunkCounter": 64-bit integers) of a request.
struct ChunkProperties {
    std::vector<std::unique_ptr<EnumPropertyF<double>>> timers;
    std::vector<std::unique_ptr<EnumPropertyI64<__int64>>> counters;
};

// Adds the chunk timers and counters from `entry` on to `chunks`, descending into sub-lists.
// A property with one of the names but another type is not collected.
void scanChunkProperties(ComponentIterator entry, ChunkProperties& chunks);

class Request {
public:
    // Binds the members of the device's request entry "Entry <requestNr>".
    Request(Device* device, int requestNr);
    Request(const Request&) = default;
    Request& operator=(const Request&) = default;
    virtual ~Request() = default;

    int getNumber() const { return m_data->requestNr; }
    Device* device() const { return m_data->device; }
    // The holder whose record getRequestImageBuffer fills for this request.
    const ImageBufferHolder& imageBufferHolder() const { return m_data->imageBuffer; }
    // First entry of the request's "Info" list.
    const ComponentIterator& infoIterator() const { return m_data->infoIterator; }
    // The chunk timers and counters found anywhere below "ChunkData".
    const ChunkProperties& chunks() const { return m_data->chunks; }

    EnumPropertyI<TRequestResult> result;
    EnumPropertyI<TRequestState> state;

    EnumPropertyI<int> frameID;
    EnumPropertyI<int> frameNr;
    EnumPropertyI<int> exposeStart_us;
    EnumPropertyI<int> exposeTime_us;
    EnumPropertyI<int> transferDelay_us;
    EnumPropertyF<double> gain_dB;
    EnumPropertyI64<__int64> timeStamp_us;
    EnumPropertyI<int> settingUsed;
    EnumPropertyF<double> imageAverage;
    EnumPropertyI<int> videoChannel;
    EnumPropertyI<TCameraOutput> cameraOutputUsed;
    EnumPropertyI<int> lineCounter;
    EnumPropertyF<double> missingData_pc;
    EnumPropertyI<int> IOStatesAtExposureStart;
    EnumPropertyI<int> IOStatesAtExposureEnd;

    EnumPropertyI64<__int64> chunkOffsetX;
    EnumPropertyI64<__int64> chunkOffsetY;
    EnumPropertyI64<__int64> chunkWidth;
    EnumPropertyI64<__int64> chunkHeight;
    EnumPropertyI64<__int64> chunkPixelFormat;
    EnumPropertyI64<__int64> chunkDynamicRangeMin;
    EnumPropertyI64<__int64> chunkDynamicRangeMax;
    EnumPropertyI64<__int64> chunkTimestamp;
    EnumPropertyI64<__int64> chunkLineStatusAll;

    EnumPropertyI<TRequestImageMemoryMode> memoryMode;
    EnumPropertyI<TImageBufferPixelFormat> pixelFormat;
    PropertyPtr data;
    EnumPropertyI<int> size;
    PropertyPtr footer;
    EnumPropertyI<int> footerSize;
    EnumPropertyI<int> pixelPitch;
    EnumPropertyI<int> channelCount;
    EnumPropertyI<int> channelOffset;
    EnumPropertyI<int> channelBitDepth;
    EnumPropertyI<int> linePitch;
    PropertyS channelDesc;
    EnumPropertyI<int> bytesPerPixel;
    EnumPropertyI<int> offsetX;
    EnumPropertyI<int> offsetY;
    EnumPropertyI<int> width;
    EnumPropertyI<int> widthTotal;
    EnumPropertyI<int> height;
    EnumPropertyI<int> heightTotal;
    EnumPropertyI<TBayerMosaicParity> bayerMosaicParity;

private:
    struct RequestData {
        int requestNr;
        ImageBufferHolder imageBuffer;
        Device* device;
        ComponentIterator infoIterator{};
        ChunkProperties chunks{};
    };

    SharedRecord<RequestData> m_data;
};

} // namespace Tolvex::revavaz
