#pragma once

#include <QLoggingCategory>

// The program's developer log: off by default, on with QT_LOGGING_RULES="zkquorin.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcQuorin)

// Writes a printf-style text to the developer log. The text is formatted into a buffer that
// starts at 256 bytes and doubles until it fits.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
