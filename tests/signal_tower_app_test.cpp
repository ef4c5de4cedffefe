/*
 * Drives the application object from start to exit on a headless backend, with a recording device
 * in place of the real library and its folders inside a temporary one. Each application test calls
 * InitInstance once, which runs the whole session before it returns, then checks the exit code and
 * what the user would have seen. Guards that the tests build on the same name and folder play the
 * part of another running copy. The last test exercises the guard alone.
 */
#include "app/signal_tower_app.h"

#include <gtest/gtest.h>

#include "app/instance_guard.h"
#include "support/recording_device.h"
#include "support/temp_dir.h"
#include "ui/headless/headless_backend.h"

namespace qv {
namespace {

class SignalTowerAppTest : public ::testing::Test {
  protected:
    CSignalTowerUsbTestApp::Environment Env() const {
        return {dir.Path().string(), UserDirs{(dir.Path() / "config").string(), ""}};
    }
    // Binds a recording device and notes that the binding was asked for.
    CSignalTowerUsbTestApp::DeviceBinder Recording() {
        return [this] {
            bound = true;
            auto d = std::make_unique<test::RecordingDevice>();
            // The raw pointer is taken before the move; ownership then goes to the app, so
            // `device` is good only as long as the app keeps the object.
            device = d.get();
            return CSignalTowerUsbTestApp::BoundDevice{std::move(d), ""};
        };
    }

    test::TempDir dir;
    ui::HeadlessBackend backend;
    bool bound = false;
    test::RecordingDevice* device = nullptr;
};

TEST_F(SignalTowerAppTest, RunsTheMainWindowAndEndsItInOrder) {
    bool windowRan = false;
    std::vector<std::string> callsAtClose;
    backend.QueueModal([&](ui::HeadlessWindow& w) {
        windowRan = true;
        EXPECT_EQ(w.Caption(), "QV-USB Demo App ver. 1.0.0");
        // While it runs, a second copy stops at the guard.
        InstanceGuard second(CSignalTowerUsbTestApp::kInstanceName, dir.Path().string());
        EXPECT_EQ(second.GetState(), InstanceGuard::State::AlreadyRunning);
        device->ClearCalls();
    });
    CSignalTowerUsbTestApp app(Env(), Recording());
    // False is expected even after a good run: the window has come and gone inside this call, and
    // ExitCode tells success from failure.
    EXPECT_FALSE(app.InitInstance(backend));
    EXPECT_EQ(app.ExitCode(), 0);
    EXPECT_TRUE(windowRan);
    EXPECT_TRUE(
        std::filesystem::exists(dir.Path() / "config" / "KORVANE" / "QVUSB_DEMO" / "initdata.bin"));
    // The guard is gone with the run: a new copy starts normally.
    InstanceGuard next(CSignalTowerUsbTestApp::kInstanceName, dir.Path().string());
    EXPECT_EQ(next.GetState(), InstanceGuard::State::Acquired);
}

TEST_F(SignalTowerAppTest, ASecondCopyEndsAtOnceWithOneLineAndNoWindow) {
    InstanceGuard first(CSignalTowerUsbTestApp::kInstanceName, dir.Path().string());
    ASSERT_EQ(first.GetState(), InstanceGuard::State::Acquired);
    bool windowRan = false;
    backend.QueueModal([&](ui::HeadlessWindow&) { windowRan = true; });
    CSignalTowerUsbTestApp app(Env(), Recording());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(app.InitInstance(backend));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "qvusb-demo: the demo is already running; this copy ends\n");
    EXPECT_EQ(app.ExitCode(), 0);
    EXPECT_FALSE(windowRan);
    // The binder was not called, so the guard decides before a device is bound.
    EXPECT_FALSE(bound);
    EXPECT_TRUE(backend.MessageBoxes().empty());
}

TEST_F(SignalTowerAppTest, AnUnboundLibraryIsShownAndEndsWithFailure) {
    CSignalTowerUsbTestApp app(Env(), [] {
        return CSignalTowerUsbTestApp::BoundDevice{nullptr, "no library libUSB_ZEM_Tower.so"};
    });
    EXPECT_FALSE(app.InitInstance(backend));
    EXPECT_NE(app.ExitCode(), 0);
    ASSERT_EQ(backend.MessageBoxes().size(), 1U);
    EXPECT_EQ(backend.MessageBoxes()[0].text, "no library libUSB_ZEM_Tower.so");
    EXPECT_EQ(backend.MessageBoxes()[0].caption, "Error");
}

TEST(InstanceGuard, WithoutARuntimeFolderAPrivateOneStandsIn) {
    InstanceGuard first("qvusb-guard-test", "");
    ASSERT_EQ(first.GetState(), InstanceGuard::State::Acquired);
    // A relative path counts as no runtime folder, so both guards fall back to the same place and
    // the second meets the first.
    InstanceGuard second("qvusb-guard-test", "relative/dir");
    EXPECT_EQ(second.GetState(), InstanceGuard::State::AlreadyRunning);
    first.Release();
    // `second` is still alive here but holds nothing, so releasing `first` is enough.
    InstanceGuard third("qvusb-guard-test", "");
    EXPECT_EQ(third.GetState(), InstanceGuard::State::Acquired);
}

}  // namespace
}  // namespace qv
