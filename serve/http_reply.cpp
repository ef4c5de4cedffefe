// The API's JSON and error replies, content types, and queueing a reply.
#include "serve/http_reply.h"

#include <array>

#include "serve/json_bodies.h"

namespace qv::serve {

// The text overload fixes the JSON content type and no-store, so a cache keeps no copy of a state
// or an error. The json overload and ErrorReply both end here.
Reply JsonReply(unsigned status, std::string text) {
    return {status, std::move(text), "application/json", {{"Cache-Control", "no-store"}}};
}

Reply JsonReply(unsigned status, const nlohmann::json& body) {
    return JsonReply(status, JsonText(body));
}

Reply ErrorReply(unsigned status, const std::string& error, const std::string& field) {
    return JsonReply(status, ErrorText(error, field));
}

std::string_view ContentTypeFor(std::string_view path) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".webmanifest", "application/manifest+json"},
    }};
    // The match is case-sensitive and the first hit wins. No suffix in the table ends another one,
    // so the order does not matter: "a.json" ends with ".json" but not with ".js".
    for (const auto& [suffix, type] : kTypes) {
        if (path.ends_with(suffix)) {
            return type;
        }
    }
    return "application/octet-stream";
}

MHD_Result QueueReply(MHD_Connection* connection, const Reply& reply) {
    // The library copies the body, so the reply may be a temporary that is gone before the bytes
    // are sent.
    MHD_Response* response = MHD_create_response_from_buffer(
        reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) {
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
    for (const auto& [name, value] : reply.headers) {
        MHD_add_response_header(response, name.c_str(), value.c_str());
    }
    const MHD_Result result = MHD_queue_response(connection, reply.status, response);
    // Queueing takes its own reference to the response. This call drops the creator's reference,
    // and the response would leak without it.
    MHD_destroy_response(response);
    return result;
}

}  // namespace qv::serve
