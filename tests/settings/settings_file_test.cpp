#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "support/temp_dir.h"

namespace qv {
namespace {

using enum qv::ColorIndex;

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Bytes = std::vector<unsigned char>;

constexpr PanelSettings kDefaults = kDefaultPanelSettings;

struct LoadCase {
    const char* name;
    Bytes file;  // empty with `missing` for no file at all
    bool missing;
    PanelSettings expected;
};

Bytes Padded(Bytes head, std::size_t size = 16) {
    head.resize(size, 0);
    return head;
}

const LoadCase kLoadCases[] = {
    {"missing file", {}, true, kDefaults},
    {"empty file", {}, false, kDefaults},
    {"fifteen bytes", Padded({3, 4, 2, 1, 0, 21, 22, 3}, 15), false, kDefaults},
    {"first color 5", Padded({5, 1, 2, 3, 4, 21, 22, 3}), false, kDefaults},
    {"first color 255", Padded({255, 1, 2, 3, 4, 21, 22, 3}), false, kDefaults},
    {"valid", Padded({3, 4, 2, 1, 0, 21, 33, 9}), false,
     PanelSettings{{Blue, Clear, Green, Yellow, Red}, 21, 33, 9}},
    {"twenty bytes, first sixteen used", Padded({1, 0, 5, 5, 5, 25, 26, 2, 7, 7}, 20), false,
     PanelSettings{{Yellow, Red, kNoUnit, kNoUnit, kNoUnit}, 25, 26, 2}},
    {"later colors above 4 become none, each by itself", Padded({3, 9, 4, 5, 0, 59, 59, 1}), false,
     PanelSettings{{Blue, kNoUnit, Clear, kNoUnit, Red}, 59, 59, 1}},
    {"pitch and count taken unchecked", Padded({0, 1, 2, 5, 5, 200, 7, 0}), false,
     PanelSettings{{Red, Yellow, Green, kNoUnit, kNoUnit}, 200, 7, 0}},
    {"five equal colors", Padded({0, 0, 0, 0, 0, 59, 59, 1}), false,
     PanelSettings{{Red, Red, Red, Red, Red}, 59, 59, 1}},
    {"reserved bytes ignored", Bytes{2, 1, 0, 5, 5, 59, 59, 1, 9, 9, 9, 9, 9, 9, 9, 9}, false,
     PanelSettings{{Green, Yellow, Red, kNoUnit, kNoUnit}, 59, 59, 1}},
};

TEST(SettingsFileLoad, FollowsTheAcceptanceRules) {
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.Path() / "initdata.bin";
        if (!c.missing) {
            WriteBytes(file, c.file);
        }
        EXPECT_EQ(ReadSettingsFile(file.string()), c.expected);
    }
}

TEST(SettingsFileLoad, UnreadableOrSpecialFilesGiveDefaults) {
    TempDir dir;
    const fs::path folderInPlace = dir.Path() / "initdata.bin";
    fs::create_directory(folderInPlace);
    EXPECT_EQ(ReadSettingsFile(folderInPlace.string()), kDefaults);

    // A FIFO must not block the start.
    const fs::path fifo = dir.Path() / "fifo.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadSettingsFile(fifo.string()), kDefaults);
}

// What any run of bytes must give: a record whose first color names a unit and
// whose other colors are units or "no unit"; the file's own values when it has
// at least sixteen bytes and a first color of 0..4, else the defaults.
void ExpectParsedByTheRules(const Bytes& bytes, const PanelSettings& data) {
    ASSERT_LE(data.tierColors[0], kMaxColor);
    for (std::size_t i = 1; i < kMaxTiers; ++i) {
        ASSERT_LE(data.tierColors[i], kNoUnit);
    }
    if (bytes.size() >= kSettingsFileSize && bytes[0] <= ByteOf(kMaxColor)) {
        ASSERT_EQ(ByteOf(data.tierColors[0]), bytes[0]);
        for (std::size_t i = 1; i < kMaxTiers; ++i) {
            ASSERT_EQ(ByteOf(data.tierColors[i]),
                      bytes[i] <= ByteOf(kMaxColor) ? bytes[i] : ByteOf(kNoUnit));
        }
        ASSERT_EQ(data.pitchA, bytes[5]);
        ASSERT_EQ(data.pitchB, bytes[6]);
        ASSERT_EQ(data.buzzerCount, bytes[7]);
    } else {
        ASSERT_EQ(data, kDefaults);
    }
}

TEST(SettingsFileParse, RandomBytesAlwaysGiveAValidRecord) {
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> byte(0, 255);
    // Around the sixteen bytes that count, and first colors near the limit
    // often enough to reach both sides of every rule.
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> nearLimit(0, 7);
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes(static_cast<std::size_t>(length(rng)));
        for (auto& b : bytes) {
            b = static_cast<unsigned char>(byte(rng) < 128 ? nearLimit(rng) : byte(rng));
        }
        ExpectParsedByTheRules(bytes, ParsePanelSettings(bytes));
        if (::testing::Test::HasFatalFailure()) {
            FAIL() << "round " << round << ", " << bytes.size() << " bytes";
        }
    }
}

