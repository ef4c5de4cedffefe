#include "serve/mqtt/mqtt_front_door.h"

#include "serve/state_json.h"

namespace qv::serve::mqtt {

MqttFrontDoor::MqttFrontDoor(TowerService& tower, std::unique_ptr<MqttBridge> bridge)
    : tower_(tower), bridge_(std::move(bridge)) {
    // Called at once with the record as it is, so nothing done while the
    // bridge was starting is missed. The units are read again with each
    // change, as the HTTP API reads them for each state it shows.
    tower_.ObserveRecord([bridge = bridge_.get()](const control::TowerRecord& record) {
        bridge->UnitsChanged(ConfiguredUnits());
        bridge->RecordChanged(record);
    });
}

MqttFrontDoor::~MqttFrontDoor() {
    tower_.ObserveRecord(nullptr);
}

std::variant<std::unique_ptr<MqttFrontDoor>, std::string> MqttFrontDoor::Start(
    const MqttOptions& options, TowerService& tower, MqttBridge::LogFn log) {
    std::optional<Credentials> credentials;
    if (!options.credentialsFile.empty()) {
        auto read = ReadCredentialsFile(options.credentialsFile);
        if (auto* error = std::get_if<std::string>(&read)) {
            return *error;
        }
        credentials = std::get<Credentials>(std::move(read));
    }
    auto started = MqttBridge::Start({
        .options = options,
        .credentials = std::move(credentials),
        .version = QV_VERSION,
        .record = {},  // the observer below brings the real one
        .units = ConfiguredUnits,
        .run = [&tower](const std::vector<control::Command>& commands,
                        const control::ChangeOrigin& origin)
            -> std::optional<MqttBridge::CommandFailure> {
            const TowerService::Answer answer = tower.Run(commands, origin);
            if (answer.status == 200) {
                return std::nullopt;
            }
            return MqttBridge::CommandFailure{answer.body.value("error", "error"),
                                              answer.body.value("message", "")};
        },
        .log = std::move(log),
    });
    if (auto* error = std::get_if<std::string>(&started)) {
        return *error;
    }
    return std::unique_ptr<MqttFrontDoor>(
        new MqttFrontDoor(tower, std::get<std::unique_ptr<MqttBridge>>(std::move(started))));
}

void MqttFrontDoor::SettingsChanged() {
    bridge_->UnitsChanged(ConfiguredUnits());
}

}  // namespace qv::serve::mqtt
