// What a save asks the kernel to make durable, and how it takes a system call
// that a signal cut short. This binary stands between the settings code and
// the C library's fsync and rename, so each call can be seen or disturbed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <filesystem>
#include <vector>

#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace {

using enum qv::ColorIndex;

struct Flush {
    struct stat what;
    std::vector<unsigned char> fileThen;  // the settings file's bytes at that moment
};

std::vector<Flush> gFlushes;
std::filesystem::path gWatched;
// Calls still to be cut short by a signal, as seen from the caller.
int gInterruptedFsyncs = 0;
int gRenamesDoneButInterrupted = 0;

}  // namespace

extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const auto kReal = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    if (gInterruptedFsyncs > 0) {
        --gInterruptedFsyncs;
        errno = EINTR;
        return -1;
    }
    Flush flush{};
    if (::fstat(fd, &flush.what) == 0 && !gWatched.empty()) {
        flush.fileThen = qv::test::ReadBytes(gWatched);
        gFlushes.push_back(std::move(flush));
    }
    return kReal(fd);
}

// The rename happens, but the caller hears EINTR (as over a network file
// system whose reply was lost to a signal).
extern "C" int rename(const char* from, const char* to) {
    using Real = int (*)(const char*, const char*);
    static const auto kReal = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "rename"));
    const int result = kReal(from, to);
    if (result == 0 && gRenamesDoneButInterrupted > 0) {
        --gRenamesDoneButInterrupted;
        errno = EINTR;
        return -1;
    }
    return result;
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
    const PanelSettings data{{Blue, kNoUnit, Clear, kNoUnit, Red}, 200, 7, 0};
    ASSERT_TRUE(WriteSettingsFile(file.string(), data));
    gWatched.clear();

    const auto encoded = EncodePanelSettings(data);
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

// A close that a signal interrupts must neither report a save that happened
// as failed nor lose one that did not.
TEST(SettingsFileSync, InterruptedCallsNeitherFailNorFakeASave) {
    struct Case {
        const char* what;
        int fsyncs;
        int renames;
    };
    for (const Case c : {Case{"flush of the file interrupted", 1, 0},
                         Case{"flushes of file and folder interrupted", 3, 0},
                         Case{"rename done but reported interrupted", 0, 1}}) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir.Path() / "initdata.bin";
        test::WriteBytes(file, std::vector<unsigned char>(16, 0));
        const PanelSettings data{{Clear, Blue, Green, Yellow, Red}, 21, 33, 9};
        gInterruptedFsyncs = c.fsyncs;
        gRenamesDoneButInterrupted = c.renames;
        const bool saved = WriteSettingsFile(file.string(), data);
        gInterruptedFsyncs = 0;
        gRenamesDoneButInterrupted = 0;
        EXPECT_TRUE(saved);
        EXPECT_EQ(ReadSettingsFile(file.string()), data);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
}

// A configuration home that does not exist yet is made, with any folder above
// it that is missing too, so the first save does not fail.
TEST(SettingsFolderCreation, MakesAMissingConfigurationHomeWithItsParents) {
    test::TempDir dir;
    const std::string home = (dir.Path() / "new" / "deeper" / "config").string();
    const std::string folder = SettingsFolder({home, ""});
    EXPECT_EQ(folder, home + "/KORVANE/QVUSB_DEMO/");
    EXPECT_TRUE(WriteSettingsFile(folder + kSettingsFileName, kDefaultPanelSettings));
    struct stat info {};
    ASSERT_EQ(::stat((dir.Path() / "new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace qv
