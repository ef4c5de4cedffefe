/*
 * Runs the whole application against a headless window system, a recording device and a temporary
 * folder, and checks its start, its end and the guard that allows one copy at a time. Window
 * scripts are queued before Run, which plays them when the main window opens. The guard tests at
 * the end use InstanceGuard alone: two guards with the same name compete for one lock, and the
 * state of the second shows which folder the first one used.
 */
#include "app/demo_app.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/instance_guard.h"
#include "common/unique_fd.h"
#include "support/recording_device.h"
#include "support/temp_dir.h"
#include "ui/headless/headless_backend.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class DemoAppTest : public ::testing::Test {
  protected:
    // Both the runtime folder and the configuration home lie in the temporary folder, and HOME is
    // empty, so a test can't reach the settings or the lock of the user who runs it.
    DemoApp::Environment Env() const {
        return {dir_.Path().string(), UserDirs{(dir_.Path() / "config").string(), ""}};
    }
    // Binds a recording device and notes that the binding was asked for.
    DemoApp::DeviceBinder Recording() {
        // The device goes to the application, while device_ keeps a plain pointer to it for the
        // scripts. That pointer may be used only as long as the application keeps the device.
        return [this] {
            bound_ = true;
            auto d = std::make_unique<test::RecordingDevice>();
            device_ = d.get();
            return DemoApp::BoundDevice{std::move(d), ""};
        };
    }

    test::TempDir dir_;
    ui::HeadlessBackend backend_;
    bool bound_ = false;
    test::RecordingDevice* device_ = nullptr;
};

TEST_F(DemoAppTest, RunsTheMainWindowAndEndsItInOrder) {
    // Spells out the path that SettingsFolder and kSettingsFileName make together; a change to
    // either must be repeated here.
    const fs::path settings = dir_.Path() / "config" / "KORVANE" / "QVUSB_DEMO" / "initdata.bin";
    // What happened, in order, with what could be seen at that moment: whether
    // the settings were saved yet and whether the guard still stood.
    std::vector<std::string> events;
    auto note = [&](const std::string& what) {
        // The probe asks for the same lock as the application. AlreadyRunning means the
        // application still holds it; otherwise the probe gets it, and the event is marked as
        // unguarded.
        InstanceGuard probe(DemoApp::kInstanceName, dir_.Path().string());
        const bool guarded = probe.GetState() == InstanceGuard::State::AlreadyRunning;
        events.push_back(what + (fs::exists(settings) ? ", saved" : "") +
                         (guarded ? "" : ", unguarded"));
    };
    backend_.QueueModal([&](ui::HeadlessWindow& w) {
        EXPECT_EQ(w.Caption(), "QV-USB Demo App ver. 1.0.0");
        note("window runs");
        // The hook is set only once the window runs, so device calls made during the start do not
        // show up in the events.
        device_->onCall = note;
    });
    DemoApp app(Env(), Recording());
    const int exitCode = app.Run(backend_);
    // The application object still exists here, so an unguarded result proves that Run itself gave
    // up the lock and did not leave it to the destructor.
    note("run over");
    EXPECT_EQ(exitCode, 0);
    // The window ends by resetting and closing the device, then saves the
    // settings; the guard goes last.
    EXPECT_EQ(events, (std::vector<std::string>{"window runs", "SLT_Reset()", "SLT_Close()",
                                                "run over, saved, unguarded"}));
}

TEST_F(DemoAppTest, ASecondCopyEndsAtOnceWithOneLineAndNoWindow) {
    // Stands for the first copy: same name and same folder as the application's own guard.
    InstanceGuard first(DemoApp::kInstanceName, dir_.Path().string());
    ASSERT_EQ(first.GetState(), InstanceGuard::State::Acquired);
    bool windowRan = false;
    backend_.QueueModal([&](ui::HeadlessWindow&) { windowRan = true; });
    DemoApp app(Env(), Recording());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app.Run(backend_), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "qvusb-demo: the demo is already running; this copy ends\n");
    EXPECT_FALSE(windowRan);
    // The binder was not even asked, so a second copy can't disturb the device the first one is
    // using.
    EXPECT_FALSE(bound_);
    EXPECT_TRUE(backend_.MessageBoxes().empty());
}

TEST_F(DemoAppTest, AnUnboundLibraryIsShownAndEndsWithFailure) {
    DemoApp app(Env(), [] {
        return DemoApp::BoundDevice{nullptr, "no library libUSB_ZEM_Tower.so"};
    });
    EXPECT_NE(app.Run(backend_), 0);
    ASSERT_EQ(backend_.MessageBoxes().size(), 1U);
    EXPECT_EQ(backend_.MessageBoxes()[0].text, "no library libUSB_ZEM_Tower.so");
    EXPECT_EQ(backend_.MessageBoxes()[0].caption, "Error");
}

TEST(InstanceGuard, WithoutARuntimeFolderAPrivateOneStandsIn) {
    InstanceGuard first("qvusb-guard-test", "");
    ASSERT_EQ(first.GetState(), InstanceGuard::State::Acquired);
    // An empty and a relative folder must both lead to the same private folder; if they did not,
    // this guard would get a lock of its own.
    InstanceGuard second("qvusb-guard-test", "relative/dir");
    EXPECT_EQ(second.GetState(), InstanceGuard::State::AlreadyRunning);
    first.Release();
    InstanceGuard third("qvusb-guard-test", "");
    EXPECT_EQ(third.GetState(), InstanceGuard::State::Acquired);
}

// In a runtime folder anyone may write to, anyone could hold our lock and keep
// the program from starting; such a folder is passed over for the private one.
TEST(InstanceGuard, ASharedRuntimeFolderIsPassedOver) {
    test::TempDir dir;
    const std::string shared = (dir.Path() / "shared").string();
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    // The mode is set by chmod because the umask would take bits away from the one given to mkdir.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const UniqueFd squatter(
        ::open((shared + "/qvusb-guard-shared-test.lock").c_str(), O_RDWR | O_CREAT, 0644));
    // A flock lasts as long as its open file, so the descriptor has to live to the end of the
    // test. Had the guard used this folder, it would have reported AlreadyRunning.
    ASSERT_EQ(::flock(squatter.Get(), LOCK_EX | LOCK_NB), 0);

    ::testing::internal::CaptureStderr();
    InstanceGuard guard("qvusb-guard-shared-test", shared);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(guard.GetState(), InstanceGuard::State::Acquired);
    EXPECT_NE(said.find("XDG_RUNTIME_DIR " + shared + " is not a private folder"),
              std::string::npos)
        << said;
}

}  // namespace
}  // namespace qv
