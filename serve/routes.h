// The API's routes and the methods each takes: the router answers from this
// table, and a test holds the OpenAPI document to it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qv::serve {

enum class RouteId { Health, Status, Words, Events, OpenApi, Light, Buzzer, Reset, Commands };

struct Route {
    RouteId id;
    std::string_view path;    // "{unit}" stands for one path segment
    std::string_view method;  // GET routes take HEAD too
    bool needsToken;
    bool changes;  // takes a JSON body and drives the tower
};

inline constexpr std::string_view kApiPrefix = "/api/v1/";

inline constexpr std::array<Route, 9> kRoutes{{
    {RouteId::Health, "/api/v1/health", "GET", false, false},
    {RouteId::Status, "/api/v1/status", "GET", true, false},
    {RouteId::Words, "/api/v1/words", "GET", true, false},
    {RouteId::Events, "/api/v1/events", "GET", true, false},
    {RouteId::OpenApi, "/api/v1/openapi.json", "GET", true, false},
    {RouteId::Light, "/api/v1/lights/{unit}", "PUT", true, true},
    {RouteId::Buzzer, "/api/v1/buzzer", "PUT", true, true},
    {RouteId::Reset, "/api/v1/reset", "POST", true, true},
    {RouteId::Commands, "/api/v1/commands", "POST", true, true},
}};

struct RouteMatch {
    const Route* route;
    std::string unit;  // the {unit} segment, when the route has one
};

// The route whose path matches `path` (the query already removed).
inline std::optional<RouteMatch> MatchRoute(std::string_view path) {
    for (const Route& route : kRoutes) {
        const std::string_view pattern = route.path;
        const auto hole = pattern.find('{');
        if (hole == std::string_view::npos) {
            if (path == pattern) {
                return RouteMatch{&route, {}};
            }
            continue;
        }
        const std::string_view before = pattern.substr(0, hole);
        if (path.starts_with(before) && path.size() > before.size()) {
            const std::string_view segment = path.substr(before.size());
            if (segment.find('/') == std::string_view::npos) {
                return RouteMatch{&route, std::string(segment)};
            }
        }
    }
    return std::nullopt;
}

// The methods a route takes, for an Allow header.
inline std::string AllowedMethods(const Route& route) {
    return route.method == "GET" ? "GET, HEAD" : std::string(route.method);
}

}  // namespace qv::serve
