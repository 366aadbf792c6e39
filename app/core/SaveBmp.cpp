/*
 * Writes an uncompressed, bottom-up BMP file with a 256-entry grey palette from a buffer whose
 * rows are `pitch` bytes apart. Measure checks the sizes and derives the row lengths, and Headers
 * builds the file header, info header and palette from them. SaveBmp writes the headers and then
 * the rows, last source row first, through QSaveFile, so the target changes only after every write
 * and the commit succeed. SaveBmpMessage turns a result into the text shown to the user.
 */
#include "core/SaveBmp.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPaletteSize = 256 * 4;
// 14 + 40 + 1024 = 1078. The palette is written whatever bitsPerPixel is.
constexpr std::size_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;
// The row size is a 16-bit quantity, the file size a 32-bit one.
constexpr std::int64_t kMaxRowBytes = 0xFFFF;
constexpr std::int64_t kMaxFileSize = 0xFFFFFFFF;

struct BmpGeometry {
    std::size_t sourceRowBytes;
    std::uint32_t rowBytes;
    std::uint32_t imageSize;
};

// Example: width 101 at 8 bits gives rowBits 808, rowBytes (808 + 31) / 32 * 4 = 104 and
// sourceRowBytes 101. Pitch may be negative; only its size must cover a source row. A width or
// height of 0 gives an image size of 0.
std::optional<BmpGeometry> Measure(int width, int height, int bitsPerPixel, int pitch) {
    if (width < 0 || height < 0 || bitsPerPixel < 1 || bitsPerPixel > 0xFFFF) {
        return std::nullopt;
    }
    const std::int64_t rowBits = std::int64_t{width} * bitsPerPixel;
    const std::int64_t rowBytes = (rowBits + 31) / 32 * 4;
    const std::int64_t sourceRowBytes = (rowBits + 7) / 8;
    // At most 0xFFFF times INT_MAX, which fits in 64 bits.
    const std::int64_t imageSize = rowBytes * height;
    if (rowBytes > kMaxRowBytes || imageSize + std::int64_t{kPixelOffset} > kMaxFileSize ||
        std::abs(std::int64_t{pitch}) < sourceRowBytes) {
        return std::nullopt;
    }
    return BmpGeometry{static_cast<std::size_t>(sourceRowBytes),
                       static_cast<std::uint32_t>(rowBytes), static_cast<std::uint32_t>(imageSize)};
}

// Writes the low N bytes of value, lowest first.
template <std::size_t N>
void PutLittleEndian(std::array<unsigned char, kPixelOffset>& out, std::size_t offset,
                     std::uint32_t value) {
    for (std::size_t i = 0; i < N; ++i) {
        out[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// File header, info header and grey palette; fields not set here are 0.
std::array<unsigned char, kPixelOffset> Headers(const BmpGeometry& geometry, int width, int height,
                                                int bitsPerPixel) {
    std::array<unsigned char, kPixelOffset> out{};
    PutLittleEndian<2>(out, 0, 0x4D42);
    // Total file size: pixel data plus the 1078 header bytes.
    PutLittleEndian<4>(out, 2, geometry.imageSize + kPixelOffset);
    PutLittleEndian<4>(out, 10, kPixelOffset);
    PutLittleEndian<4>(out, 14, kInfoHeaderSize);
    PutLittleEndian<4>(out, 18, static_cast<std::uint32_t>(width));
    // A positive height marks the rows as stored bottom-up, which is why SaveBmp writes the last
    // source row first.
    PutLittleEndian<4>(out, 22, static_cast<std::uint32_t>(height));
    PutLittleEndian<2>(out, 26, 1);
    PutLittleEndian<2>(out, 28, static_cast<std::uint32_t>(bitsPerPixel));
    PutLittleEndian<4>(out, 34, geometry.imageSize);
    // Entry i gets i in its first three bytes and 0 in the fourth.
    for (std::size_t i = 0; i < 256; ++i) {
        const std::size_t entry = kFileHeaderSize + kInfoHeaderSize + 4 * i;
        out[entry] = out[entry + 1] = out[entry + 2] = static_cast<unsigned char>(i);
    }
    return out;
}

// Only regular files, or links to them, are replaced; a path that does not exist is created.
bool MayReplace(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    // isFile follows a link to its target. A dangling link does not exist but is still a link, so
    // it is refused.
    return info.isFile() || (!info.exists() && !info.isSymLink());
}

bool WriteAll(QSaveFile& file, const unsigned char* bytes, std::size_t size) {
    return file.write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(size)) ==
           static_cast<qint64>(size);
}

} // namespace

BmpResult SaveBmp(const void* data, int width, int height, int bitsPerPixel, int pitch,
                  const QString& path) {
    const std::optional<BmpGeometry> geometry = Measure(width, height, bitsPerPixel, pitch);
    // Checks run in this order: bad data, then path and open, then writes.
    if (data == nullptr || !geometry) {
        return BmpResult::DataInvalid;
    }
    if (!MayReplace(path)) {
        return BmpResult::CreateFile;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return BmpResult::CreateFile;
    }
    const auto headers = Headers(*geometry, width, height, bitsPerPixel);
    if (!WriteAll(file, headers.data(), headers.size())) {
        return BmpResult::WriteFile;
    }
    // The padding stays zero: only the row's own bytes are copied over it.
    std::vector<unsigned char> row(geometry->rowBytes, 0);
    const auto* source = static_cast<const unsigned char*>(data);
    // r * pitch is computed in 64 bits; with a negative pitch, later rows lie before `data`.
    for (std::int64_t r = std::int64_t{height} - 1; r >= 0; --r) {
        std::copy_n(source + static_cast<std::ptrdiff_t>(r * pitch), geometry->sourceRowBytes,
                    row.begin());
        if (!WriteAll(file, row.data(), row.size())) {
            return BmpResult::WriteFile;
        }
    }
    // Without a commit the temporary file is discarded and the old file stays.
    return file.commit() ? BmpResult::Ok : BmpResult::WriteFile;
}

QString SaveBmpMessage(BmpResult result, const QString& path) {
    switch (result) {
    case BmpResult::Ok:
        return {};
    case BmpResult::DataInvalid:
        return QStringLiteral("SaveBmp: ERR_DATA_INVALID: %1").arg(path);
    case BmpResult::CreateFile:
        return QStringLiteral("SaveBmp: ERR_CREATE_FILE: %1").arg(path);
    case BmpResult::WriteFile:
        return QStringLiteral("SaveBmp: ERR_WRITE_FILE: %1").arg(path);
    }
    // Reached only for a value outside the enumerators.
    return {};
}
