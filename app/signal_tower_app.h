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

class CSignalTowerUsbTestApp {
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

    CSignalTowerUsbTestApp(Environment environment, DeviceBinder bindDevice);

    // Runs the whole program; false always, as the program ends when the main
    // window's run is over. ExitCode() tells how it ended.
    bool InitInstance(ui::Backend& backend);
    int ExitCode() const { return exitCode_; }

    static constexpr char kInstanceName[] = "MX4-USB_DEMO";

  private:
    Environment environment_;
    DeviceBinder bindDevice_;
    int exitCode_ = 0;
};

}  // namespace qv
