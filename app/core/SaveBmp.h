// Writes an image as an uncompressed BMP file: a 256-entry grey palette whatever the bit depth
// (so the pixels always start at byte 1078), the rows bottom-up and padded to 4 bytes.
#pragma once

#include <QString>

enum class BmpResult {
    Ok,
    // No data, a negative size, bits per pixel outside 1..65535, a pitch smaller than a row,
    // or a file too large for the format (a padded row over 65535 bytes, over 4 GiB in all).
    DataInvalid,
    // The path is empty or names something other than a regular file (a directory, a FIFO, a
    // device, a symbolic link to one of them or to nothing), or the file cannot be created.
    CreateFile,
    // Writing or replacing the file failed.
    WriteFile,
};

// Writes `height` rows of `width` pixels with `bitsPerPixel` bits each; row r (row 0 at the top)
// starts at data + r * pitch, and `pitch` may be negative. Of each row only its
// (width * bitsPerPixel + 7) / 8 bytes are read; the padding is written as zeros.
//
// The file is written beside `path` under a temporary name and renamed to `path` only when it
// is complete; a symbolic link to a regular file is followed, so the link stays and its target
// is replaced. On any failure nothing at `path` has changed.
BmpResult SaveBmp(const void* data, int width, int height, int bitsPerPixel, int pitch,
                  const QString& path);

// The warning that tells the user about a failed SaveBmp, e.g.
// "SaveBmp: ERR_CREATE_FILE: /tmp/a.bmp"; empty for Ok.
QString SaveBmpMessage(BmpResult result, const QString& path);
