/*
 * Joins the tower service to an MQTT bridge in both directions. Commands from the broker pass a
 * rate limiter and then the tower, whose answer becomes success or a failure for the bridge to
 * report. Changes come back through an observer on the tower, which is registered only once the
 * bridge has started.
 */
#include "serve/mqtt/mqtt_front_door.h"

#include "serve/state_json.h"

namespace qv::serve::mqtt {

MqttFrontDoor::MqttFrontDoor(Token, double commandsPerSecond, TowerService& tower)
    : tower_(tower), limiter_(commandsPerSecond) {}

// bridge_ is null when Start gave up after making the door, and then no observer was set.
// Otherwise the observer holds a raw pointer to the bridge, so it is cleared before the members
// are destroyed.
MqttFrontDoor::~MqttFrontDoor() {
    if (bridge_) {
        tower_.ObserveRecord(nullptr);
    }
}

std::variant<std::unique_ptr<MqttFrontDoor>, std::string> MqttFrontDoor::Start(
    const MqttOptions& options, double commandsPerSecond, TowerService& tower,
    MqttBridge::LogFn log) {
    std::optional<Credentials> credentials;
    if (!options.credentialsFile.empty()) {
        auto read = ReadCredentialsFile(options.credentialsFile);
        if (auto* error = std::get_if<std::string>(&read)) {
            return *error;
        }
        credentials = std::get<Credentials>(std::move(read));
    }
    // Made before the bridge because the run callback keeps a reference to limiter_, which stays
    // at the same heap address when the door is returned.
    auto door = std::make_unique<MqttFrontDoor>(Token{}, commandsPerSecond, tower);
    auto started = MqttBridge::Start({
        .options = options,
        .credentials = std::move(credentials),
        .version = QV_VERSION,
        .record = {},  // the observer below brings the real one
        .units = ConfiguredUnits,
        .run = [&tower, &limiter = door->limiter_](const std::vector<control::Command>& commands,
                                                   const control::ChangeOrigin& origin)
            -> std::optional<MqttBridge::CommandFailure> {
            // A batch is charged by its number of commands and refused before the tower sees it.
            if (!limiter.Take(origin.source, commands.size(), RateLimiter::Clock::now())) {
                return MqttBridge::CommandFailure{
                    "rate limited", "too many commands a second; this one was dropped"};
            }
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
    door->bridge_ = std::get<std::unique_ptr<MqttBridge>>(std::move(started));
    // Called at once with the record as it is, so nothing done while the
    // bridge was starting is missed. The units are read again with each
    // change, as the HTTP API reads them for each state it shows.
    tower.ObserveRecord([bridge = door->bridge_.get()](const control::TowerRecord& record) {
        bridge->UnitsChanged(ConfiguredUnits());
        bridge->RecordChanged(record);
    });
    return door;
}

void MqttFrontDoor::SettingsChanged() {
    bridge_->UnitsChanged(ConfiguredUnits());
}

}  // namespace qv::serve::mqtt
