// The image side of the main window: taking the newest image from the shown device's worker,
// handing it to the display, and the status line with frame rate, counters and image data.
#include "dialog/CQuorinDlg.h"

#include "dialog/DialogIds.h"
#include "dialog/ImagePresentation.h"
#include "dialog/QuorinTrace.h"

#include "acquisition/CAcquisitionWorker.h"
#include "propmodel/COptionTreeDeviceManager.h"

#include "devaccess/Statistics.h"
#include "devaccess/TolvexRevavazException.h"

#include <QBrush>
#include <QLabel>
#include <QPalette>

namespace {

// These are indices into the display mode list: index 2 draws no image and index 1 scales the
// image to the window; any other index draws it at its own size.
constexpr int kDisplayOff = 2;
constexpr int kDisplayScaled = 1;
// The status line's text is at most this long.
constexpr int kStatusLineLimit = 511;

} // namespace

void CQuorinDlg::CreateImageDisplay() {
    m_display = createDisplay(m_displayWindow);
    // The display starts empty, with no pixels, zero size and 8 bits per pixel, until the first
    // image arrives.
    setImage(m_display, nullptr, 0, 0, 8, 0);
    setDisplayMode(m_display, ZKD_MODE_STRETCH);
    // The empty part of the window shows a diagonal cross pattern in the palette's dark colour.
    setBackgroundBrush(m_display, QBrush(palette().color(QPalette::Dark), Qt::DiagCrossPattern));
}

void CQuorinDlg::OnSnapResult() {
    CAcquisitionWorker* worker = m_grid->GetAcquisitionWorker();
    // With no worker for the shown device there is nothing to fetch, and the last image stays as
    // it is.
    if (worker == nullptr) {
        return;
    }
    int result = -1;
    try {
        // FetchImage gets m_exposeTime_us, m_gain_dB and m_pixelFormat along with m_image;
        // UpdateStatusLine prints these beside the image.
        result = worker->FetchImage(m_image, m_exposeTime_us, m_gain_dB, m_pixelFormat);
    } catch (const Tolvex::revavaz::TolvexRevavazException&) {
        // Nothing of the request can be trusted: the display lets go of it, and the user is told.
        m_imageValid = false;
        // RedrawImage sees m_imageValid as false and blanks the display before the exception goes
        // on to the caller.
        RedrawImage();
        throw;
    }
    // Zero is success; when the display mode is off, the new image is still marked valid, so
    // switching the mode later draws it.
    if (result == 0) {
        m_imageValid = true;
        if (m_displayModeIndex != kDisplayOff) {
            RedrawImage();
        }
        return;
    }
    m_imageValid = false;
    // Any other result marks the image invalid without redrawing, so the display keeps its last
    // picture until the next redraw.
    Trace("CQuorinDlg::OnSnapResult: ERROR!!! Invalid image data( result: %d).", result);
}

void CQuorinDlg::RedrawImage() {
    const ImageBuffer* buffer = m_image.buffer();
    // Setting the destination rectangle to 0x0 blanks the display when there is nothing to show or
    // drawing is off.
    if (!m_imageValid || m_displayModeIndex == kDisplayOff || buffer == nullptr) {
        setDisplayRectangle(m_display, 0, 0, 0, 0);
        updateDisplay(m_display);
        return;
    }
    const ImagePlanes image = DescribeImage(*buffer);
    // A display that was never created is left untouched.
    if (m_display == 0) {
        return;
    }
    if (!image.valid) {
        // A record that does not fit its memory is never read.
        setImage(m_display, nullptr, 0, 0, 8, 0);
        updateDisplay(m_display);
        return;
    }
    // The placement uses the window's current inner size, so a new window size takes effect only
    // on the next redraw.
    const ImagePlacement placement =
        PlaceImage(m_displayModeIndex == kDisplayScaled, QSize(image.width, image.height),
                   m_displayWindow->contentsRect().size());
    setDisplayMode(m_display, placement.displayMode);
    // The three plane pointers come from DescribeImage; for packed and mono formats, all three
    // point at the start of the record's data.
    const void* planes[3] = {image.planes[0], image.planes[1], image.planes[2]};
    setImagePlanes(m_display, planes, 3, image.displayFormat, image.width, image.height,
                   image.bitsPerPixel, image.linePitch);
    const QRect& destination = placement.destination;
    setDisplayRectangle(m_display, destination.x(), destination.y(), destination.width(),
                        destination.height());
    updateDisplay(m_display);
}

void CQuorinDlg::OnDisplayModeChange(int index) {
    // A negative index arrives when the list has no current entry, and it is ignored.
    if (index < 0) {
        return;
    }
    m_displayModeIndex = index;
    RedrawImage();
}

void CQuorinDlg::UpdateStatusLine() {
    // m_grid may still be missing, so it is checked before the statistics are asked for.
    Tolvex::revavaz::Statistics* statistics = m_grid ? m_grid->GetStatistics() : nullptr;
    if (statistics == nullptr) {
        m_statusLine->setText(QStringLiteral("no statistics available"));
        return;
    }
    const ImageBuffer* buffer = m_image.buffer();
    const bool valid = m_imageValid && buffer != nullptr;
    QString format = valid ? QString::fromStdString(m_pixelFormat) : QStringLiteral("unknown");
    // Formats 1 and 3 go to the display as they are; any other format gets a note that it must be
    // converted first.
    if (valid && buffer->pixelFormat != 1 && buffer->pixelFormat != 3) {
        format += QStringLiteral(
            "(this format requires add. CPU time as it must be converted to be displayable)");
    }
    const int errors = statistics->errorCount.read();
    const int frames = statistics->frameCount.read();
    const double framesPerSecond = statistics->framesPerSecond.read();
    // With no valid image, the size, exposure and gain print as zero and the format prints as
    // "unknown", while the rate and counters still come from the statistics.
    QString text = QString::asprintf(
        "%5.1f FramesPerSec, %7d images total(%7d errors), current image dimensions:%dx%d(%s), "
        "expose time(us) %8d, gain(dB) %7.4f",
        framesPerSecond, frames, errors, valid ? buffer->width : 0, valid ? buffer->height : 0,
        qUtf8Printable(format), valid ? m_exposeTime_us : 0, valid ? m_gain_dB : 0.0);
    // If a long pixel format name pushes the text past 511 characters, the rest is cut off.
    text.truncate(kStatusLineLimit);
    m_statusLine->setText(text);
}
