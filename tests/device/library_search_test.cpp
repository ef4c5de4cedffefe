/*
 * Checks how the ordered list of places to look for the tower library is built and how paths are
 * read from the loader's cache. The plan tests give PlanLibrarySearch fixed folders and compare
 * both what will be tried and what was skipped. The cache tests build a cache image in memory,
 * then damage it one way at a time before passing it to CachedLibraryPaths. The last test turns to
 * the running machine, so it depends on a glibc system with a cache.
 */
#include "device/library_search.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qv {
namespace {

using Paths = std::vector<std::string>;

constexpr const char* kName = "libUSB_ZEM_Tower.so";

// The skipped list keeps refused elements as written and in order. An unset variable and one set
// to "" both skip nothing, while ":/x" does contain an empty element.
struct PlanCase {
    const char* what;
    const char* ldLibraryPath;  // null: unset
    Paths candidates;
    Paths skipped;
};

// The program lives in /opt/qv/bin, so its own folder is /opt/qv/bin/../lib/qv;
// the system's single candidate comes last.
const PlanCase kPlanCases[] = {
    {"unset",
     nullptr,
     {"/opt/qv/bin/../lib/qv/libUSB_ZEM_Tower.so", "/usr/lib/libUSB_ZEM_Tower.so"},
     {}},
    {"one absolute folder",
     "/maker",
     {"/maker/libUSB_ZEM_Tower.so", "/opt/qv/bin/../lib/qv/libUSB_ZEM_Tower.so",
      "/usr/lib/libUSB_ZEM_Tower.so"},
     {}},
    {"set but empty",
     "",
     {"/opt/qv/bin/../lib/qv/libUSB_ZEM_Tower.so", "/usr/lib/libUSB_ZEM_Tower.so"},
     {}},
    {"empty element first",
     ":/x",
     {"/x/libUSB_ZEM_Tower.so", "/opt/qv/bin/../lib/qv/libUSB_ZEM_Tower.so",
      "/usr/lib/libUSB_ZEM_Tower.so"},
     {""}},
    {"empty element last",
     "/x/:",
     {"/x/libUSB_ZEM_Tower.so", "/opt/qv/bin/../lib/qv/libUSB_ZEM_Tower.so",
      "/usr/lib/libUSB_ZEM_Tower.so"},
     {""}},
    {"relative and empty between",
     "a::/b;c",
     {"/b/libUSB_ZEM_Tower.so", "/opt/qv/bin/../lib/qv/libUSB_ZEM_Tower.so",
      "/usr/lib/libUSB_ZEM_Tower.so"},
     {"a", "", "c"}},
    {"the current folder by name",
     ".:./lib:$ORIGIN",
     {"/opt/qv/bin/../lib/qv/libUSB_ZEM_Tower.so", "/usr/lib/libUSB_ZEM_Tower.so"},
     {".", "./lib", "$ORIGIN"}},
};

// Both ':' and ';' separate elements, so "a::/b;c" splits into a, an empty one, /b and c, of which
// only /b is absolute. The relative system path passed in each case must appear in neither list.
TEST(LibrarySearch, OnlyAbsoluteFoldersThenTheProgramsThenTheSystems) {
    for (const PlanCase& c : kPlanCases) {
        const LibrarySearch plan =
            PlanLibrarySearch(kName, c.ldLibraryPath, "/opt/qv/bin", "../lib/qv",
                              {"/usr/lib/libUSB_ZEM_Tower.so", "relative/libUSB_ZEM_Tower.so"});
        EXPECT_EQ(plan.candidates, c.candidates) << c.what;
        EXPECT_EQ(plan.skipped, c.skipped) << c.what;
    }
}

// With no variable and no system paths, any candidate could only come from joining the empty
// program folder to ../lib/qv.
TEST(LibrarySearch, AnUnknownProgramFolderIsLeftOut) {
    const LibrarySearch plan = PlanLibrarySearch(kName, nullptr, "", "../lib/qv", {});
    EXPECT_TRUE(plan.candidates.empty());
}

TEST(LibrarySearch, TheSkipLineQuotesWhatATerminalMustNotSee) {
    // Escape, newline and double quote come out as \x1b, \x0a and \x22. The quote needs this too,
    // because quotes mark where each element begins and ends.
    const std::string line = SkippedElementsLine(kName, {"", "a\x1b[2J\nb\"c"});
    EXPECT_NE(line.find("\"\", \"a\\x1b[2J\\x0ab\\x22c\""), std::string::npos) << line;
    EXPECT_NE(line.find(kName), std::string::npos) << line;
}

// A cache as ldconfig writes it: header, entries, then the strings.
std::string Cache(const std::vector<std::pair<std::string, std::string>>& entries,
                  std::string prefix = {}) {
    std::string strings;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> offsets;
    // String offsets count from the start of the header, not of the string area: 48 header bytes
    // plus 24 per entry. With one entry the strings start at 72, and a 19-letter key with its NUL
    // puts the path at 92.
    const std::size_t start = 48 + 24 * entries.size();
    for (const auto& [key, value] : entries) {
        const auto keyAt = static_cast<std::uint32_t>(start + strings.size());
        strings += key + '\0';
        const auto valueAt = static_cast<std::uint32_t>(start + strings.size());
        strings += value + '\0';
        offsets.emplace_back(keyAt, valueAt);
    }
    std::string data(48, '\0');
    // Copies exactly the 20 characters of the magic without a NUL, as the entry count follows
    // directly at byte 20.
    std::memcpy(data.data(), "glibc-ld.so.cache1.1", 20);
    const auto count = static_cast<std::uint32_t>(entries.size());
    std::memcpy(data.data() + 20, &count, 4);
    for (const auto& [key, value] : offsets) {
        std::string entry(24, '\0');
        // Within an entry the key's offset sits at byte 4 and the path's at byte 8; the other
        // bytes stay zero.
        std::memcpy(entry.data() + 4, &key, 4);
        std::memcpy(entry.data() + 8, &value, 4);
        data += entry;
    }
    return prefix + data + strings;
}

// Both entries of the name come back, in cache order. The name must match whole: asking for the
// same name with .2 added finds nothing.
TEST(LibrarySearch, TheLoadersCacheGivesEveryPathOfTheName) {
    const std::string cache = Cache({{"libz.so.1", "/lib/libz.so.1"},
                                     {kName, "/usr/lib/maker/libUSB_ZEM_Tower.so"},
                                     {kName, "/usr/lib32/libUSB_ZEM_Tower.so"}});
    EXPECT_EQ(CachedLibraryPaths(cache, kName),
              (Paths{"/usr/lib/maker/libUSB_ZEM_Tower.so", "/usr/lib32/libUSB_ZEM_Tower.so"}));
    EXPECT_TRUE(CachedLibraryPaths(cache, "libUSB_ZEM_Tower.so.2").empty());
}

TEST(LibrarySearch, ABrokenCacheGivesNothingAndReadsNoFurther) {
    const std::string good = Cache({{kName, "/usr/lib/libUSB_ZEM_Tower.so"}});
    std::string hugeCount = good;
    // At 24 bytes an entry this claims 6,442,450,944 bytes, which also overflows 32 bits, so a
    // size check done in 32-bit arithmetic would work with a wrong number.
    const std::uint32_t count = 0x10000000;
    std::memcpy(hugeCount.data() + 20, &count, 4);
    std::string keyPastEnd = good;
    // So close to the 32-bit limit that adding 16 or more wraps round to a small offset.
    const std::uint32_t past = 0xfffffff0;
    std::memcpy(keyPastEnd.data() + 48 + 4, &past, 4);
    std::string unterminated = good;
    unterminated.pop_back();  // the last path's NUL
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"another format", "not a cache at all, but long enough to hold a header........"},
        {"header cut short", good.substr(0, 40)},
        {"more entries than bytes", hugeCount},
        {"a key past the end", keyPastEnd},
        {"an unterminated path", unterminated},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(CachedLibraryPaths(c.data, kName).empty()) << c.what;
    }
}

// The machine's own cache, read as the loader reads it: its first path for the
// C library is the one the loader gave this process.
TEST(LibrarySearch, TheSystemsFirstPathIsTheLoadersChoice) {
    // dladdr names the loaded file that holds getpid, which is the C library this process runs
    // with.
    Dl_info info{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::getpid), &info), 0);
    const std::vector<std::string> paths = SystemLibraryPaths("libc.so.6");
    ASSERT_FALSE(paths.empty());
    // Compared in canonical form, since the cache and the loader may reach the same file through
    // different symbolic links.
    EXPECT_EQ(std::filesystem::canonical(paths.front()), std::filesystem::canonical(info.dli_fname))
        << paths.front() << " against " << info.dli_fname;
}

}  // namespace
}  // namespace qv
