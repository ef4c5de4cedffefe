/*
 * Answers HTTP requests by checking the headers first, collecting the body next and only then
 * choosing a reply. HandleRequest is called several times for one request, and a Request object
 * kept in the library's context pointer carries the route, the body and the refusals from call to
 * call until RequestDone frees it. Change requests become commands for the tower service, whose
 * new states go through the hub to the open event streams. Impl holds the state shared by the
 * connection threads, so it has to outlive the daemons.
 */
#include "serve/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>

#include "serve/embedded_files.h"
#include "serve/json_bodies.h"
#include "serve/routes.h"
#include "serve/state_json.h"

namespace qv::serve {

namespace {

using nlohmann::json;

// Starts from nothing allowed and opens only what the pages load from their own origin. An inline
// script or style, or a file from another host, is blocked by the browser.
constexpr const char* kHtmlPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

struct Reply {
    unsigned status;
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
};

Reply JsonReply(unsigned status, std::string text) {
    return {status, std::move(text), "application/json", {{"Cache-Control", "no-store"}}};
}

Reply JsonReply(unsigned status, const json& body) {
    return JsonReply(status, JsonText(body));
}

Reply ErrorReply(unsigned status, const std::string& error, const std::string& field = {}) {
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
    for (const auto& [suffix, type] : kTypes) {
        if (path.ends_with(suffix)) {
            return type;
        }
    }
    return "application/octet-stream";
}

// One request's state across the calls libmicrohttpd makes for it.
struct Request {
    // Set by CheckHeaders for an API path. It stays null for a built-in file, and Answer uses that
    // to choose StaticFile.
    const Route* route = nullptr;
    std::string unit;
    std::string body;
    bool answered = false;  // a reply went out before the body was read
    bool tooLarge = false;  // the body passed kMaxBodyBytes
};

// The peer's address from its socket, never from a header.
std::string PeerAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    // A missing address and a family other than IPv4 or IPv6 both give "unknown", so such clients
    // share one key in the rate limiter.
    if (info == nullptr || info->client_addr == nullptr) {
        return "unknown";
    }
    std::array<char, INET6_ADDRSTRLEN> text{};
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text.data(), text.size());
    } else if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text.data(), text.size());
    } else {
        return "unknown";
    }
    return text.data();
}

// Returns null when the client did not send the header, so each caller has to handle or pass on a
// null.
const char* Header(MHD_Connection* connection, const char* name) {
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
}

}  // namespace

// The member order matters. The settings come first because the later members are built from them,
// and the hub comes before the service because the service's callback publishes into it.
// Destruction runs the other way, so the service is gone before the hub it calls.
struct HttpServer::Impl {
    explicit Impl(ServerSettings s)
        : settings(std::move(s)),
          service(settings.libraryName, [this](const std::string& state) { hub.Publish(state); }),
          limiter(settings.commandsPerSecond),
          reaper(kRequestDeadline) {}

    ~Impl() {
        // Stopping the hub comes first, because MHD_stop_daemon waits for the connection threads
        // and a stream may be blocked in hub.Wait. Such a stream gets Next::Stop and ends, where
        // otherwise the shutdown could hang on it.
        hub.Stop();
        for (MHD_Daemon* daemon : daemons) {
            MHD_stop_daemon(daemon);
        }
    }

