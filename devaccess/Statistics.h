// An open device's acquisition statistics (its list of type ZK_DLT_STATISTICS).
#pragma once

#include "devaccess/ComponentCollection.h"
#include "devaccess/EnumPropertyF.h"
#include "devaccess/EnumPropertyI.h"
#include "devaccess/EnumPropertyI64.h"
#include "devaccess/Method.h"

namespace Tolvex::revavaz {

class StatisticsBase : public ComponentCollection {
public:
    // Opens the device and binds to its default statistics list.
    explicit StatisticsBase(Device* device);

    Method resetStatistics;
    EnumPropertyF<double> captureTime_s;
    EnumPropertyI<int> errorCount;
    EnumPropertyI<int> abortedRequestsCount;
    EnumPropertyI<int> timedOutRequestsCount;
    EnumPropertyF<double> framesPerSecond;
    EnumPropertyI<int> frameCount;
    EnumPropertyF<double> imageProcTime_s;
    EnumPropertyF<double> formatConvertTime_s;
    EnumPropertyF<double> queueTime_s;
    EnumPropertyI<int> lostImagesCount;
    EnumPropertyI<int> framesIncompleteCount;
    EnumPropertyF<double> missingDataAverage_pc;
    EnumPropertyI64<__int64> retransmitCount;
};

class Statistics : public StatisticsBase {
public:
    explicit Statistics(Device* device) : StatisticsBase(device) {}
};

} // namespace Tolvex::revavaz
