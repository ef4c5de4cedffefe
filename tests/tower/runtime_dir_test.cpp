/*
 * Checks how the socket path is chosen from an XDG runtime directory or a private per-user
 * fallback, and when that choice is refused. Each test gets a fresh temporary root, passed in
 * place of the system's temporary directory, so real user directories stay untouched. The create
 * flag separates a lookup, which must leave the disk alone, from a call that may make the
 * fallback.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "link/runtime_dir.h"

namespace qv::link {
namespace {

namespace fs = std::filesystem;

class RuntimePath : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds
        // the real name.
        std::string pattern = fs::temp_directory_path() / "qvpath-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string privateDir() const { return root_ + "/qvusb-" + std::to_string(::getuid()); }
    // Runs both steps, directory then socket path, so an error from either shows in the one
    // result.
    RuntimeDir resolve(const char* xdg, bool create) const {
        return SocketPathIn(ResolveRuntimeDir(xdg, root_, ::getuid(), create));
    }

    std::string root_;
};

TEST_F(RuntimePath, UsesAnAbsoluteXdgRuntimeDirAsIs) {
    // Even with create set, an absolute directory must not cause the fallback to be made.
    const RuntimeDir p = resolve("/run/user/1000", true);
    EXPECT_EQ(p.error, RuntimeDirError::None);
    EXPECT_EQ(p.path, "/run/user/1000/qvusb-virtual-tower.sock");
    EXPECT_FALSE(fs::exists(privateDir()));
}

TEST_F(RuntimePath, FallsBackToAPrivateDirectoryItCreates) {
    // Null, empty and relative values all count as unset. Missing on every round also shows that a
    // lookup creates nothing.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        EXPECT_EQ(resolve(xdg, false).error, RuntimeDirError::Missing);
    }
    const RuntimeDir made = resolve(nullptr, true);
    ASSERT_EQ(made.error, RuntimeDirError::None);
    EXPECT_EQ(made.path, privateDir() + "/qvusb-virtual-tower.sock");
    struct stat info {};
    ASSERT_EQ(::lstat(privateDir().c_str(), &info), 0);
    // The mask strips the file type bits and leaves the permissions: owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(resolve("relative/dir", false).path, made.path);
}

TEST_F(RuntimePath, RefusesADirectoryThatIsNotPrivate) {
    const std::string target = root_ + "/elsewhere";
    // The target itself is private, so the link alone can be the reason for refusal.
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);

    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    // The chmod is needed because mkdir's mode is cut by the umask; under 077 the directory would
    // come out private.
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
        EXPECT_EQ(resolve(nullptr, false).error, RuntimeDirError::Unsafe) << c.what;
        // Permission to create must not replace or repair what already stands there.
        EXPECT_EQ(resolve(nullptr, true).error, RuntimeDirError::Unsafe) << c.what;
        // Removes a symlink itself, not its target, and frees the name for the next case.
        fs::remove(privateDir());
    }
    // Someone else's directory: ours, looked at on behalf of another user.
    const uid_t other = ::getuid() + 4242;
    const std::string theirs = root_ + "/qvusb-" + std::to_string(other);
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    EXPECT_EQ(SocketPathIn(ResolveRuntimeDir(nullptr, root_, other, true)).error,
              RuntimeDirError::Unsafe);
}

TEST_F(RuntimePath, RefusesAPathTooLongForASocket) {
    // 121 characters before the socket's name is added, more than the 108 bytes Linux has for a
    // socket address path.
    const std::string longDir = "/" + std::string(120, 'd');
    EXPECT_EQ(resolve(longDir.c_str(), false).error, RuntimeDirError::TooLong);
}

}  // namespace
}  // namespace qv::link