    // Checks that need only the request line and headers; a reply ends the
    // request there, before any body is read.
    std::optional<Reply> CheckHeaders(MHD_Connection* connection, std::string_view url,
                                      std::string_view method, Request& request) {
        // The host and origin checks come before the path is looked at, so a refused client learns
        // nothing about which routes or files exist.
        const char* host = Header(connection, MHD_HTTP_HEADER_HOST);
        if (auto refusal = CheckHost(settings.hosts, host)) {
            return ErrorReply(refusal->status, refusal->error);
        }
        if (auto refusal = CheckOrigin(Header(connection, "Origin"), host, Tls())) {
            return ErrorReply(refusal->status, refusal->error);
        }
        const bool getLike = method == "GET" || method == "HEAD";
        // Outside the API prefix only built-in files exist. An unknown path gives 404 for every
        // method, and a known one gives 405 for anything but GET and HEAD. Returning nullopt with
        // a null route sends the request on to StaticFile.
        if (!url.starts_with(kApiPrefix)) {
            if (FindEmbeddedFile(url == "/" ? "/index.html" : url) == nullptr) {
                return ErrorReply(404, "not found");
            }
            if (!getLike) {
                Reply reply = ErrorReply(405, "method not allowed");
                reply.headers.emplace_back("Allow", "GET, HEAD");
                return reply;
            }
            return std::nullopt;
        }
        const auto match = MatchRoute(url);
        if (!match) {
            return ErrorReply(404, "no such route");
        }
        request.route = match->route;
        request.unit = match->unit;
        // HEAD is accepted wherever the route takes GET. The reply is built as for GET, and
        // libmicrohttpd leaves the body out when it sends it.
        if (!(method == request.route->method || (getLike && request.route->method == "GET"))) {
            Reply reply = ErrorReply(405, "method not allowed");
            reply.headers.emplace_back("Allow", AllowedMethods(*request.route));
            return reply;
        }
        // The token is checked only after the route and method match, so a wrong method gets its
        // 405 with or without a token.
        if (request.route->needsToken) {
            if (auto refusal = CheckBearer(Header(connection, MHD_HTTP_HEADER_AUTHORIZATION),
                                           settings.token)) {
                Reply reply = ErrorReply(refusal->status, refusal->error);
                reply.headers.emplace_back("WWW-Authenticate", "Bearer");
                return reply;
            }
        }
        if (request.route->changes) {
            if (auto refusal = CheckJsonType(Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE))) {
                return ErrorReply(refusal->status, refusal->error);
            }
            // Refuses an oversized body before it is read: 8192 bytes pass and 8193 give 413. A
            // number too large for size_t sets the error code and is refused too. A request
            // without this header is measured piece by piece in HandleRequest.
            if (const char* length = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
                std::size_t bytes = 0;
                const std::string_view text(length);
                const auto [end, error] =
                    std::from_chars(text.data(), text.data() + text.size(), bytes);
                if (error != std::errc{} || bytes > kMaxBodyBytes) {
                    return ErrorReply(413, "the body is over 8 KiB");
                }
            }
        }
        return std::nullopt;
    }

    Reply StaticFile(std::string_view url) const {
        // The lookup must use the same mapping of "/" as CheckHeaders. That check has already
        // found the file, which is why the pointer is used here without a test. Calling this for a
        // path that was not checked would dereference null.
        const EmbeddedFile* file = FindEmbeddedFile(url == "/" ? "/index.html" : url);
        Reply reply{200,
                    std::string(file->bytes),
                    std::string(ContentTypeFor(file->path)),
                    {{"Cache-Control", "no-cache"}}};
        if (file->path.ends_with(".html")) {
            reply.headers.emplace_back("Content-Security-Policy", kHtmlPolicy);
        }
        return reply;
    }

    // Parses the whole body before anything else happens, so a bad body costs nothing from the
    // rate limit and reaches no device. The route picks the parser, and any id not named in the
    // switch is read as a batch.
    Reply Change(MHD_Connection* connection, const Request& request) {
        Commands parsed = std::vector<control::Command>{};
        switch (request.route->id) {
            case RouteId::Light:
                parsed = ParseLightBody(request.unit, request.body);
                break;
            case RouteId::Buzzer:
                parsed = ParseBuzzerBody(request.body);
                break;
            case RouteId::Reset:
                parsed = ParseResetBody(request.body);
                break;
            default:
                parsed = ParseBatchBody(request.body);
                break;
        }
        if (const auto* error = std::get_if<control::FieldError>(&parsed)) {
            return ErrorReply(400, error->message, error->field);
        }
        const auto& commands = std::get<std::vector<control::Command>>(parsed);
        const std::string peer = PeerAddress(connection);
        // Each command counts, not each request: a batch of five asks the limiter for five at
        // once. A refusal comes before service.Run, so none of the batch is carried out.
        if (!limiter.Take(peer, commands.size(), RateLimiter::Clock::now())) {
            Reply reply = ErrorReply(429, "too many commands; try again shortly");
            reply.headers.emplace_back("Retry-After", "1");
            return reply;
        }
        TowerService::Answer answer =
            service.Run(commands, {std::chrono::system_clock::now(), "http", peer});
        return JsonReply(answer.status, answer.body);
    }

    // Picks the reply once the body is complete. The event route never gets here, since
    // HandleRequest starts its stream first. Any route id not listed falls to Change, so a new
    // read-only route needs its own case.
    Reply Answer(MHD_Connection* connection, std::string_view url, const Request& request) {
        if (request.route == nullptr) {
            return StaticFile(url);
        }
        switch (request.route->id) {
            case RouteId::Health:
                return JsonReply(200, json{{"ok", true}});
            case RouteId::Status:
                return JsonReply(200, service.State());
            case RouteId::Words:
                return JsonReply(200, WordsJson());
            case RouteId::OpenApi: {
                const EmbeddedFile* file = FindEmbeddedFile(request.route->path);
                return {200,
                        std::string(file->bytes),
                        "application/json",
                        {{"Cache-Control", "no-cache"}}};
            }
            default:
                return Change(connection, request);
        }
    }

    bool Tls() const { return !settings.tlsCert.empty(); }

    ServerSettings settings;
    EventHub hub;
    TowerService service;
    RateLimiter limiter;
    ConnectionReaper reaper;
    std::vector<MHD_Daemon*> daemons;
};

