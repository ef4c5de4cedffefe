// The WAV writer's header read back as raw bytes while the file is still
// open, as a reader would find it after a crash, and after a write that hit
// the file size limit.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/file_size_limit.h"
#include "support/temp_dir.h"
#include "tower/model/wav_file.h"

namespace qv::tower {
namespace {

struct Header {
    std::uint32_t riffSize;
    std::uint32_t byteRate;
    std::uint16_t blockAlign;
    std::uint32_t dataSize;
    std::uintmax_t fileSize;
};

std::uint32_t Le(const std::vector<unsigned char>& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    }
    return value;
}

Header ReadHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    return {Le(bytes, 4, 4), Le(bytes, 28, 4), static_cast<std::uint16_t>(Le(bytes, 32, 2)),
            Le(bytes, 40, 4), bytes.size()};
}

TEST(WavFile, TheHeaderTellsWhatTheFileHoldsWhileItGrows) {
    const test::TempDir dir;
    const std::string path = (dir.Path() / "grow.wav").string();
    WavFile file(path, 48000);
    ASSERT_TRUE(file.Ok()) << file.Error();
    const std::vector<std::int16_t> samples(5000, 123);
    for (const std::uint32_t total : {0u, 5000u, 10000u}) {
        if (total > 0) {
            file.Write(samples);
        }
        const Header h = ReadHeader(path);
        EXPECT_EQ(h.fileSize, 44 + 2 * total);
        EXPECT_EQ(h.riffSize, 36 + 2 * total);
        EXPECT_EQ(h.dataSize, 2 * total);
        EXPECT_EQ(h.byteRate, 96000u);
        EXPECT_EQ(h.blockAlign, 2);
    }
    EXPECT_TRUE(file.Close());
}

// Lowers this process's file size limit for one test.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        IgnoreFileSizeLimitSignal();
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        const rlimit lowered{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
};

TEST(WavFile, AFailedWriteEndsTheFileWithATrueHeader) {
    const test::TempDir dir;
    const std::string path = (dir.Path() / "limited.wav").string();
    // A limit that falls in the middle of a sample: half of it lands, and is
    // cut off again.
    constexpr rlim_t kLimit = 44 + 2 * 3000 + 1;
    {
        const FileSizeLimit limit(kLimit);
        WavFile file(path, 48000);
        ASSERT_TRUE(file.Ok()) << file.Error();
        file.Write(std::vector<std::int16_t>(2000, 7));
        EXPECT_TRUE(file.Ok());
        file.Write(std::vector<std::int16_t>(2000, 7));
        EXPECT_FALSE(file.Ok());
        EXPECT_EQ(file.Error(), "File too large");
        // Nothing more is written, not even what would fit.
        file.Write(std::vector<std::int16_t>(1, 7));
        EXPECT_FALSE(file.Close());
    }
    const Header h = ReadHeader(path);
    EXPECT_EQ(h.fileSize, 44u + 2 * 3000);
    EXPECT_EQ(h.dataSize, 2u * 3000);
    EXPECT_EQ(h.riffSize, 36u + 2 * 3000);
}

}  // namespace
}  // namespace qv::tower
