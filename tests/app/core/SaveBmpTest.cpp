// The BMP writer: the exact bytes it writes, that it reads no byte outside the described image,
// which images it refuses, and that a failed save leaves what was at the path untouched.
#include "core/SaveBmp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns an empty vector when the file cannot be opened, so a missing file simply compares
// unequal to any expected content instead of stopping the test here.
Bytes ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray content = file.readAll();
    return Bytes(content.begin(), content.end());
}

// A fatal assertion inside this void helper only returns from the helper; the calling test goes on
// and is reported as failed.
void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

// Little-endian read of four bytes. The top byte is widened to 32 bits before the shift by 24,
// because a byte promoted to int and shifted into the sign bit would overflow int; the lower three
// shifts stay within int. For example, bytes 0x36, 0x04, 0, 0 read as 1078.
std::uint32_t Read32(const Bytes& bytes, std::size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           std::uint32_t{bytes[offset + 3]} << 24;
}

// Image bytes that end exactly where an inaccessible page begins, so that reading one byte
// past them faults in every build.
class GuardedImage {
public:
    // The mapping is the image rounded down to whole pages plus two more. For 8 bytes and
    // 4096-byte pages that is (0 + 2) * 4096 = 8192. The last page becomes the guard, and the
    // bytes are copied so that their last byte sits just before it.
    explicit GuardedImage(const Bytes& bytes) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        m_size = (bytes.size() / page + 2) * page;
        m_mapping =
            mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m_mapping == MAP_FAILED) {
            throw std::runtime_error("mmap");
        }
        auto* guard = static_cast<std::uint8_t*>(m_mapping) + m_size - page;
        mprotect(guard, page, PROT_NONE);
        // For an empty image, m_begin is the guard itself, and nothing may be read from it.
        m_begin = guard - bytes.size();
        std::copy(bytes.begin(), bytes.end(), m_begin);
    }
    // Copies are deleted so that no two objects unmap the same mapping.
    GuardedImage(const GuardedImage&) = delete;
    GuardedImage& operator=(const GuardedImage&) = delete;
    ~GuardedImage() { munmap(m_mapping, m_size); }

    // Offsets count from the first image byte, not from the start of the mapping.
    const std::uint8_t* At(std::size_t offset) const { return m_begin + offset; }

private:
    void* m_mapping = nullptr;
    std::size_t m_size = 0;
    std::uint8_t* m_begin = nullptr;
};

class SaveBmpTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// Pitch 5 puts two 0xEE bytes between the rows. They must never reach the file, and the second row
// ends right at the guard page.
TEST_F(SaveBmpTest, ExactBytesOfAnOddWidthImage) {
    // 3 x 2, 8 bits, pitch 5: the two bytes between the rows are not part of the image.
    const GuardedImage image({1, 2, 3, 0xEE, 0xEE, 4, 5, 6});
    const QString path = Path("odd.bmp");
    ASSERT_EQ(SaveBmp(image.At(0), 3, 2, 8, 5, path), BmpResult::Ok);

    // 14-byte file header plus 40-byte info header, then 256 palette entries of 4 bytes: 14 + 40 +
    // 1024 = 1078. Rows of 3 bytes are padded to 4, so the file is 1078 + 2 * 4 = 1086 = 0x043E
    // bytes.
    Bytes expected = {
        'B',  'M',  0x3E, 0x04, 0, 0,       // 2 rows of 4 bytes + 1078
        0,    0,    0,    0,                // reserved
        0x36, 0x04, 0,    0,                // pixels at 1078
        40,   0,    0,    0,                // info header size
        3,    0,    0,    0,                // width
        2,    0,    0,    0,                // height, bottom-up
        1,    0,                            // planes
        8,    0,                            // bits per pixel
        0,    0,    0,    0,                // no compression
        8,    0,    0,    0,                // image size
        0,    0,    0,    0,    0, 0, 0, 0, // resolution
        0,    0,    0,    0,    0, 0, 0, 0, // colours used, important colours
    };
    // Each palette entry is blue, green and red of the same grey, then a zero byte.
    for (int i = 0; i < 256; ++i) {
        const auto grey = static_cast<std::uint8_t>(i);
        expected.insert(expected.end(), {grey, grey, grey, 0});
    }
    // Rows are written bottom-up, so the second source row comes first, each padded with one zero.
    expected.insert(expected.end(), {4, 5, 6, 0, 1, 2, 3, 0});
    EXPECT_EQ(ReadFile(path), expected);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"odd.bmp"});
}

