// The event stream of one client, read by libmicrohttpd in the connection's
// own thread.
#include "serve/event_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "serve/http_server.h"

namespace qv::serve {

namespace {

// What one client has seen and what is left to send of the next event.
struct Stream {
    EventHub* hub;
    std::uint64_t seen = 0;
    std::string pending;
};

ssize_t ReadStream(void* cls, std::uint64_t, char* buffer, std::size_t max) {
    auto* stream = static_cast<Stream*>(cls);
    if (stream->pending.empty()) {
        std::string state;
        switch (stream->hub->Wait(stream->seen, state, kKeepAliveEvery)) {
            case EventHub::Next::Stop:
                return MHD_CONTENT_READER_END_OF_STREAM;
            case EventHub::Next::KeepAlive:
                stream->pending = ": keep-alive\n\n";
                break;
            case EventHub::Next::State:
                stream->pending = "event: state\ndata: " + state + "\n\n";
                break;
        }
    }
    const std::size_t n = std::min(max, stream->pending.size());
    std::memcpy(buffer, stream->pending.data(), n);
    stream->pending.erase(0, n);
    return static_cast<ssize_t>(n);
}

void FreeStream(void* cls) {
    std::unique_ptr<Stream>(static_cast<Stream*>(cls));
}

}  // namespace

MHD_Result StartEventStream(EventHub& hub, ConnectionReaper& reaper, MHD_Connection* connection) {
    auto stream = std::make_unique<Stream>(Stream{&hub, 0, {}});
    MHD_Response* response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 1024, ReadStream,
                                                               stream.get(), FreeStream);
    if (response == nullptr) {
        return MHD_NO;
    }
    stream.release();
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    // A stream stays open on purpose: no request deadline, no idle timeout
    // (the keep-alive comments show a dead peer within one period).
    reaper.Disarm(connection);
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, 0u);
    const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return result;
}

}  // namespace qv::serve
