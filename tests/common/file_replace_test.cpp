/*
 * Checks on a real file system that ReplaceFile swaps in new content completely or leaves what was
 * there, and that RemoveStaleTemporaries deletes only leftovers of such a swap. The tests work in
 * temporary folders of their own and count the folder entries to notice files left behind. One
 * table covers the outcomes of a replacement; file modes and the cleaning up have separate tests,
 * because they need a umask or a set of prepared names.
 */
#include "common/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <vector>

#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Bytes = std::vector<unsigned char>;

// Counts the direct entries only; what lies in subfolders is not seen.
std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// What lies at the path before the replacement, and what the replacement
// must then report and leave there.
enum class InPlace { Nothing, File, ReadOnlyFile, Folder, DanglingLink, NoFolder };

struct ReplaceCase {
    const char* name;
    InPlace inPlace;
    Bytes bytes;
    bool replaced;
};

// The megabyte row needs content larger than one small write, and the empty row shows that no
// bytes at all is still a valid replacement.
const ReplaceCase kReplaceCases[] = {
    {"new file", InPlace::Nothing, {1, 2, 3}, true},
    {"empty content", InPlace::File, {}, true},
    {"a megabyte", InPlace::File, Bytes(1 << 20, 0x5a), true},
    {"read-only file", InPlace::ReadOnlyFile, {9}, false},
    {"folder in its place", InPlace::Folder, {9}, false},
    {"link that leads nowhere", InPlace::DanglingLink, {9}, false},
    {"missing folder", InPlace::NoFolder, {9}, false},
};

TEST(FileReplace, ReplacesWholeOrLeavesTheOldAlone) {
    const Bytes old{7, 7, 7};
    for (const ReplaceCase& c : kReplaceCases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps one case's leftovers out of the next one's count.
        TempDir dir;
        fs::path file = dir.Path() / "data.bin";
        switch (c.inPlace) {
            case InPlace::Nothing:
                break;
            case InPlace::File:
                WriteBytes(file, old);
                break;
            case InPlace::ReadOnlyFile:
                WriteBytes(file, old);
                fs::permissions(file, fs::perms::owner_read);
                break;
            case InPlace::Folder:
                fs::create_directory(file);
                break;
            case InPlace::DanglingLink:
                // The link's target lies in a folder that does not exist, so the file can't be
                // made at the far end either.
                fs::create_symlink(dir.Path() / "missing" / "data.bin", file);
                break;
            case InPlace::NoFolder:
                file = dir.Path() / "missing" / "data.bin";
                break;
        }
        // Taken after the setup, so that only what ReplaceFile adds can change the count: one
        // entry for a new file, none in the other rows.
        const std::size_t entriesBefore = EntriesIn(dir.Path());

        EXPECT_EQ(ReplaceFile(file.string(), c.bytes), c.replaced);

        if (c.replaced) {
            EXPECT_EQ(ReadBytes(file), c.bytes);
        } else if (c.inPlace == InPlace::File || c.inPlace == InPlace::ReadOnlyFile) {
            EXPECT_EQ(ReadBytes(file), old);
        }
        // No temporary is left beside it, whatever the outcome.
        EXPECT_EQ(EntriesIn(dir.Path()),
                  entriesBefore + (c.replaced && c.inPlace == InPlace::Nothing ? 1 : 0));
    }
}

TEST(FileReplace, ANewFileTakesTheUmaskAReplacedOneItsOldMode) {
    TempDir dir;
    const fs::path file = dir.Path() / "data.bin";
    // The umask belongs to the whole process, so the old one is put back right after the call.
    // With 027 the new file comes out as 0640.
    const mode_t previous = ::umask(027);
    ASSERT_TRUE(ReplaceFile(file.string(), Bytes{1}));
    ::umask(previous);
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // 0604 is a mode that the umask would not produce by itself, so finding it again after the
    // second replacement shows that it was taken from the old file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ASSERT_TRUE(ReplaceFile(file.string(), Bytes{2}));
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_EQ(ReadBytes(file), Bytes{2});
}

// What a killed replacement leaves goes; look-alikes and links stay. Beside a
// link, the link's target folder is cleaned too.
TEST(FileReplace, RemovesOnlyItsOwnStaleTemporaries) {
    TempDir dir;
    const fs::path elsewhere = dir.Path() / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path target = elsewhere / "real.bin";
    WriteBytes(target, Bytes{1});
    const fs::path file = dir.Path() / "data.bin";
    fs::create_symlink(target, file);

    // A leftover is named after the file it was meant for, plus a dot and eight lowercase hex
    // digits. Beside the link that is the link's name, and in the target's folder the target's
    // name.
    const fs::path stale[] = {dir.Path() / "data.bin.0a1b2c3d", elsewhere / "real.bin.ffffffff"};
    // Each name misses the pattern in one way: capital digits, seven digits instead of eight,
    // another file's name, and the link's name in the target's folder.
    const fs::path kept[] = {dir.Path() / "data.bin.0A1B2C3D", dir.Path() / "data.bin.0a1b2c3",
                             dir.Path() / "other.bin.0a1b2c3d", elsewhere / "data.bin.0a1b2c3d"};
    for (const fs::path& path : stale) {
        WriteBytes(path, Bytes{9});
    }
    for (const fs::path& path : kept) {
        WriteBytes(path, Bytes{9});
    }
    // The name fits the pattern, but the entry is a link and not a plain file, so it has to
    // survive.
    fs::create_symlink(target, dir.Path() / "data.bin.12345678");

    RemoveStaleTemporaries(file.string());

    for (const fs::path& path : stale) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    for (const fs::path& path : kept) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    // is_symlink looks at the link itself, whereas exists would follow it and answer for the
    // target.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "data.bin.12345678"));
    EXPECT_EQ(ReadBytes(target), Bytes{1});
}

}  // namespace
}  // namespace qv