struct SizeCase {
    const char* name;
    int width;
    int height;
    int bitsPerPixel;
    // Bytes of one source row as the caller stores it; the pitch is this or its negative.
    int sourceRow;
    bool bottomUpSource;
    // The row length expected in the file, which is sourceRow rounded up to a multiple of 4: 641
    // becomes 644, 9 becomes 12, and a 1-bit row of 33 pixels takes 5 bytes, padded to 8.
    std::uint32_t rowBytes;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveBmpSizes : public SaveBmpTest, public testing::WithParamInterface<SizeCase> {};

// Rows end right at the image's end, so a writer that reads the padding from the source faults.
TEST_P(SaveBmpSizes, PaddedBottomUpRows) {
    const SizeCase& c = GetParam();
    // The fill changes from byte to byte, so a row taken from the wrong place or a shifted row
    // shows up in the comparison.
    Bytes source(static_cast<std::size_t>(c.sourceRow) * c.height);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    const GuardedImage image(source);
    // A bottom-up source starts at its last stored row and steps backwards.
    const std::size_t top = c.bottomUpSource && c.height > 0
                                ? static_cast<std::size_t>(c.sourceRow) * (c.height - 1)
                                : 0;
    const int pitch = c.bottomUpSource ? -c.sourceRow : c.sourceRow;
    const QString path = Path("image.bmp");
    ASSERT_EQ(SaveBmp(image.At(top), c.width, c.height, c.bitsPerPixel, pitch, path),
              BmpResult::Ok);

    const Bytes file = ReadFile(path);
    // For example, Mono8Width641 gives 644 * 3 = 1932 image bytes, so the file is 3010 bytes.
    const std::uint32_t imageSize = c.rowBytes * static_cast<std::uint32_t>(c.height);
    ASSERT_EQ(file.size(), imageSize + 1078);
    EXPECT_EQ(Read32(file, 2), imageSize + 1078);
    EXPECT_EQ(Read32(file, 10), 1078u);
    EXPECT_EQ(Read32(file, 34), imageSize);
    // Bits per pixel is a 16-bit little-endian field at offset 28.
    EXPECT_EQ(file[28] | file[29] << 8, c.bitsPerPixel);
    // Entry 200 starts at 54 + 4 * 200. Grey 200 is 0xC8 in blue, green and red, with a zero
    // fourth byte, which reads as 0x00C8C8C8.
    EXPECT_EQ(Read32(file, 54 + 4 * 200), 0x00C8C8C8u) << "grey palette at every depth";
    // File row 0 holds the bottom image row. Because the pitch may be negative, the row address is
    // found through the signed pitch.
    for (int fileRow = 0; fileRow < c.height; ++fileRow) {
        const int imageRow = c.height - 1 - fileRow;
        const std::uint8_t* row = image.At(top) + static_cast<std::ptrdiff_t>(imageRow) * pitch;
        // The expected padding is zeros added here, never bytes from the source, which ends at the
        // guard.
        Bytes expected(row, row + c.sourceRow);
        expected.resize(c.rowBytes, 0);
        const auto begin = file.begin() + 1078 + static_cast<std::ptrdiff_t>(fileRow) * c.rowBytes;
        EXPECT_EQ(Bytes(begin, begin + c.rowBytes), expected) << "file row " << fileRow;
    }
}

// With height 0 only the headers and palette are written; with width 0 every row has 0 bytes.
INSTANTIATE_TEST_SUITE_P(SaveBmp, SaveBmpSizes,
                         testing::Values(SizeCase{"Mono8Width641", 641, 3, 8, 641, false, 644},
                                         SizeCase{"Rgb24Width3", 3, 2, 24, 9, false, 12},
                                         SizeCase{"Mono16Width3", 3, 2, 16, 6, false, 8},
                                         SizeCase{"OneBitWidth33", 33, 2, 1, 5, false, 8},
                                         SizeCase{"AlignedRowsNeedNoPadding", 8, 2, 8, 8, false, 8},
                                         SizeCase{"BottomUpSource", 5, 3, 8, 5, true, 8},
                                         SizeCase{"HeightZero", 641, 0, 8, 641, false, 644},
                                         SizeCase{"WidthZero", 0, 2, 8, 0, false, 0}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return std::string(info.param.name);
                         });

// Every case must return DataInvalid and leave no file at the path. 65533 bytes pad to 65536 and
// 21846 * 3 = 65538, both over 65535. 65532 * 65600 = 4298899200 bytes, beyond 2^32. Pitch 8192
// equals one row of 65536 bits. INT_MIN has no positive counterpart in int.
TEST_F(SaveBmpTest, RefusesImagesItCannotDescribe) {
    const std::uint8_t pixels[16] = {};
    struct {
        const char* name;
        const void* data;
        int width, height, bitsPerPixel, pitch;
    } const cases[] = {
        {"no data", nullptr, 3, 2, 8, 4},
        {"pitch smaller than a row", pixels, 3, 2, 8, 2},
        {"negative pitch smaller than a row", pixels, 3, 2, 8, -2},
        {"negative width", pixels, -3, 2, 8, 4},
        {"negative height", pixels, 3, -2, 8, 4},
        {"no bits per pixel", pixels, 3, 2, 0, 4},
        {"bits per pixel beyond the 16-bit field", pixels, 1, 1, 65536, 8192},
        {"padded row over 65535 bytes", pixels, 65533, 1, 8, 65533},
        {"24-bit row over 65535 bytes", pixels, 21846, 1, 24, 65538},
        {"file over 4 GiB", pixels, 65532, 65600, 8, 65532},
        {"widest row, most negative pitch", pixels, INT_MAX, 2, 8, INT_MIN},
    };
    const QString path = Path("refused.bmp");
    for (const auto& c : cases) {
        EXPECT_EQ(SaveBmp(c.data, c.width, c.height, c.bitsPerPixel, c.pitch, path),
                  BmpResult::DataInvalid)
            << c.name;
        EXPECT_FALSE(QFileInfo::exists(path)) << c.name;
    }
}

// Saving through the link writes the link's target and keeps the link. One 8-bit pixel pads to 4
// bytes, giving 1078 + 4 = 1082.
TEST_F(SaveBmpTest, ReplacesARegularFileAndTheTargetOfALink) {
    const std::uint8_t pixel[4] = {9};
    const QString file = Path("old.bmp");
    const QString link = Path("link.bmp");
    WriteFile(file, "old content");
    ASSERT_TRUE(QFile::link(file, link));

    ASSERT_EQ(SaveBmp(pixel, 1, 1, 8, 4, link), BmpResult::Ok);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFile(file).size(), 1082u);

