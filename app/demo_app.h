// The application object: one copy per user session, the main window run
// modally, then the end of the program.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "device/tower_device.h"
#include "settings/settings_file.h"
#include "ui/backend.h"

namespace qv {

class DemoApp {
  public:
    struct BoundDevice {
        std::unique_ptr<TowerDevice> device;  // null when the library cannot be bound
        std::string error;
    };
    using DeviceBinder = std::function<BoundDevice()>;

    struct Environment {
        std::string runtimeDir;
        UserDirs userDirs;
        static Environment FromProcess();
    };

    DemoApp(Environment environment, DeviceBinder bindDevice);

    // Runs the whole program and returns its exit code: 0 when the main window
    // closed or another copy already runs, a failure when the device library
    // cannot be bound.
    int Run(ui::Backend& backend);

    static constexpr char kInstanceName[] = "MX4-USB_DEMO";

  private:
    Environment environment_;
    DeviceBinder bindDevice_;
};

}  // namespace qv
