// What a save asks the kernel to make durable. This binary stands between the
// settings code and the C library's fsync, so each flush can be seen.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace {

struct Flush {
    struct stat what;
    std::vector<unsigned char> fileThen;  // the settings file's bytes at that moment
};

std::vector<Flush> gFlushes;
std::filesystem::path gWatched;

}  // namespace

extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    Flush flush{};
    if (::fstat(fd, &flush.what) == 0 && !gWatched.empty()) {
        flush.fileThen = qv::test::ReadBytes(gWatched);
        gFlushes.push_back(std::move(flush));
    }
    return real(fd);
}

namespace qv {
namespace {

namespace fs = std::filesystem;

// After the rename the folder is flushed, so a power cut cannot take the new
// name away again.
TEST(SettingsFileSync, TheFolderIsFlushedAfterTheRename) {
    test::TempDir dir;
    const fs::path folder = dir.Path() / "settings";
    const fs::path file = folder / "initdata.bin";
    test::WriteBytes(file, std::vector<unsigned char>(16, 0));
    struct stat folderStat {};
    ASSERT_EQ(::stat(folder.c_str(), &folderStat), 0);

    gWatched = file;
    gFlushes.clear();
    const InitData data{{3, 5, 4, 5, 0}, 200, 7, 0};
    ASSERT_TRUE(WriteInitDataFile(file.string(), data));
    gWatched.clear();

    const auto encoded = EncodeInitData(data);
    const std::vector<unsigned char> saved(encoded.begin(), encoded.end());
    bool folderFlushedAfterRename = false;
    bool fileFlushed = false;
    for (const Flush& flush : gFlushes) {
        if (S_ISREG(flush.what.st_mode)) {
            fileFlushed = true;
        }
        if (S_ISDIR(flush.what.st_mode) && flush.what.st_ino == folderStat.st_ino &&
            flush.what.st_dev == folderStat.st_dev && flush.fileThen == saved) {
            folderFlushedAfterRename = true;
        }
    }
    EXPECT_TRUE(fileFlushed) << "the new file's bytes are flushed before it takes the name";
    EXPECT_TRUE(folderFlushedAfterRename) << "the folder holding the new name is flushed";
}

}  // namespace
}  // namespace qv
