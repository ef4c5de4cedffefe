/*
 * Checks how the folder for the socket of the virtual tower is chosen. The runtime folder named by
 * the caller is taken if it is private to the user; otherwise a per-user folder under the
 * temporary root is used, and created if the caller asks for it. An unsuitable runtime folder just
 * leads to the fallback, but an unsuitable fallback is an error, as there is nothing further to
 * fall back on. The tests work in a fresh root folder that is removed afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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
        // mkdtemp writes the final name over the six X characters in place, so the string must be
        // modifiable and is copied to root_ afterwards.
        std::string pattern = fs::temp_directory_path() / "qvpath-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string PrivateDir() const { return root_ + "/qvusb-" + std::to_string(::getuid()); }
    // Runs both steps a program needs: choosing the folder, then adding the socket name to it. An
    // error from either step ends up in the returned value.
    RuntimeDir Resolve(const char* xdg, bool create) const {
        return SocketPathIn(ResolveRuntimeDir(xdg, root_, ::getuid(), create));
    }

    std::string root_;
};

TEST_F(RuntimePath, UsesAPrivateXdgRuntimeDirAsIs) {
    const std::string xdg = root_ + "/run-user";
    ASSERT_EQ(::mkdir(xdg.c_str(), 0700), 0);
    const RuntimeDir p = Resolve(xdg.c_str(), true);
    EXPECT_EQ(p.error, RuntimeDirError::None);
    EXPECT_EQ(p.path, xdg + "/qvusb-virtual-tower.sock");
    EXPECT_EQ(p.refused, "");
    // Creation was allowed, yet the fallback folder must not appear when it is not needed.
    EXPECT_FALSE(fs::exists(PrivateDir()));
}

// Another user could hold our lock or answer on our socket in a folder they
// can write to, or one they own: such a runtime folder is not used.
TEST_F(RuntimePath, RefusesAnXdgRuntimeDirOthersCanReach) {
    const std::string xdg = root_ + "/xdg";
    const std::string mine = root_ + "/mine";
    ASSERT_EQ(::mkdir(mine.c_str(), 0700), 0);
    struct Case {
        const char* what;
        // Changing the mode takes a separate chmod because mkdir applies the umask: with a umask
        // of 022, a request for 0770 would give 0750.
        std::function<bool()> prepare;  // false when it cannot be set up here
    };
    const std::vector<Case> cases{
        {"shared like /tmp (1777)",
         [&] { return ::mkdir(xdg.c_str(), 0700) == 0 && ::chmod(xdg.c_str(), 01777) == 0; }},
        {"readable by others (0755)",
         [&] { return ::mkdir(xdg.c_str(), 0700) == 0 && ::chmod(xdg.c_str(), 0755) == 0; }},
        {"open to the group (0770)",
         [&] { return ::mkdir(xdg.c_str(), 0700) == 0 && ::chmod(xdg.c_str(), 0770) == 0; }},
        {"someone else's",
         [&] {
             // Giving a folder away normally needs root, so for an ordinary user this step fails
             // and the case is skipped.
             return ::mkdir(xdg.c_str(), 0700) == 0 &&
                    ::chown(xdg.c_str(), ::getuid() + 4242, ::getgid()) == 0;
         }},
        {"a link to a private folder", [&] { return ::symlink(mine.c_str(), xdg.c_str()) == 0; }},
        {"missing", [] { return true; }},
        {"a plain file", [&] { return static_cast<bool>(std::ofstream(xdg) << "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.prepare()) {
            std::printf("skipped case \"%s\": cannot be set up as this user\n", c.what);
            // A failed setup may have got halfway, for example with the folder made but chown
            // refused. The leftover would make the mkdir of the next case fail.
            fs::remove_all(xdg);
            continue;
        }
        const RuntimeDir p = Resolve(xdg.c_str(), true);
        EXPECT_EQ(p.error, RuntimeDirError::None);
        EXPECT_EQ(p.path, PrivateDir() + "/qvusb-virtual-tower.sock");
        // The refused folder is handed back by name so that the caller can report it, although the
        // result itself is not an error.
        EXPECT_EQ(p.refused, xdg);
        // For the link case this removes the link and not the folder it points to.
        fs::remove_all(xdg);
    }
}

TEST_F(RuntimePath, SaysOnceThatTheXdgRuntimeDirWasRefused) {
    const std::string shared = root_ + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const RuntimeDir dir = ResolveRuntimeDir(shared.c_str(), root_, ::getuid(), true);
    ::testing::internal::CaptureStderr();
    ReportRefusedRuntimeDir(dir, "prog");
    // The same refusal is reported a second time to show that it prints nothing more; the captured
    // text holds one line.
    ReportRefusedRuntimeDir(dir, "prog");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "prog: XDG_RUNTIME_DIR " + shared +
                        " is not a private folder of this user; using " + PrivateDir() +
                        " instead\n");
}

TEST_F(RuntimePath, FallsBackToAPrivateDirectoryItCreates) {
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        // A null pointer or a relative path cannot name a runtime folder, and without permission
        // to create the fallback the result is Missing. This has to run before the folder is made
        // below.
        EXPECT_EQ(Resolve(xdg, false).error, RuntimeDirError::Missing);
    }
    const RuntimeDir made = Resolve(nullptr, true);
    ASSERT_EQ(made.error, RuntimeDirError::None);
    EXPECT_EQ(made.path, PrivateDir() + "/qvusb-virtual-tower.sock");
    struct stat info {};
    // lstat does not follow links, so the mode checked is that of the entry itself.
    ASSERT_EQ(::lstat(PrivateDir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Now that the folder exists it is found without permission to create it.
    EXPECT_EQ(Resolve("relative/dir", false).path, made.path);
}

TEST_F(RuntimePath, RefusesADirectoryThatIsNotPrivate) {
    // The link target is itself private, so what gets refused in the symlink case is the link.
    const std::string target = root_ + "/elsewhere";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);

    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases{
        {"symlink", [&] { fs::create_symlink(target, PrivateDir()); }},
        {"open to others",
         [&] {
             ::mkdir(PrivateDir().c_str(), 0755);
             ::chmod(PrivateDir().c_str(), 0755);
         }},
        {"a plain file", [&] { std::ofstream(PrivateDir()) << "x"; }},
    };
    for (const Case& c : cases) {
        c.prepare();
        EXPECT_EQ(Resolve(nullptr, false).error, RuntimeDirError::Unsafe) << c.what;
        // Permission to create must not lead to repairing or replacing what is already there.
        EXPECT_EQ(Resolve(nullptr, true).error, RuntimeDirError::Unsafe) << c.what;
        fs::remove(PrivateDir());
    }
    // Someone else's directory: ours, looked at on behalf of another user.
    const uid_t other = ::getuid() + 4242;
    const std::string theirs = root_ + "/qvusb-" + std::to_string(other);
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    // The mode 0700 is right and just the owner differs from the user asked about, so this
    // isolates the owner check.
    EXPECT_EQ(SocketPathIn(ResolveRuntimeDir(nullptr, root_, other, true)).error,
              RuntimeDirError::Unsafe);
}

TEST_F(RuntimePath, RefusesAPathTooLongForASocket) {
    // A Unix socket address on Linux holds 108 bytes of path, which the 120 letters alone exceed.
    // They are still within the 255 bytes allowed for one file name, so the folder can be made.
    const std::string longDir = root_ + "/" + std::string(120, 'd');
    ASSERT_EQ(::mkdir(longDir.c_str(), 0700), 0);
    EXPECT_EQ(Resolve(longDir.c_str(), false).error, RuntimeDirError::TooLong);
}

}  // namespace
}  // namespace qv::link
