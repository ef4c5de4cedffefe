/*
 * Turns the command line into one of three results: the options to run with, a text to show, or a
 * usage error. ParseOptions has CLI11 fill an Options struct through references, then applies the
 * rules that span several options and returns at the first one broken. The order counts: --listen
 * is turned into an address first, because the test for plain HTTP beyond this machine works on
 * the parsed value. Addresses go through inet_pton, so a host name is refused rather than looked
 * up.
 */
#include "serve/options.h"

#include <arpa/inet.h>

#include <CLI/CLI.hpp>
#include <charconv>

namespace qv::serve {

namespace {

constexpr std::string_view kFooter =
    R"(By default the server listens on 127.0.0.1 and ::1 only. Beyond this machine it
needs --listen and TLS (--tls-cert and --tls-key), or --insecure-http, which
sends the token in the clear and says so at every start.

Every /api/v1 route but health needs "Authorization: Bearer TOKEN"; the token
is made at first start in $XDG_CONFIG_HOME/qvusb-serve/token (mode 0600).
--print-url shows the page's address with the token, for this machine only.

With --mqtt the server also joins an MQTT broker (see --mqtt-...); SIGHUP
makes it read the demo's units again for Home Assistant's discovery.

Exit status: 0 stopped by a signal, 1 could not start (port in use, token
file refused, TLS files unreadable, the MQTT broker refused it), 2 the command
line is wrong.)";

// from_chars takes no sign, blank or "0x" prefix for an unsigned value, and the test of `end`
// refuses trailing text: "80x" stops after "80" and fails. "70000" parses but is over 65535. Empty
// text fails too, while "0" passes.
std::optional<unsigned> PortForText(std::string_view text) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc{} || end != text.data() + text.size() || port > 65535) {
        return std::nullopt;
    }
    return port;
}

// "ADDR:PORT" or "[V6ADDR]:PORT", with a numeric address.
std::optional<ListenAddress> ListenForText(std::string_view text) {
    // The last colon is the one before the port, since an IPv6 address has colons of its own:
    // "[::1]:8080" splits into "[::1]" and "8080".
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string address(text.substr(0, colon));
    // The brackets belong to the ADDR:PORT notation only; inet_pton would refuse them, so the
    // stored address is the bare "::1".
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    } else if (address.find(':') != std::string::npos) {
        return std::nullopt;  // a bare IPv6 address would be ambiguous
    }
    const auto port = PortForText(text.substr(colon + 1));
    // Sized for the larger of the two families, so either inet_pton call may write to it. Only the
    // return values matter; the bytes are not used.
    std::array<unsigned char, sizeof(in6_addr)> buffer{};
    const bool numeric = ::inet_pton(AF_INET, address.c_str(), buffer.data()) == 1 ||
                         ::inet_pton(AF_INET6, address.c_str(), buffer.data()) == 1;
    if (!port || !numeric) {
        return std::nullopt;
    }
    return ListenAddress{address, *port};
}

}  // namespace

bool IsLoopback(const std::string& address) {
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    // Text that is no address of either family gives false, so a caller treats it as reaching
    // beyond this machine.
    return ::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    CLI::App app("Drive the USB signal tower over HTTP: an API, an event stream and a web page.",
                 "qvusb-serve");
    app.footer(std::string(kFooter));
    Options options;
    std::string listen;
    bool version = false;
    app.add_option("--port", options.port, "Port on 127.0.0.1 and ::1 (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->type_name("N");
    app.add_option("--listen", listen, "Listen on this address instead (ADDR:PORT, [V6ADDR]:PORT)")
        ->type_name("ADDR:PORT");
    app.add_option("--tls-cert", options.tlsCert, "Serve HTTPS with this certificate (PEM)")
        ->type_name("FILE");
    app.add_option("--tls-key", options.tlsKey, "The certificate's private key (PEM)")
        ->type_name("FILE");
    app.add_flag("--insecure-http", options.insecureHttp,
                 "Allow plain HTTP on a non-loopback --listen address");
    app.add_option("--allow-host", options.allowHosts,
                   "Also answer requests addressed to NAME (repeatable)")
        ->type_name("NAME");
    app.add_option("--rate-limit", options.rateLimit, "Commands per second and client (burst 32)")
        ->check(CLI::Range(0.1, 100000.0))
        ->type_name("N");
    app.add_flag("--print-url", options.printUrl, "Print the page's URL with the token and exit");
    app.add_flag("--new-token", options.newToken, "Replace the token and exit");
    app.add_flag("--version", version, "Print the version and exit");
    mqtt::AddMqttOptions(app, options.mqtt);

    // CLI11's parse overload for a vector takes arguments from the back, so it needs them in
    // reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler must come first; otherwise --help
        // would end as a usage error.
        return ShowText{app.help()};
    } catch (const CLI::ParseError& error) {
        return UsageError{error.what()};
    }
    // Tested before the rules that span options, so --version works next to an incomplete set such
    // as --tls-cert alone. An unknown option has already failed in the parse.
    if (version) {
        return ShowText{std::string("qvusb-serve ") + QV_VERSION + "\n"};
    }
    if (!listen.empty()) {
        options.listen = ListenForText(listen);
        if (!options.listen) {
            return UsageError{"--listen: '" + listen +
                              "' is not ADDR:PORT with a numeric address (e.g. 192.0.2.5:29432 "
                              "or [2001:db8::5]:29432)"};
        }
        // The count tells whether --port was typed; the value cannot, as it starts at the default.
        // "--port 29432" next to --listen is therefore refused as well.
        if (app.count("--port") != 0) {
            return UsageError{"--port and --listen exclude each other; --listen names the port"};
        }
    }
    // True when exactly one of the two is given; both or neither pass.
    if (options.tlsCert.empty() != options.tlsKey.empty()) {
        return UsageError{"--tls-cert and --tls-key go together"};
    }
    const bool beyondLoopback = options.listen && !IsLoopback(options.listen->address);
    if (beyondLoopback && options.tlsCert.empty() && !options.insecureHttp) {
        return UsageError{"--listen " + listen +
                          " reaches beyond this machine: give --tls-cert and --tls-key, or "
                          "--insecure-http to send the token in the clear"};
    }
    if (auto problem = mqtt::FinishMqttOptions(options.mqtt)) {
        return UsageError{*problem};
    }
    for (const std::string& name : options.allowHosts) {
        if (name.empty() || name.find_first_of(" /\t\r\n") != std::string::npos) {
            return UsageError{"--allow-host: '" + name + "' is not a host name"};
        }
    }
    return options;
}

}  // namespace qv::serve
