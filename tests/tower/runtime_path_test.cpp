/*
 * Exercises resolveSocketPath, which picks the directory, vets it and builds the socket path in
 * one call. The tests cover an absolute XDG directory, the per-user fallback under a temporary
 * root, and the refusals for a directory that is not private or a path that is too long. Most
 * cases contrast DirMode::Lookup, which only inspects, with DirMode::Create, which may make the
 * fallback.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tower/runtime_path.h"

namespace qv::tower {
namespace {

namespace fs = std::filesystem;

// Owns a temporary root per test; the removal in TearDown also clears whatever a failed test left
// behind.
class RuntimePath : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = fs::temp_directory_path() / "qvpath-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // For uid 1000 this is qvusb-1000 under the root; it must match the name the resolver builds,
    // or the checks would look at the wrong place.
    std::string privateDir() const { return root_ + "/qvusb-" + std::to_string(::getuid()); }
    SocketPath resolve(const char* xdg, DirMode mode) const {
        return resolveSocketPath(xdg, root_, ::getuid(), mode);
    }

    std::string root_;
};

TEST_F(RuntimePath, UsesAnAbsoluteXdgRuntimeDirAsIs) {
    const SocketPath p = resolve("/run/user/1000", DirMode::Create);
    EXPECT_EQ(p.error, PathError::None);
    EXPECT_EQ(p.path, "/run/user/1000/qvusb-virtual-tower.sock");
    // Create applies to the fallback alone, so nothing may appear under the root here.
    EXPECT_FALSE(fs::exists(privateDir()));
}

TEST_F(RuntimePath, FallsBackToAPrivateDirectoryItCreates) {
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        // This must run before the Create call below: once the directory exists, a lookup
        // succeeds.
        EXPECT_EQ(resolve(xdg, DirMode::Lookup).error, PathError::Missing);
    }
    const SocketPath made = resolve(nullptr, DirMode::Create);
    ASSERT_EQ(made.error, PathError::None);
    EXPECT_EQ(made.path, privateDir() + "/qvusb-virtual-tower.sock");
    struct stat info {};
    // lstat does not follow links, so the mode checked is that of the entry itself.
    ASSERT_EQ(::lstat(privateDir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A later lookup with an unusable XDG value must find the directory just made, so that both
    // modes agree on one path.
    EXPECT_EQ(resolve("relative/dir", DirMode::Lookup).path, made.path);
}

TEST_F(RuntimePath, RefusesADirectoryThatIsNotPrivate) {
    const std::string target = root_ + "/elsewhere";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);

    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    // Each case puts one unsuitable entry at the fallback's name. The explicit chmod makes the
    // 0755 independent of the umask.
    const std::vector<Case> cases{
        {"symlink", [&] { fs::create_symlink(target, privateDir()); }},
        {"open to others",
         [&] {
             ::mkdir(privateDir().c_str(), 0755);
             ::chmod(privateDir().c_str(), 0755);
         }},
        {"a plain file", [&] { std::ofstream(privateDir()) << "x"; }},
    };
    for (const Case& c : cases) {
        c.prepare();
        EXPECT_EQ(resolve(nullptr, DirMode::Lookup).error, PathError::Unsafe) << c.what;
        // The entry from prepare() is still there, so this shows that Create refuses it as well.
        EXPECT_EQ(resolve(nullptr, DirMode::Create).error, PathError::Unsafe) << c.what;
        fs::remove(privateDir());
    }
    // Someone else's directory: ours, looked at on behalf of another user.
    const uid_t other = ::getuid() + 4242;
    const std::string theirs = root_ + "/qvusb-" + std::to_string(other);
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    EXPECT_EQ(resolveSocketPath(nullptr, root_, other, DirMode::Create).error, PathError::Unsafe);
}

TEST_F(RuntimePath, RefusesAPathTooLongForASocket) {
    // The length alone must decide: this directory does not exist, and the error is still TooLong.
    const std::string longDir = "/" + std::string(120, 'd');
    EXPECT_EQ(resolve(longDir.c_str(), DirMode::Lookup).error, PathError::TooLong);
}

}  // namespace
}  // namespace qv::tower
