// What the MQTT bridge is told on the command line, and the checks on it: the
// broker's address, the tower's id and the base topic, the private files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace CLI {
class App;
}

namespace qv::serve::mqtt {

// Longest id or base topic taken: a topic stays short enough to read in a log
// and well within what any broker allows.
inline constexpr std::size_t kMaxTopicLevel = 64;

struct BrokerAddress {
    std::string host;
    int port = 0;
    bool tls = false;
    friend bool operator==(const BrokerAddress&, const BrokerAddress&) = default;
};

// "mqtt://host[:port]" or "mqtts://host[:port]" (1883 and 8883 by default;
// an IPv6 address in brackets). A user or password in the address is refused:
// credentials come only from their private file. The error names the fault.
std::variant<BrokerAddress, std::string> ParseBrokerUrl(std::string_view url);

// Why `level` cannot be one level of a topic ("--mqtt-id 'a/b' ..."), or
// nothing when it can: not empty, not too long, printable ASCII without the
// wildcards '+' and '#' or the separator '/'.
std::optional<std::string> TopicLevelProblem(std::string_view option, std::string_view level);

struct MqttOptions {
    std::string url;  // empty: the bridge is off
    std::string id;   // the host name when not given
    std::string base = "qvusb";
    bool discovery = true;
    std::string credentialsFile;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    int keepAliveSeconds = 60;

    bool Enabled() const { return !url.empty(); }
};

// Adds the --mqtt... options to the daemon's parser.
void AddMqttOptions(CLI::App& app, MqttOptions& options);

// Fills in the default id and checks the options together; the message names
// the option at fault. Nothing to check when the bridge is off.
std::optional<std::string> FinishMqttOptions(MqttOptions& options);

}  // namespace qv::serve::mqtt
