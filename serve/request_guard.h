// The checks every request passes before it may reach the tower: who it is
// addressed to (Host), which page sent it (Origin), the bearer token, and the
// body's type. Pure functions of the headers, so each is tested on a table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::serve {

struct Refusal {
    unsigned status;    // 401, 403, 415
    std::string error;  // for the JSON body; never holds a header's value
};

// The names a request may be addressed to: "host:port", in lower case.
class HostAllowList {
  public:
    // `port` is the port the server listens on; `loopback` adds 127.0.0.1,
    // [::1] and localhost; `address` is the listening address (empty when
    // loopback only); `extraNames` come from --allow-host.
    HostAllowList(unsigned port, bool loopback, const std::string& address,
                  const std::vector<std::string>& extraNames);

    bool Allows(std::string_view host) const;

  private:
    std::vector<std::string> entries_;
};

// A missing Host is refused too: HTTP/1.1 requires it and rebinding defenses
// rely on it.
std::optional<Refusal> CheckHost(const HostAllowList& hosts, const char* host);

// An Origin, when sent, must be this server's own ("http://" or "https://" and
// the Host). "null" (sandboxed frames, file pages, some redirects) is refused.
std::optional<Refusal> CheckOrigin(const char* origin, const char* host, bool tls);

// "Authorization: Bearer <token>", compared in constant time.
std::optional<Refusal> CheckBearer(const char* authorization, std::string_view token);

// "application/json", with parameters such as charset allowed.
std::optional<Refusal> CheckJsonType(const char* contentType);

}  // namespace qv::serve