// The file layer hands the parser the first sixteen bytes, however long the file.
TEST(SettingsFileLoad, ALargeFileIsReadOnItsFirstSixteenBytes) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(1 << 20);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(byte(rng));
    }
    bytes[0] = 3;
    TempDir dir;
    const fs::path file = dir.Path() / "initdata.bin";
    WriteBytes(file, bytes);
    const PanelSettings data = ReadSettingsFile(file.string());
    EXPECT_EQ(data, ParsePanelSettings(std::span(bytes.data(), kSettingsFileSize)));
    ExpectParsedByTheRules(bytes, data);
}

TEST(SettingsFileSave, WritesSixteenBytesAsInMemory) {
    TempDir dir;
    const fs::path file = dir.Path() / "initdata.bin";
    ASSERT_TRUE(WriteSettingsFile(file.string(), kDefaults));
    EXPECT_EQ(ReadBytes(file), Padded({0, 1, 2, 5, 5, 0x3B, 0x3B, 1}));

    // A longer old file is replaced by exactly sixteen bytes; values go out unchanged.
    WriteBytes(file, Bytes(20, 1));
    ASSERT_TRUE(WriteSettingsFile(file.string(),
                                  PanelSettings{{Blue, kNoUnit, Clear, kNoUnit, Red}, 200, 7, 0}));
    EXPECT_EQ(ReadBytes(file), Padded({3, 5, 4, 5, 0, 200, 7, 0}));
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(SettingsFileSave, TheNewFileKeepsTheOldOnesPermissions) {
    TempDir dir;
    const fs::path file = dir.Path() / "initdata.bin";
    WriteBytes(file, Bytes(16, 0));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteSettingsFile(file.string(), kDefaults));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SettingsFileSave, ReadOnlyFileIsLeftAsItWas) {
    TempDir dir;
    const fs::path file = dir.Path() / "initdata.bin";
    const Bytes old = Padded({4, 3, 2, 1, 0, 21, 21, 2});
    WriteBytes(file, old);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(WriteSettingsFile(file.string(), kDefaults));
    EXPECT_EQ(ReadBytes(file), old);
}

TEST(SettingsFileSave, MissingFolderFails) {
    TempDir dir;
    EXPECT_FALSE(WriteSettingsFile((dir.Path() / "absent" / "initdata.bin").string(), kDefaults));
}

// A write that fails halfway (here: the file size limit, as a full disk would)
// must leave the old settings intact.
TEST(SettingsFileSave, FailureHalfwayKeepsTheOldFile) {
    TempDir dir;
    const fs::path file = dir.Path() / "initdata.bin";
    const Bytes old = Padded({4, 3, 2, 1, 0, 21, 21, 2});
    WriteBytes(file, old);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8, 8};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(WriteSettingsFile(file.string(), kDefaults) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the save must report the failure";
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// Files a killed save leaves behind go at the next load; look-alikes stay.
TEST(SettingsFileLoad, RemovesTemporaryFilesOfInterruptedSaves) {
    TempDir dir;
    const fs::path file = dir.Path() / "initdata.bin";
    const Bytes saved = Padded({4, 3, 2, 1, 0, 21, 21, 2});
    WriteBytes(file, saved);
    const fs::path outside = dir.Path() / "elsewhere";
    WriteBytes(outside, Bytes(16, 7));
    for (const char* name : {"initdata.bin.0a1b2c3d", "initdata.bin.ffffffff"}) {
        WriteBytes(dir.Path() / name, Bytes(16, 9));
    }
    // Not ours by name, or not a regular file: left alone. Look-alikes of the
    // same length keep the file's stem from being matched by length alone.
    const char* kept[] = {"initdata.bin.0A1B2C3D",  "initdata.bin.0a1b2c3",
                          "initdata.bin.0a1b2c3d4", "initdata.bin~",
                          "other.bin.0a1b2c3d",     "initdata.old.0a1b2c3d",
                          "xnitdata.bin.0a1b2c3d",  "initdata.bin_0a1b2c3d",
                          "initdata.bin.link0000",  "initdata.bin.dir00000"};
    for (const char* name : kept) {
        WriteBytes(dir.Path() / name, Bytes(1, 1));
    }
    fs::remove(dir.Path() / "initdata.bin.link0000");
    fs::create_symlink(outside, dir.Path() / "initdata.bin.12345678");
    fs::remove(dir.Path() / "initdata.bin.dir00000");
    fs::create_directory(dir.Path() / "initdata.bin.abcdef01");

    EXPECT_EQ(EncodePanelSettings(ReadSettingsFile(file.string())),
              (std::array<std::uint8_t, kSettingsFileSize>{4, 3, 2, 1, 0, 21, 21, 2}));
    EXPECT_FALSE(fs::exists(dir.Path() / "initdata.bin.0a1b2c3d"));
    EXPECT_FALSE(fs::exists(dir.Path() / "initdata.bin.ffffffff"));
    for (const char* name :
         {"initdata.bin.0A1B2C3D", "initdata.bin.0a1b2c3", "initdata.bin.0a1b2c3d4",
          "initdata.bin~", "other.bin.0a1b2c3d", "initdata.old.0a1b2c3d", "xnitdata.bin.0a1b2c3d",
          "initdata.bin_0a1b2c3d"}) {
        EXPECT_TRUE(fs::exists(dir.Path() / name)) << name;
    }
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "initdata.bin.12345678"));
    EXPECT_EQ(ReadBytes(outside), Bytes(16, 7)) << "a link is never followed";
    EXPECT_TRUE(fs::is_directory(dir.Path() / "initdata.bin.abcdef01"));
    EXPECT_EQ(ReadBytes(file), saved);
}