namespace {

using Impl = HttpServer::Impl;

MHD_Result Queue(MHD_Connection* connection, const Reply& reply) {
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
    MHD_destroy_response(response);
    return result;
}

// The event stream of one client: blocks in its own connection thread until
// there is something to send.
struct Stream {
    // A borrowed pointer. It stays valid because ~Impl stops the daemons, and with them their
    // connection threads, before the members go.
    Impl* server;
    std::uint64_t seen = 0;
    std::string pending;
};

ssize_t ReadStream(void* cls, std::uint64_t, char* buffer, std::size_t max) {
    auto* stream = static_cast<Stream*>(cls);
    // Waits for news only when the last message is fully sent. The wait blocks this thread, which
    // serves one connection only, so other clients are not held up.
    if (stream->pending.empty()) {
        std::string state;
        switch (stream->server->hub.Wait(stream->seen, state, kKeepAliveEvery)) {
            case EventHub::Next::Stop:
                return MHD_CONTENT_READER_END_OF_STREAM;
            case EventHub::Next::KeepAlive:
                // A line that starts with a colon is a comment in the event stream format. The
                // browser ignores it, but writing it reveals a dead connection.
                stream->pending = ": keep-alive\n\n";
                break;
            case EventHub::Next::State:
                // The empty line ends the event. The state has to stay on one line, because a line
                // break inside it would end the data field early; JsonText writes without
                // indentation for this reason to hold.
                stream->pending = "event: state\ndata: " + state + "\n\n";
                break;
        }
    }
    // Hands over what fits and keeps the rest for the next call. With room for 1024 bytes, a
    // message of 2500 goes out as 1024, 1024 and 452.
    const std::size_t n = std::min(max, stream->pending.size());
    std::memcpy(buffer, stream->pending.data(), n);
    stream->pending.erase(0, n);
    return static_cast<ssize_t>(n);
}

void FreeStream(void* cls) {
    // Takes back the ownership that StartStream released, and the temporary deletes the stream at
    // the end of the statement.
    std::unique_ptr<Stream>(static_cast<Stream*>(cls));
}

MHD_Result StartStream(Impl& server, MHD_Connection* connection) {
    auto stream = std::make_unique<Stream>(Stream{&server, 0, {}});
    // The size is unknown because the stream has no planned end. The library calls ReadStream
    // whenever it has room, with a block size of 1024 bytes.
    MHD_Response* response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 1024, ReadStream,
                                                               stream.get(), FreeStream);
    if (response == nullptr) {
        return MHD_NO;
    }
    // From here the response owns the stream and frees it through FreeStream. Releasing earlier
    // would leak it when the response could not be created.
    stream.release();
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    // A stream stays open on purpose: no request deadline, no idle timeout
    // (the keep-alive comments show a dead peer within one period).
    server.reaper.Disarm(connection);
    // The daemon's idle timeout is 10 seconds but a quiet stream sends a keep-alive only every 25,
    // so the timeout has to be lifted for this connection.
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, 0u);
    const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
    // Drops this function's reference. If queueing failed it was the last one, and the stream is
    // freed here.
    MHD_destroy_response(response);
    return result;
}

