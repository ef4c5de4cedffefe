// qvusb-serve: the tower over HTTP, through the same device library, commands
// and reconnect rule as the panel and qvusb-ctl.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "device/tower_api.h"
#include "serve/http_server.h"
#include "serve/mqtt/mqtt_front_door.h"
#include "serve/options.h"
#include "serve/token_file.h"

namespace {

using namespace qv::serve;

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr std::size_t kMaxPemBytes = 64 * 1024;

// Returns the exit code so that main can report and leave in one statement, which still runs the
// destructors of its locals.
int Fail(const std::string& message) {
    std::fprintf(stderr, "qvusb-serve: %s\n", message.c_str());
    return kFailed;
}

bool IsWildcard(const std::string& address) {
    return address == "0.0.0.0" || address == "::";
}

// The error number is kept beside the text so that main can tell a machine without IPv6 from other
// failures.
struct Listening {
    qv::UniqueFd fd;    // invalid on failure
    std::string error;  // why there is none
    int errnum = 0;
};

// A listening socket on `address`, or the reason there is none.
Listening Listen(const std::string& address, unsigned port) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    // Both pointers view the same storage, which is large enough for either family. Only the
    // branch that parses the address fills it and sets the length that bind needs.
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    // Only numeric addresses are accepted and no name is looked up, so "localhost" ends in the
    // EINVAL branch.
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof(sockaddr_in6);
    } else {
        return {{}, "'" + address + "' is not a numeric address", EINVAL};
    }
    qv::UniqueFd fd(::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) {
        return {{}, std::strerror(errno), errno};
    }
    // Address reuse lets a restarted server bind while old connections are still in TIME_WAIT. The
    // IPv6-only option below keeps an IPv6 socket from also claiming the IPv4 side of the port.
    const int on = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (storage.ss_family == AF_INET6) {
        ::setsockopt(fd.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        // Saved at once, because building the message may change errno.
        const int errnum = errno;
        if (errnum == EADDRINUSE) {
            return {{},
                    "port " + std::to_string(port) + " on " + address +
                        " is in use (another qvusb-serve? choose one with --port)",
                    errnum};
        }
        return {{},
                "cannot listen on " + address + " port " + std::to_string(port) + ": " +
                    std::strerror(errnum),
                errnum};
    }
    if (::listen(fd.Get(), 64) != 0) {
        return {{}, std::string("listen: ") + std::strerror(errno), errno};
    }
    return {std::move(fd), {}, 0};
}

// Asks the kernel for the real port, which differs from the requested one when that was 0. The
// result is converted from network byte order.
unsigned BoundPort(int fd) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    const auto port = storage.ss_family == AF_INET
                          ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                          : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port;
    return ntohs(port);
}

// Fills `text`; the reason when it cannot, else empty.
std::string ReadPem(const std::string& path, std::string& text) {
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang the start. The flag
    // makes no difference to a regular file.
    qv::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid()) {
        return "cannot read " + path + ": " + std::strerror(errno);
    }
    // One byte more than the limit makes an oversized file visible. A file of 65536 bytes leaves
    // one byte free and passes, while a larger one fills all 65537 and is refused below.
    std::vector<char> buffer(kMaxPemBytes + 1);
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer.data() + got, buffer.size() - got);
        if (n < 0) {
            return "cannot read " + path + ": " + std::strerror(errno);
        }
        // Stops at the end of the file or when the buffer is full. A read may return less than was
        // asked for, so one call is not enough.
        if (n == 0 || got + static_cast<std::size_t>(n) == buffer.size()) {
            got += static_cast<std::size_t>(n);
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got > kMaxPemBytes || got == 0) {
        return path + " is empty or larger than 64 KiB: not a PEM file";
    }
    text.assign(buffer.data(), got);
    return std::string{};
}

std::string UrlHost(const std::string& address) {
    if (IsWildcard(address)) {
        return "127.0.0.1";
    }
    // An IPv6 address needs brackets in a URL, or its colons would run into the port: "::1"
    // becomes "[::1]".
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

}  // namespace

