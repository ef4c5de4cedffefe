/*
 * Turns the daemon's MQTT command line into checked settings. Parsing writes the raw values into
 * MqttOptions; FinishMqttOptions runs afterwards, since the rules that tie options together need
 * all of them. It parses the URL to learn whether TLS is used, then checks the files, fills in the
 * id and checks both topic levels. It returns the first problem it meets.
 */
#include "serve/mqtt/mqtt_options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>

namespace qv::serve::mqtt {

namespace {

constexpr int kPlainPort = 1883;
constexpr int kTlsPort = 8883;

// The whole text has to be the number: "1883x" parses but stops before the end and is refused.
// "70000" fits an int and fails the range check, while a number too big for int sets error.
std::optional<int> PortForText(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || port < 1 ||
        port > 65535) {
        return std::nullopt;
    }
    return port;
}

// The length passed is one less than the buffer, so the last zero byte ends the string even if a
// long name is cut. A failure gives an empty name, which FinishMqttOptions then reports as an
// empty --mqtt-id.
std::string HostName() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

}  // namespace

std::variant<BrokerAddress, std::string> ParseBrokerUrl(std::string_view url) {
    const auto fail = [url](std::string_view why) {
        return "--mqtt '" + std::string(url) + "': " + std::string(why);
    };
    // Comes before every other check, because fail() quotes the whole address in its message.
    if (url.find('@') != std::string_view::npos) {
        // Not repeated: what stands before '@' may be a password.
        return std::string(
            "--mqtt: no user or password in the address; give them with --mqtt-credentials");
    }
    BrokerAddress address;
    std::string_view rest;
    if (url.starts_with("mqtt://")) {
        rest = url.substr(7);
        address.port = kPlainPort;
    } else if (url.starts_with("mqtts://")) {
        rest = url.substr(8);
        address.tls = true;
        address.port = kTlsPort;
    } else {
        return fail("the broker's address starts with mqtt:// or mqtts://");
    }
    if (rest.ends_with('/')) {
        rest.remove_suffix(1);
    }
    if (rest.find_first_of("/?# \t") != std::string_view::npos) {
        return fail("the address is a host and a port, without a path");
    }
    std::string_view port;
    // An IPv6 address has colons of its own, so the port is looked for only after the bracket.
    // "[::1]:1884" gives the host "::1" and the port "1884".
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) {
            return fail("an IPv6 address needs its closing ']'");
        }
        address.host = std::string(rest.substr(1, close - 1));
        const auto after = rest.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            return fail("only a port may follow the host");
        }
        port = after.empty() ? after : after.substr(1);
        if (after == ":") {
            return fail("the port is missing after ':'");
        }
    } else {
        // With no colon, npos makes substr take all of rest as the host.
        const auto colon = rest.rfind(':');
        address.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) {
            port = rest.substr(colon + 1);
            if (port.empty()) {
                return fail("the port is missing after ':'");
            }
        }
    }
    if (address.host.empty()) {
        return fail("the host is missing");
    }
    // An empty port here means none was written, so the scheme's default set above stays.
    if (!port.empty()) {
        const auto number = PortForText(port);
        if (!number) {
            return fail("the port is a number from 1 to 65535");
        }
        address.port = *number;
    }
    return address;
}

std::optional<std::string> TopicLevelProblem(std::string_view option, std::string_view level) {
    const auto problem = [&](std::string_view why) {
        return std::string(option) + " '" + std::string(level) + "': " + std::string(why);
    };
    if (level.empty()) {
        return std::string(option) + " is empty";
    }
    if (level.size() > kMaxTopicLevel) {
        return problem("longer than " + std::to_string(kMaxTopicLevel) + " characters");
    }
    for (const char c : level) {
        if (c == '+' || c == '#' || c == '/') {
            return problem("'+', '#' and '/' have a meaning in topics and cannot be in one level");
        }
        // Bytes outside ASCII fail whether char is signed or not: they are either negative, and so
        // below the space, or above '~'.
        if (c <= ' ' || c > '~') {
            return problem("only printable ASCII characters other than space");
        }
    }
    if (level.starts_with('$')) {
        return problem("topics starting with '$' are the broker's own");
    }
    return std::nullopt;
}

// The parser keeps references to the fields of `options`, so that object must outlive parsing.
// Only the keep-alive range is checked during the parse.
void AddMqttOptions(CLI::App& app, MqttOptions& options) {
    app.add_option("--mqtt", options.url,
                   "Join the MQTT broker at mqtt://HOST[:PORT] or mqtts://HOST[:PORT]")
        ->type_name("URL");
    app.add_option("--mqtt-id", options.id, "This tower's topic level (default: the host name)")
        ->type_name("ID");
    app.add_option("--mqtt-base", options.base, "The first level of every topic (default: qvusb)")
        ->type_name("TOPIC");
    // The name after '!' is the negative form and sets discovery to false.
    app.add_flag("--mqtt-discovery,!--no-mqtt-discovery", options.discovery,
                 "Publish Home Assistant's discovery configs (default: on)");
    app.add_option("--mqtt-credentials", options.credentialsFile,
                   "A private file: the user name on its first line, the password on its second")
        ->type_name("FILE");
    app.add_option("--mqtt-ca", options.caFile,
                   "Trust the brokers this CA file signs instead of the system's CAs")
        ->type_name("FILE");
    app.add_option("--mqtt-cert", options.certFile, "Client certificate for mqtts:// (PEM)")
        ->type_name("FILE");
    app.add_option("--mqtt-key", options.keyFile, "The client certificate's private key (PEM)")
        ->type_name("FILE");
    app.add_option("--mqtt-keepalive", options.keepAliveSeconds,
                   "Seconds between keep-alive pings when idle (default: 60)")
        ->type_name("SECONDS")
        ->check(CLI::Range(5, 3600));
}

std::optional<std::string> FinishMqttOptions(MqttOptions& options) {
    if (!options.Enabled()) {
        return std::nullopt;
    }
    const auto address = ParseBrokerUrl(options.url);
    if (const auto* error = std::get_if<std::string>(&address)) {
        return *error;
    }
    const bool tls = std::get<BrokerAddress>(address).tls;
    // A key file alone gets past this test on a plain connection, but the pairing check below
    // refuses it.
    if (!tls && (!options.caFile.empty() || !options.certFile.empty())) {
        return "--mqtt-ca and --mqtt-cert need an mqtts:// broker";
    }
    if (options.certFile.empty() != options.keyFile.empty()) {
        return "--mqtt-cert and --mqtt-key go together";
    }
    // The host name gets the same check as a given id, so one longer than 64 characters stops the
    // start until --mqtt-id is given.
    if (options.id.empty()) {
        options.id = HostName();
    }
    if (auto problem = TopicLevelProblem("--mqtt-id", options.id)) {
        return problem;
    }
    return TopicLevelProblem("--mqtt-base", options.base);
}

}  // namespace qv::serve::mqtt
