#include "app/demo_app.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/instance_guard.h"
#include "panel/main_panel.h"

namespace qv {

DemoApp::Environment DemoApp::Environment::FromProcess() {
    Environment env;
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) {
        env.runtimeDir = v;
    }
    env.userDirs = UserDirs::FromEnvironment();
    return env;
}

DemoApp::DemoApp(Environment environment, DeviceBinder bindDevice)
    : environment_(std::move(environment)), bindDevice_(std::move(bindDevice)) {}

int DemoApp::Run(ui::Backend& backend) {
    InstanceGuard guard(kInstanceName, environment_.runtimeDir);
    if (guard.GetState() == InstanceGuard::State::AlreadyRunning) {
        // The running copy carries on; this one ends at once, with a word on
        // why no window came, for whoever started it from a terminal.
        std::fputs("qvusb-demo: the demo is already running; this copy ends\n", stderr);
        return EXIT_SUCCESS;
    }
    BoundDevice bound = bindDevice_();
    if (!bound.device) {
        // Without its device library the program cannot do anything useful.
        backend.ShowStartupError(bound.error, "Error");
        return EXIT_FAILURE;
    }
    {
        MainPanel dlg(*bound.device, environment_.userDirs);
        backend.RunModal(dlg, nullptr);
    }
    guard.Release();
    return EXIT_SUCCESS;
}

}  // namespace qv