MHD_Result HandleRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                         const char*, const char* upload, std::size_t* uploadSize, void** context) {
    auto& server = *static_cast<Impl*>(cls);
    // The first call for a request brings only the request line and headers. A refusal is queued
    // at once; otherwise MHD_YES without a reply asks the library to go on and deliver the body.
    if (*context == nullptr) {
        auto request = std::make_unique<Request>();
        std::optional<Reply> refused = server.CheckHeaders(connection, url, method, *request);
        request->answered = refused.has_value();
        *context = request.release();
        return refused ? Queue(connection, *refused) : MHD_YES;
    }
    auto& request = *static_cast<Request*>(*context);
    if (request.answered) {
        *uploadSize = 0;
        return MHD_YES;
    }
    if (*uploadSize != 0) {
        // A body without a length (chunked) can only be measured as it comes.
        // No reply can go out in the middle of one, so the rest is dropped
        // unread, for no longer than the request deadline allows.
        if (request.body.size() + *uploadSize > kMaxBodyBytes) {
            // The flag stays set, so a later small piece is not appended after a gap. With 8000
            // bytes held, a piece of 500 sets it, and a following piece of 100 is dropped although
            // it would fit.
            request.tooLarge = true;
        } else if (!request.tooLarge) {
            request.body.append(upload, *uploadSize);
        }
        *uploadSize = 0;
        return MHD_YES;
    }
    // A call with no upload data after the first one means the body is complete, so this is the
    // point where a reply may be queued.
    request.answered = true;
    if (request.tooLarge) {
        return Queue(connection, ErrorReply(413, "the body is over 8 KiB"));
    }
    if (request.route != nullptr && request.route->id == RouteId::Events) {
        return StartStream(server, connection);
    }
    return Queue(connection, server.Answer(connection, url, request));
}

void RequestDone(void* cls, MHD_Connection* connection, void** context,
                 MHD_RequestTerminationCode) {
    // The pointer is null when the connection ended before HandleRequest stored a request, and
    // deleting null does nothing.
    std::unique_ptr<Request>(static_cast<Request*>(*context));
    *context = nullptr;
    // The next request on a kept-alive connection has its own deadline.
    static_cast<Impl*>(cls)->reaper.Rearm(connection);
}

void ConnectionEvent(void* cls, MHD_Connection* connection, void**,
                     MHD_ConnectionNotificationCode code) {
    auto& server = *static_cast<Impl*>(cls);
    // The reaper is armed with the connection's socket when it opens. Forget has to run at the
    // close, because the connection pointer and the descriptor are no longer valid afterwards and
    // may be reused.
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info != nullptr) {
            server.reaper.Arm(connection, info->connect_fd);
        }
    } else {
        server.reaper.Forget(connection);
    }
}

}  // namespace

HttpServer::HttpServer(ServerSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
HttpServer::~HttpServer() = default;

TowerService& HttpServer::Tower() {
    return impl_->service;
}

bool HttpServer::Start(std::string& error) {
    // Publishes a first state before any daemon runs, so that the first stream does not have to
    // wait for a change to the tower.
    impl_->hub.Publish(JsonText(impl_->service.State()));
    for (UniqueFd& socket : impl_->settings.sockets) {
        // One thread per connection is what allows ReadStream to block. Poll has no upper bound on
        // descriptor numbers, unlike select.
        unsigned flags =
            MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL;
        if (impl_->Tls()) {
            flags |= MHD_USE_TLS;
        }
        // The options that only TLS takes go last, where a plain daemon stops
        // reading.
        MHD_Daemon* daemon = MHD_start_daemon(
            flags, 0, nullptr, nullptr, &HandleRequest, impl_.get(), MHD_OPTION_LISTEN_SOCKET,
            socket.Get(), MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
            MHD_OPTION_PER_IP_CONNECTION_LIMIT, kMaxConnectionsPerAddress,
            MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(kRequestDeadline.count()),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(32 * 1024),
            MHD_OPTION_STRICT_FOR_CLIENT, 1, MHD_OPTION_NOTIFY_COMPLETED, &RequestDone, impl_.get(),
            MHD_OPTION_NOTIFY_CONNECTION, &ConnectionEvent, impl_.get(),
            impl_->Tls() ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END,
            impl_->settings.tlsCert.c_str(), MHD_OPTION_HTTPS_MEM_KEY,
            impl_->settings.tlsKey.c_str(), MHD_OPTION_END);
        if (daemon == nullptr) {
            // The failed socket still belongs to the settings. Daemons started in earlier rounds
            // stay in the list and keep running until ~Impl stops them.
            error = "the HTTP server could not start";
            return false;
        }
        // The daemon closes the socket when it stops.
        socket.Release();
        impl_->daemons.push_back(daemon);
    }
    return true;
}

}  // namespace qv::serve
