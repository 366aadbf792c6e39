// The program's start-up options: their defaults for a desktop work area and the command line
// that overrides them.
#pragma once

#include <QSize>
#include <QString>

#include <functional>

struct StartupOptions {
    // Outer size and top-left corner of the main window, in pixels.
    int width = 0;
    int height = 0;
    int xpos = 0;
    int ypos = 0;
    // Serial of a device to open and start live as soon as it is listed; empty: none.
    QString device;
    // Seconds to wait before the grid and the display are created.
    int delay = 0;
    // Position of the grid's label/value divider; -1: not given.
    int splitterPos = -1;
    bool debugInfo = false;
    bool fullTree = false;

    bool operator==(const StartupOptions&) const = default;
};

// The options before the command line is read: a window of 1024 x 700 pixels, or the work
// area's size where that is smaller, centred on the work area's size (measured from the
// screen origin, divisions rounding toward zero).
StartupOptions DefaultStartupOptions(const QSize& workArea);

// Receives diagnostics that are meant for developers, not for the user.
using TraceFunction = std::function<void(const QString& text)>;

// Applies the command line (the text after the program name) to `options`.
//
// Tokens are separated by runs of the space character (a tab belongs to its token; there is no
// quoting). Each token is key=value, split at its first "=", with the keys width/w, height/h,
// xpos/x, ypos/y, device, delay, splitterpos, debuginfo/di and fulltree/ft (case-sensitive); a
// later token overrides an earlier one. Numbers are read like strtol in base 10: leading white
// space, a sign and the digits up to the first other character, 0 without digits; values beyond
// the 32-bit range saturate at its ends. debuginfo and fulltree are on when nonzero; device is
// taken as it is. A token without "=", with nothing after its first "=", or with an unknown key
// is passed to `trace` in a diagnostic and otherwise ignored. Geometry is not re-centred: a
// width or height given here keeps the default xpos and ypos.
void ParseCommandLine(const QString& commandLine, StartupOptions& options,
                      const TraceFunction& trace);