// Settings kept elsewhere (a dotfiles repository) and linked into place: the
// link stays and its target gets the new bytes, replaced in its own folder.
TEST(SettingsFileSave, ALinkedFileStaysALink) {
    TempDir dir;
    const fs::path repo = dir.Path() / "dotfiles";
    const fs::path target = repo / "qv-initdata";
    WriteBytes(target, Bytes(16, 0));
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path folder = dir.Path() / "config";
    fs::create_directories(folder);
    const fs::path file = folder / "initdata.bin";

    struct Case {
        const char* name;
        fs::path linkTo;
    };
    for (const Case& c :
         {Case{"absolute link", target}, Case{"relative link", "../dotfiles/qv-initdata"}}) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        fs::create_symlink(c.linkTo, file);
        const PanelSettings data{{Blue, kNoUnit, Clear, kNoUnit, Red}, 200, 7, 0};
        ASSERT_TRUE(WriteSettingsFile(file.string(), data));
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(fs::read_symlink(file), c.linkTo);
        EXPECT_EQ(ReadBytes(target), Padded({3, 5, 4, 5, 0, 200, 7, 0}));
        EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(ReadSettingsFile(file.string()), data);
        // Nothing left in either folder but the link and its target.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(repo), fs::directory_iterator()), 1);
    }

    // A link that leads nowhere fails the save and stays as it was.
    fs::remove(file);
    fs::create_symlink(repo / "missing" / "initdata.bin", file);
    EXPECT_FALSE(WriteSettingsFile(file.string(), kDefaults));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_FALSE(fs::exists(repo / "missing"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Folder permissions do not stop root, so as root the check runs in a child
// that has become an ordinary user.
TEST(SettingsFileSave, ALinkIntoAFolderWeCannotWriteFails) {
    const auto check = [] {
        TempDir dir;
        const fs::path locked = dir.Path() / "locked";
        const fs::path target = locked / "initdata.bin";
        WriteBytes(target, Bytes(16, 0));
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        const fs::path file = dir.Path() / "initdata.bin";
        fs::create_symlink(target, file);
        const bool failed = !WriteSettingsFile(file.string(), kDefaults);
        return failed && fs::is_symlink(file) && ReadBytes(target) == Bytes(16, 0);
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(2);
        }
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "cannot become another user here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save must fail and leave the target alone";
}

TEST(SettingsFolder, FollowsTheXdgConfigHome) {
    TempDir dir;
    const std::string config = (dir.Path() / "cfg").string();
    const std::string home = (dir.Path() / "home").string();
    fs::create_directories(config);
    fs::create_directories(home);

    // XDG_CONFIG_HOME wins when absolute; both folders are created.
    EXPECT_EQ(SettingsFolder({config, home}), config + "/KORVANE/QVUSB_DEMO/");
    EXPECT_TRUE(fs::is_directory(config + "/KORVANE/QVUSB_DEMO"));

    // A relative XDG_CONFIG_HOME is ignored in favour of $HOME/.config.
    EXPECT_EQ(SettingsFolder({"relative/cfg", home}), home + "/.config/KORVANE/QVUSB_DEMO/");
    EXPECT_TRUE(fs::is_directory(home + "/.config/KORVANE/QVUSB_DEMO"));
    EXPECT_EQ(SettingsFolder({"", home}), home + "/.config/KORVANE/QVUSB_DEMO/");

    // Neither gives an absolute path: no folder.
    EXPECT_EQ(SettingsFolder({"", ""}), "");
    EXPECT_EQ(SettingsFolder({"cfg", "home"}), "");
}

}  // namespace
}  // namespace qv