    // Width 2 still pads to 4 bytes, so the size stays 1082. Byte 18 is the low byte of the width.
    ASSERT_EQ(SaveBmp(pixel, 2, 1, 8, 4, file), BmpResult::Ok);
    EXPECT_EQ(ReadFile(file).size(), 1082u);
    EXPECT_EQ(ReadFile(file)[18], 2);
}

TEST_F(SaveBmpTest, NeverReplacesWhatIsNotARegularFile) {
    const std::uint8_t pixel[4] = {};
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    WriteFile(Path("folder/inside.txt"), "kept");
    ASSERT_EQ(mkfifo(Path("fifo").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(Path("folder"), Path("link-to-folder")));
    ASSERT_TRUE(QFile::link(Path("fifo"), Path("link-to-fifo")));
    ASSERT_TRUE(QFile::link(Path("nowhere"), Path("dangling-link")));

    // Each of these returns CreateFile. The checks below show that the folder, the fifo and every
    // link are left as they were, and that nothing is created at the dangling link's target.
    for (const char* name :
         {"folder", "fifo", "link-to-folder", "link-to-fifo", "dangling-link", "folder/"}) {
        EXPECT_EQ(SaveBmp(pixel, 1, 1, 8, 4, Path(name)), BmpResult::CreateFile) << name;
    }
    EXPECT_TRUE(QFileInfo(Path("folder")).isDir());
    EXPECT_EQ(ReadFile(Path("folder/inside.txt")), Bytes({'k', 'e', 'p', 't'}));
    struct stat status {};
    ASSERT_EQ(lstat(Path("fifo").toLocal8Bit().constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_TRUE(QFileInfo(Path("link-to-folder")).isSymLink());
    EXPECT_TRUE(QFileInfo(Path("dangling-link")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(Path("nowhere")));
    EXPECT_EQ(
        QDir(Path("folder")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{"inside.txt"});
}

TEST_F(SaveBmpTest, ReportsAFolderWhereNoFileCanBeCreated) {
    const std::uint8_t pixel[4] = {};
    // /proc refuses new files even to root, who may write into any folder with mode 0555.
    for (const QString& path :
         {QStringLiteral("/proc/zkquorin-test.bmp"), Path("missing-folder/image.bmp"), QString()}) {
        EXPECT_EQ(SaveBmp(pixel, 1, 1, 8, 4, path), BmpResult::CreateFile) << path.toStdString();
    }
}

TEST(SaveBmpMessage, NamesTheFailureAndThePath) {
    EXPECT_EQ(SaveBmpMessage(BmpResult::Ok, "/a.bmp"), QString());
    EXPECT_EQ(SaveBmpMessage(BmpResult::DataInvalid, "/a.bmp"),
              "SaveBmp: ERR_DATA_INVALID: /a.bmp");
    // The path is inserted verbatim: "%1" inside it stays as it is and is not replaced as a
    // placeholder.
    EXPECT_EQ(SaveBmpMessage(BmpResult::CreateFile, "/a %1.bmp"),
              "SaveBmp: ERR_CREATE_FILE: /a %1.bmp");
    EXPECT_EQ(SaveBmpMessage(BmpResult::WriteFile, "/a.bmp"), "SaveBmp: ERR_WRITE_FILE: /a.bmp");
}

} // namespace
