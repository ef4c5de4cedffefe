// qvusb-serve's command line.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "serve/mqtt/mqtt_options.h"

namespace qv::serve {

// 29432: not listed in /etc/services, not a port IANA assigns to a service we
// know of, and below the ephemeral ranges (32768 on Linux, 49152 by IANA), so
// an outgoing connection never takes it first.
inline constexpr unsigned kDefaultPort = 29432;

struct ListenAddress {
    std::string address;  // "127.0.0.1", "::1", "0.0.0.0", ...
    unsigned port;
};

struct Options {
    unsigned port = kDefaultPort;
    std::optional<ListenAddress> listen;  // loopback (both families) when unset
    std::string tlsCert;
    std::string tlsKey;
    bool insecureHttp = false;
    std::vector<std::string> allowHosts;
    double rateLimit = 10;  // commands per second and client
    bool printUrl = false;
    bool newToken = false;
    mqtt::MqttOptions mqtt;  // off unless --mqtt is given
};

struct ShowText {
    std::string text;
};
struct UsageError {
    std::string message;
};

using ParsedOptions = std::variant<Options, ShowText, UsageError>;

// `args` without the program's name.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

// Whether an address is on this machine only (127.0.0.0/8 or ::1).
bool IsLoopback(const std::string& address);

}  // namespace qv::serve
