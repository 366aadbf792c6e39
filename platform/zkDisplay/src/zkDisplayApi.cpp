// The display operations: each looks up its display by handle and lets no exception out.

#include "zkDisplay.h"
#include "zkDisplayDiagnostics.h"

#include "Display.h"

#include <QWidget>

#include <limits>
#include <memory>
#include <new>
#include <unordered_map>

using zkdisplay::Display;
using zkdisplay::ImageDescription;

namespace {

// The live displays by handle. Handles count up and are never reused, so a stale handle
// finds nothing instead of another display.
class DisplayRegistry {
public:
    // A function-local static, built on first use and shared by every display operation.
    static DisplayRegistry& instance() {
        static DisplayRegistry registry;
        return registry;
    }

    zkDisplayHandle add(std::unique_ptr<Display> display) {
        // Once the counter is exhausted no handle is issued; 0, which no display ever gets, is
        // returned, and the display passed in is destroyed along with its unique_ptr.
        if (last_ == std::numeric_limits<zkDisplayHandle>::max()) {
            return 0;
        }
        // Pre-increment makes the first handle 1, which keeps 0 free to mean failure.
        displays_.emplace(++last_, std::move(display));
        return last_;
    }

    Display* find(zkDisplayHandle handle) const {
        const auto found = displays_.find(handle);
        return found == displays_.end() ? nullptr : found->second.get();
    }

    // Erasing destroys the Display through its unique_ptr; a handle that is not present gives
    // false.
    bool remove(zkDisplayHandle handle) { return displays_.erase(handle) != 0; }

private:
    zkDisplayHandle last_ = 0;
    std::unordered_map<zkDisplayHandle, std::unique_ptr<Display>> displays_;
};

// Runs `operation` on the display of `handle`; its result is ZKD_OK for true and `refused`
// for false.
template <typename Operation>
int withDisplay(zkDisplayHandle handle, int refused, Operation operation) {
    // An unknown handle answers ZKD_INVALID_HANDLE without running the operation.
    Display* display = DisplayRegistry::instance().find(handle);
    if (display == nullptr) {
        return ZKD_INVALID_HANDLE;
    }
    try {
        return operation(*display) ? ZKD_OK : refused;
    } catch (const std::bad_alloc&) {
        return refused;
    }
}

// setImage carries no format, so one is inferred from bits per pixel: 24 and 32 mean packed RGB
// and everything else mono, whose bit count acceptFrame then checks.
int formatOfBits(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 24:
    case 32:
        return ZKD_FORMAT_PACKED_RGB;
    default:
        return ZKD_FORMAT_MONO;
    }
}

} // namespace

// A null window creates nothing; 0 also comes back when allocation fails or the handles are used
// up.
zkDisplayHandle createDisplay(QWidget* window) {
    if (window == nullptr) {
        return 0;
    }
    try {
        return DisplayRegistry::instance().add(std::make_unique<Display>(window));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int destroyDisplay(zkDisplayHandle* display) {
    if (display == nullptr) {
        return ZKD_INVALID_ARGUMENT;
    }
    // The handle is cleared only after removal succeeds, so a failed call leaves the caller's
    // value untouched.
    if (!DisplayRegistry::instance().remove(*display)) {
        return ZKD_INVALID_HANDLE;
    }
    *display = 0;
    return ZKD_OK;
}

int setImage(zkDisplayHandle display, const void* data, int width, int height, int bitsPerPixel,
             int pitch) {
    // The one-plane array lives until this function returns, and description only points at it.
    const void* const planes[] = {data};
    ImageDescription description{.planes = planes,
                                 .planeCount = 1,
                                 .format = formatOfBits(bitsPerPixel),
                                 .width = width,
                                 .height = height,
                                 .bitsPerPixel = bitsPerPixel,
                                 .linePitch = pitch};
    // A zero width makes acceptFrame return an empty frame before it looks at any plane. Negative
    // sizes are left as they are, so they are still refused.
    if (data == nullptr && width >= 0 && height >= 0) {
        // No data: the empty image a display starts with.
        description.width = 0;
    }
    // A refused description reports ZKD_INVALID_IMAGE.
    return withDisplay(display, ZKD_INVALID_IMAGE,
                       [&](Display& d) { return d.setImage(description); });
}

int setImagePlanes(zkDisplayHandle display, const void* const planes[], int planeCount,
                   int displayFormat, int width, int height, int bitsPerPixel, int linePitch) {
    const ImageDescription description{.planes = planes,
                                       .planeCount = planeCount,
                                       .format = displayFormat,
                                       .width = width,
                                       .height = height,
                                       .bitsPerPixel = bitsPerPixel,
                                       .linePitch = linePitch};
    return withDisplay(display, ZKD_INVALID_IMAGE,
                       [&](Display& d) { return d.setImage(description); });
}

int setDisplayMode(zkDisplayHandle display, int mode) {
    return withDisplay(display, ZKD_INVALID_ARGUMENT, [&](Display& d) { return d.setMode(mode); });
}

int setDisplayRectangle(zkDisplayHandle display, int x, int y, int width, int height) {
    return withDisplay(display, ZKD_INVALID_ARGUMENT,
                       [&](Display& d) { return d.setRectangle(x, y, width, height); });
}

int updateDisplay(zkDisplayHandle display) {
    // update cannot be refused, so any known handle answers ZKD_OK.
    return withDisplay(display, ZKD_INVALID_ARGUMENT, [](Display& d) {
        d.update();
        return true;
    });
}

int setBackgroundBrush(zkDisplayHandle display, const QBrush& brush) {
    return withDisplay(display, ZKD_INVALID_ARGUMENT, [&](Display& d) {
        d.setBackground(brush);
        return true;
    });
}

int getImage(zkDisplayHandle display, const void** data, int* width, int* height, int* bitsPerPixel,
             int* pitch) {
    // Every out pointer is checked before the handle, so a null pointer is reported even when the
    // handle is also bad.
    if (data == nullptr || width == nullptr || height == nullptr || bitsPerPixel == nullptr ||
        pitch == nullptr) {
        return ZKD_INVALID_ARGUMENT;
    }
    // view starts zeroed, so an unknown handle still writes null data and zero sizes to the out
    // values before the error is returned.
    zkdisplay::ShownImage::View view;
    const int result = withDisplay(display, ZKD_INVALID_ARGUMENT, [&](Display& d) {
        view = d.image();
        return true;
    });
    *data = view.data;
    *width = view.width;
    *height = view.height;
    *bitsPerPixel = view.bitsPerPixel;
    *pitch = view.pitch;
    return result;
}

long long getPaintCount(zkDisplayHandle display) {
    const Display* found = DisplayRegistry::instance().find(display);
    // An unknown handle returns ZKD_INVALID_HANDLE, widened to long long, in place of a count.
    return found == nullptr ? static_cast<long long>(ZKD_INVALID_HANDLE) : found->paintCount();
}
