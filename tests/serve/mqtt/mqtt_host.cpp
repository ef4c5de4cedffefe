// The MQTT front door on its own, as qvusb-serve runs it: the device library
// bound by name, the units from the demo's settings file, commands through
// control/ recorded with their source, and the bridge on top. The end-to-end
// test and the benchmark run it as "a daemon" until the HTTP daemon's main
// carries the bridge.
//
//   qvusb-mqtt-host --mqtt URL [--mqtt-... options]
//
// SIGHUP reads the settings file again; SIGTERM and SIGINT leave cleanly.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <mutex>

#include "control/run_commands.h"
#include "control/tower_record.h"
#include "device/library_device.h"
#include "serve/mqtt/mqtt_bridge.h"
#include "settings/settings_file.h"

namespace {

using namespace qv;
using namespace qv::serve::mqtt;

void Log(const std::string& line) {
    std::fprintf(stderr, "qvusb-mqtt-host: %s\n", line.c_str());
}

std::vector<std::size_t> ConfiguredUnits() {
    const std::string folder = SettingsFolder(UserDirs::FromEnvironment());
    const InitData data =
        folder.empty() ? kDefaultInitData : ReadInitDataFile(folder + kSettingsFileName);
    std::vector<std::size_t> units;
    for (int i = 0; i < TierCount(data.tierColors); ++i) {
        units.push_back(data.tierColors[static_cast<std::size_t>(i)]);
    }
    return units;
}

// One request at a time on the tower; a second one is told so at once.
class LocalTower {
  public:
    explicit LocalTower(std::unique_ptr<LibraryDevice> device) : device_(std::move(device)) {}

    std::optional<control::RunReport> TryRun(const std::vector<control::Command>& commands,
                                             const control::ChangeOrigin& origin) {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock) {
            return std::nullopt;
        }
        control::RunReport report = control::RunCommands(*device_, commands);
        record_.Apply(commands, report, origin);
        if (bridge_ != nullptr) {
            bridge_->RecordChanged(record_);
        }
        return report;
    }

    void Attach(MqttBridge* bridge) {
        std::lock_guard lock(mutex_);
        bridge_ = bridge;
        if (bridge_ != nullptr) {
            bridge_->RecordChanged(record_);  // what ran while the bridge was starting
        }
    }

  private:
    std::mutex mutex_;
    std::unique_ptr<LibraryDevice> device_;
    control::TowerRecord record_;
    MqttBridge* bridge_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("The MQTT bridge of qvusb-serve on its own", "qvusb-mqtt-host");
    MqttOptions options;
    AddMqttOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (!options.Enabled()) {
        Log("--mqtt URL is needed");
        return 2;
    }
    if (auto problem = FinishMqttOptions(options)) {
        Log(*problem);
        return 2;
    }
    std::optional<Credentials> credentials;
    if (!options.credentialsFile.empty()) {
        auto read = ReadCredentialsFile(options.credentialsFile);
        if (auto* error = std::get_if<std::string>(&read)) {
            Log(*error);
            return 2;
        }
        credentials = std::get<Credentials>(std::move(read));
    }
    auto bound = LibraryDevice::Bind();
    if (!bound.device) {
        Log(bound.error);
        return 1;
    }

    // The signals wait for sigwait below; every thread started later inherits
    // the mask. A broken TLS connection must not end the process either.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&signals, s);
    }
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    LocalTower tower(std::move(bound.device));
    auto started = MqttBridge::Start({
        .options = options,
        .credentials = std::move(credentials),
        .version = "test",
        .record = {},
        .units = ConfiguredUnits(),
        .run = [&tower](const auto& commands,
                        const auto& origin) { return tower.TryRun(commands, origin); },
        .log = Log,
    });
    if (auto* error = std::get_if<std::string>(&started)) {
        Log(*error);
        return 1;
    }
    auto bridge = std::get<std::unique_ptr<MqttBridge>>(std::move(started));
    tower.Attach(bridge.get());
    for (;;) {
        int signal = 0;
        sigwait(&signals, &signal);
        if (signal != SIGHUP) {
            break;
        }
        bridge->UnitsChanged(ConfiguredUnits());
    }
    tower.Attach(nullptr);
    bridge.reset();
    return 0;
}
