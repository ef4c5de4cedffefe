/*
 * Judges a request by its header values alone: each check returns a Refusal with a status and a
 * message, or nothing when the request passes. HostAllowList prepares its names as lower-case
 * "name:port" strings at construction, so a lookup is a plain comparison. CheckOrigin trusts the
 * Host it is given, so it means something only together with CheckHost.
 */
#include "serve/request_guard.h"

#include <algorithm>

#include "serve/token_file.h"

namespace qv::serve {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    // Changes ASCII letters only, whatever the locale; bytes above 127 stay as they are.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return lower;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// An IPv6 literal goes in brackets before its port.
std::string WithPort(const std::string& name, unsigned port) {
    // "::1" with port 29432 becomes "[::1]:29432", the form a Host header uses. A name already in
    // brackets is not wrapped again.
    const bool v6 = name.find(':') != std::string::npos && !name.starts_with("[");
    return Lower(v6 ? "[" + name + "]" : name) + ":" + std::to_string(port);
}

}  // namespace

HostAllowList::HostAllowList(unsigned port, bool loopback, const std::string& address,
                             const std::vector<std::string>& extraNames) {
    if (loopback) {
        for (const char* name : {"127.0.0.1", "::1", "localhost"}) {
            entries_.push_back(WithPort(name, port));
        }
    }
    if (!address.empty()) {
        entries_.push_back(WithPort(address, port));
    }
    for (const std::string& name : extraNames) {
        entries_.push_back(WithPort(name, port));
    }
}

bool HostAllowList::Allows(std::string_view host) const {
    // Matches the whole text, port included: with port 29432, "LocalHost:29432" passes and
    // "localhost" alone does not.
    const std::string lower = Lower(host);
    return std::find(entries_.begin(), entries_.end(), lower) != entries_.end();
}

std::optional<Refusal> CheckHost(const HostAllowList& hosts, const char* host) {
    if (host == nullptr || !hosts.Allows(host)) {
        return Refusal{403, "this server does not answer to that Host"};
    }
    return std::nullopt;
}

std::optional<Refusal> CheckOrigin(const char* origin, const char* host, bool tls) {
    // Clients that are not browsers usually send no Origin, so its absence is no reason to refuse;
    // the token still has to be right.
    if (origin == nullptr) {
        return std::nullopt;
    }
    const std::string own = std::string(tls ? "https://" : "http://") + (host ? host : "");
    if (host == nullptr || Lower(origin) != Lower(own)) {
        return Refusal{403, "requests from other origins are refused"};
    }
    return std::nullopt;
}

std::optional<Refusal> CheckBearer(const char* authorization, std::string_view token) {
    constexpr std::string_view kScheme = "bearer ";
    const std::string_view header = authorization ? authorization : "";
    // The length test comes first, so a header with nothing after the scheme is refused before any
    // comparison. Only the scheme ignores case; the token is compared exactly, after blanks around
    // it are removed.
    if (header.size() <= kScheme.size() || Lower(header.substr(0, kScheme.size())) != kScheme ||
        !ConstantTimeEquals(Trimmed(header.substr(kScheme.size())), token)) {
        return Refusal{401, "a valid bearer token is needed (qvusb-serve --print-url shows it)"};
    }
    return std::nullopt;
}

std::optional<Refusal> CheckJsonType(const char* contentType) {
    const std::string_view header = contentType ? contentType : "";
    // Without a ';' find gives npos and substr keeps the whole header. "Application/JSON ;
    // charset=utf-8" is cut to "Application/JSON", and a missing header becomes empty and is
    // refused.
    const std::string_view media = Trimmed(header.substr(0, header.find(';')));
    if (Lower(media) != "application/json") {
        return Refusal{415, "changes take a JSON body (Content-Type: application/json)"};
    }
    return std::nullopt;
}

}  // namespace qv::serve
