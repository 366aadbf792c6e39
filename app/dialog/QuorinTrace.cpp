/*
 * Formats printf-style text for the developer log, but only when the zkquorin category has debug
 * output on, so a disabled trace costs one check.
 */
#include "dialog/QuorinTrace.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

Q_LOGGING_CATEGORY(lcQuorin, "zkquorin", QtWarningMsg)

void Trace(const char* format, ...) {
    if (!lcQuorin().isDebugEnabled()) {
        return;
    }
    std::vector<char> buffer(256);
    for (;;) {
        va_list arguments;
        va_start(arguments, format);
        const int needed = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
        va_end(arguments);
        if (needed < 0) {
            return;
        }
        // vsnprintf's count leaves out the terminator, so a count equal to the size means the text
        // was cut. For example, 256 needed in 256 bytes doubles the buffer to 512.
        if (static_cast<std::size_t>(needed) < buffer.size()) {
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    qCDebug(lcQuorin).noquote() << buffer.data();
}
