// qvusb-serve's MQTT front door: the bridge over the server's tower, so that
// MQTT commands run through the same core as the HTTP API's, recorded with the
// source "mqtt", and every change from any front door reaches the broker.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "serve/mqtt/mqtt_bridge.h"
#include "serve/rate_limiter.h"
#include "serve/tower_service.h"

namespace qv::serve::mqtt {

class MqttFrontDoor {
  public:
    // Reads the credentials file and joins the broker; the error is one line
    // for the daemon to print before it exits. Commands from the broker share
    // one bucket of `commandsPerSecond`, as one HTTP client has.
    static std::variant<std::unique_ptr<MqttFrontDoor>, std::string> Start(
        const MqttOptions& options, double commandsPerSecond, TowerService& tower,
        MqttBridge::LogFn log);

    // Stops following the tower, then leaves the broker.
    ~MqttFrontDoor();
    MqttFrontDoor(const MqttFrontDoor&) = delete;
    MqttFrontDoor& operator=(const MqttFrontDoor&) = delete;

    // The demo's settings file may name other units now.
    void SettingsChanged();

    // Only Start() makes one.
    class Token {
        friend class MqttFrontDoor;
        Token() = default;
    };
    MqttFrontDoor(Token, double commandsPerSecond, TowerService& tower);

  private:
    TowerService& tower_;
    RateLimiter limiter_;
    std::unique_ptr<MqttBridge> bridge_;
};

}  // namespace qv::serve::mqtt
