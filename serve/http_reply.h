// One HTTP reply as plain data: the API's JSON and error replies, the content
// type of a built-in file, and handing a reply to libmicrohttpd.
#pragma once

#include <microhttpd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::serve {

struct Reply {
    unsigned status;
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
};

Reply JsonReply(unsigned status, std::string text);
Reply JsonReply(unsigned status, const nlohmann::json& body);
Reply ErrorReply(unsigned status, const std::string& error, const std::string& field = {});

// The Content-Type of a built-in file, by its name's ending.
std::string_view ContentTypeFor(std::string_view path);

// Queues the reply with the headers every reply carries.
MHD_Result QueueReply(MHD_Connection* connection, const Reply& reply);

}  // namespace qv::serve
