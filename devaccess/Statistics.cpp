/*
 * Binds an open device's statistics. The locator selects the ZK_DLT_STATISTICS list and keeps its
 * handle in m_searchBase. Every member, including the resetStatistics method, is then bound by
 * name below that list.
 */
#include "devaccess/Statistics.h"

#include "devaccess/DeviceComponentLocator.h"

namespace Tolvex::revavaz {

StatisticsBase::StatisticsBase(Device* device) : ComponentCollection(device) {
    DeviceComponentLocator locator;
    m_searchBase = locator.bindSearchBaseList(device, ZK_DLT_STATISTICS);
    // The name carries the suffix "@i", passed to the lookup as it stands, unlike the property
    // names below.
    locator.bindComponent(resetStatistics, "ResetStatistics@i");
    locator.bindComponent(captureTime_s, "CaptureTime_s");
    locator.bindComponent(errorCount, "ErrorCount");
    locator.bindComponent(abortedRequestsCount, "AbortedRequestsCount");
    locator.bindComponent(timedOutRequestsCount, "TimedOutRequestsCount");
    locator.bindComponent(framesPerSecond, "FramesPerSecond");
    locator.bindComponent(frameCount, "FrameCount");
    locator.bindComponent(imageProcTime_s, "ImageProcTime_s");
    locator.bindComponent(formatConvertTime_s, "FormatConvertTime_s");
    locator.bindComponent(queueTime_s, "QueueTime_s");
    locator.bindComponent(lostImagesCount, "LostImagesCount");
    locator.bindComponent(framesIncompleteCount, "FramesIncompleteCount");
    locator.bindComponent(missingDataAverage_pc, "MissingDataAverage_pc");
    locator.bindComponent(retransmitCount, "RetransmitCount");
}

} // namespace Tolvex::revavaz