int main(int argc, char* argv[]) {
    const ParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* text = std::get_if<ShowText>(&parsed)) {
        std::fputs(text->text.c_str(), stdout);
        // Output to stdout is buffered, so a full disk or a closed pipe may only show at the
        // flush. The exit code then reports the failure.
        return std::fflush(stdout) == 0 ? 0 : kFailed;
    }
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "qvusb-serve: %s\n", error->message.c_str());
        return kUsage;
    }
    const Options& options = std::get<Options>(parsed);
    const bool tls = !options.tlsCert.empty();
    const std::string scheme = tls ? "https" : "http";

    const std::string tokenPath = TokenPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (tokenPath.empty()) {
        return Fail("neither XDG_CONFIG_HOME nor HOME is an absolute path: no place for the token");
    }
    // Runs for the --print-url and new-token cases as well, so both may create the file. Neither
    // of them goes on to open a socket.
    const auto token = LoadOrCreateToken(tokenPath, options.newToken);
    if (const auto* error = std::get_if<TokenError>(&token)) {
        return Fail(error->message);
    }
    if (options.newToken) {
        std::fprintf(stderr,
                     "qvusb-serve: a new token is in %s; a running server takes it at its next "
                     "start\n",
                     tokenPath.c_str());
        return 0;
    }
    if (options.printUrl) {
        const std::string host = options.listen ? UrlHost(options.listen->address) : "127.0.0.1";
        const unsigned port = options.listen ? options.listen->port : options.port;
        // The token sits in the fragment after "#", which a browser keeps to itself and does not
        // send in the request.
        std::printf("%s://%s:%u/#token=%s\n", scheme.c_str(), host.c_str(), port,
                    std::get<std::string>(token).c_str());
        return std::fflush(stdout) == 0 ? 0 : kFailed;
    }

    // The sockets, host list and TLS texts are placeholders here. The host list needs the final
    // port, which is known only once the sockets are bound.
    ServerSettings settings{{},
                            HostAllowList(0, false, {}, {}),
                            std::get<std::string>(token),
                            SLT_LIBRARY_NAME,
                            options.rateLimit,
                            {},
                            {}};
    if (tls) {
        // Pairs each path with the setting it fills, so the certificate and the key go through the
        // same read and the same checks.
        for (const auto& [path, text] : {std::pair{&options.tlsCert, &settings.tlsCert},
                                         std::pair{&options.tlsKey, &settings.tlsKey}}) {
            const std::string failure = ReadPem(*path, *text);
            if (!failure.empty()) {
                return Fail(failure);
            }
        }
    }

    std::vector<std::string> addresses;
    unsigned port = options.port;
    if (options.listen) {
        addresses.push_back(options.listen->address);
        port = options.listen->port;
    } else {
        // The IPv4 address has to come first: the exception for a missing ::1 below applies only
        // when a socket is already open.
        addresses = {"127.0.0.1", "::1"};
    }
    for (const std::string& address : addresses) {
        Listening socket = Listen(address, port);
        if (!socket.fd.Valid()) {
            // A machine without IPv6 still serves on 127.0.0.1.
            if (address == "::1" && !settings.sockets.empty() &&
                (socket.errnum == EADDRNOTAVAIL || socket.errnum == EAFNOSUPPORT)) {
                std::fprintf(stderr, "qvusb-serve: not on ::1: %s\n", socket.error.c_str());
                continue;
            }
            // Every other failure ends the start, including a port in use on ::1 and a missing
            // IPv6 when ::1 was the address asked for.
            return Fail(socket.error);
        }
        port = BoundPort(socket.fd.Get());  // the same port for ::1 when --port 0 chose one
        settings.sockets.push_back(std::move(socket.fd));
    }
    // Left empty for the default and for a wildcard, because neither gives one address that a
    // client would name in its Host header.
    const std::string listenAddress =
        options.listen && !IsWildcard(options.listen->address) ? options.listen->address : "";
    const bool loopbackNames = !options.listen || IsLoopback(options.listen->address) ||
                               IsWildcard(options.listen->address);
    // Uses the port that was really bound, so that with port 0 the list holds the number clients
    // connect to.
    settings.hosts = HostAllowList(port, loopbackNames, listenAddress, options.allowHosts);

    if (options.insecureHttp && !tls) {
        std::fprintf(stderr,
                     "qvusb-serve: WARNING: plain HTTP beyond this machine: anyone on the way "
                     "can read the token and drive the tower. Use TLS or an SSH tunnel.\n");
    }

    // The signals are taken here, in this thread only; the server's threads
    // start with them blocked.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    // Has to come before the server and the MQTT side are created. New threads inherit this mask,
    // and a thread without it could receive SIGTERM and end the process with no cleanup.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // The settings are moved from here and must not be read again. The code below uses the
    // options, the address list and the port.
    HttpServer server(std::move(settings));
    // Joined before the HTTP side starts: a broker that refuses this daemon
    // stops it before it serves anything.
    std::unique_ptr<mqtt::MqttFrontDoor> mqttDoor;
    if (options.mqtt.Enabled()) {
        auto started = mqtt::MqttFrontDoor::Start(
            options.mqtt, options.rateLimit, server.Tower(),
            [](const auto& l) { std::fprintf(stderr, "qvusb-serve: %s\n", l.c_str()); });
        if (const auto* failure = std::get_if<std::string>(&started)) {
            return Fail(*failure);
        }
        // Declared after the server and so destroyed before it, which matters because the front
        // door was given the server's tower.
        mqttDoor = std::get<std::unique_ptr<mqtt::MqttFrontDoor>>(std::move(started));
    }
    std::string error;
    if (!server.Start(error)) {
        return Fail(error);
    }
    for (const std::string& address : addresses) {
        std::fprintf(stderr, "qvusb-serve: listening on %s://%s:%u\n", scheme.c_str(),
                     UrlHost(address).c_str(), port);
    }
    int signal = 0;
    // SIGHUP only passes a settings change to the MQTT side, if there is one, and waits again.
    // SIGINT or SIGTERM leaves the loop, and the return destroys the MQTT door first and then the
    // server, which ends the streams and stops the daemons.
    while (sigwait(&stop, &signal) == 0 && signal == SIGHUP) {
        if (mqttDoor) {
            mqttDoor->SettingsChanged();
        }
    }
    return 0;
}
