#include "app/signal_tower_app.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/instance_guard.h"
#include "panel/signal_tower_dlg.h"

namespace qv {

CSignalTowerUsbTestApp::Environment CSignalTowerUsbTestApp::Environment::FromProcess() {
    Environment env;
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) {
        env.runtimeDir = v;
    }
    env.userDirs = UserDirs::FromEnvironment();
    return env;
}

CSignalTowerUsbTestApp::CSignalTowerUsbTestApp(Environment environment, DeviceBinder bindDevice)
    : environment_(std::move(environment)), bindDevice_(std::move(bindDevice)) {}

bool CSignalTowerUsbTestApp::InitInstance(ui::Backend& backend) {
    InstanceGuard guard(kInstanceName, environment_.runtimeDir);
    if (guard.GetState() == InstanceGuard::State::AlreadyRunning) {
        // The running copy carries on; this one ends at once, with a word on
        // why no window came, for whoever started it from a terminal.
        std::fputs("qvusb-demo: the demo is already running; this copy ends\n", stderr);
        return false;
    }
    BoundDevice bound = bindDevice_();
    if (!bound.device) {
        // Without its device library the program cannot do anything useful.
        backend.ShowStartupError(bound.error, "Error");
        exitCode_ = EXIT_FAILURE;
        return false;
    }
    {
        CSignalTowerUsbTestDlg dlg(*bound.device, environment_.userDirs);
        backend.RunModal(dlg, nullptr);
    }
    guard.Release();
    return false;
}

}  // namespace qv
