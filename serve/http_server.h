// The HTTP side: libmicrohttpd daemons on the listening sockets, the guard in
// front of every route, the API, the event stream and the built-in files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "serve/connection_reaper.h"
#include "serve/event_hub.h"
#include "serve/rate_limiter.h"
#include "serve/request_guard.h"
#include "serve/tower_service.h"

struct MHD_Daemon;

namespace qv::serve {

inline constexpr std::size_t kMaxBodyBytes = 8 * 1024;
inline constexpr unsigned kMaxConnections = 200;
// One address cannot take every connection; 128 leaves room for a hundred
// event streams from one machine.
inline constexpr unsigned kMaxConnectionsPerAddress = 128;
inline constexpr std::chrono::seconds kRequestDeadline{10};
inline constexpr std::chrono::seconds kKeepAliveEvery{25};

struct ServerSettings {
    std::vector<UniqueFd> sockets;  // bound and listening
    HostAllowList hosts;
    std::string token;
    std::string libraryName;
    double commandsPerSecond;
    std::string tlsCert;  // PEM text; empty for plain HTTP
    std::string tlsKey;
};

class HttpServer {
  public:
    explicit HttpServer(ServerSettings settings);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Starts one daemon per socket; false with `error` filled when one fails.
    bool Start(std::string& error);

    // The tower the server drives, for the other front doors (MQTT).
    TowerService& Tower();

    // Internals the C callbacks reach; not for other callers.
    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qv::serve
