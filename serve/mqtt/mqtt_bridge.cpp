/*
 * Keeps one tower connected to an MQTT broker: commands come in from it, and states, discovery
 * configs and availability go out. Start sets up the client, starts a thread in RunConnection and
 * waits a while for the first outcome. That thread drives the library's loop, which calls
 * OnConnect and OnMessage, while RecordChanged and UnitsChanged bring in changes from outside. The
 * shared state is under mutex_, and methods ending in Locked expect it to be held; the library's
 * last error text has a lock of its own.
 */
#include "serve/mqtt/mqtt_bridge.h"

#include <mosquitto.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>

#include "device/device_codes.h"
#include "serve/mqtt/command_payload.h"
#include "serve/mqtt/discovery_config.h"

namespace qv::serve::mqtt {

namespace {

constexpr int kQosRetained = 1;  // states, discovery, availability: at least once
constexpr int kQosCommand = 0;   // commands are never replayed
constexpr int kLogBurst = 5;     // lines about bad input per window
constexpr auto kLogWindow = std::chrono::seconds(10);

// The library hands back the pointer given to mosquitto_new, which is the bridge itself.
MqttBridge& BridgeOf(void* object) {
    return *static_cast<MqttBridge*>(object);
}

bool CredentialRefusal(int code) {
    // MQTT 3.1.1 CONNACK: 4 bad user name or password, 5 not authorized.
    return code == 4 || code == 5;
}

// A refusal by the broker is explained by its CONNACK code when there is one; with code 0 the
// library's general text for rc is used. errnum counts only for MOSQ_ERR_ERRNO and must have been
// saved right after the failing call.
std::string ConnectionFailure(int rc, int errnum, int connack, const std::string& libraryError) {
    if (rc == MOSQ_ERR_CONN_REFUSED && connack != 0) {
        return std::string("the broker refused the connection: ") +
               mosquitto_connack_string(connack) +
               (CredentialRefusal(connack) ? " (see --mqtt-credentials)" : "");
    }
    if (rc == MOSQ_ERR_TLS) {
        return "the TLS handshake failed" + (libraryError.empty() ? "" : ": " + libraryError) +
               " (is the broker's certificate signed by the CA of --mqtt-ca or the system, "
               "for this host name?)";
    }
    if (rc == MOSQ_ERR_ERRNO) {
        return std::string(std::strerror(errnum));
    }
    return mosquitto_strerror(rc);
}

}  // namespace

// Runs when client_ lets go of the client. The bridge's destructor joins the thread first, so the
// loop is no longer using it by then.
void MqttBridge::Handle::operator()(mosquitto* m) const {
    mosquitto_destroy(m);
}

// The broker URL must already be known to parse: std::get throws if ParseBrokerUrl returned its
// other alternative. The other members read setup_, so it has to be initialized before them. The
// random seed gives each bridge its own series of waits.
MqttBridge::MqttBridge(Token, Setup setup)
    : setup_(std::move(setup)),
      address_(std::get<BrokerAddress>(ParseBrokerUrl(setup_.options.url))),
      topics_(setup_.options.base, setup_.options.id),
      record_(setup_.record),
      units_(setup_.units()),
      backoff_(kFirstRetry, kRetryCap, std::random_device{}()) {}

// A string means the bridge could not be set up or was refused for good. A broker that cannot be
// reached yet is no failure: the caller gets a working bridge that goes on trying.
std::variant<std::unique_ptr<MqttBridge>, std::string> MqttBridge::Start(Setup setup) {
    static std::once_flag libraryReady;
    // The library must be initialized before its first client is made, and once is enough however
    // many bridges are started.
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });

    // Read now because setup is moved from on the next line.
    const auto wait = setup.startWait;
    auto bridge = std::make_unique<MqttBridge>(Token{}, std::move(setup));
    if (auto error = bridge->Configure()) {
        return *error;
    }
    // Started only after Configure, so the will, TLS and callbacks are in place before the first
    // connection. The plain pointer stays valid because the destructor joins the thread.
    bridge->thread_ = std::thread([b = bridge.get()] { b->RunConnection(); });

    std::unique_lock lock(bridge->mutex_);
    // Retrying ends the wait too, so a first try that fails quickly does not hold up the start for
    // the full time. If the time runs out, the state is still Waiting and the bridge is returned
    // as well.
    bridge->wake_.wait_for(lock, wait, [&] { return bridge->startState_ != StartState::Waiting; });
    if (bridge->startState_ == StartState::Failed) {
        std::string error = "MQTT broker " + bridge->BrokerText() + ": " + bridge->failure_;
        lock.unlock();
        return error;  // the destructor stops the thread
    }
    if (bridge->startState_ != StartState::Connected) {
        bridge->setup_.log("MQTT broker " + bridge->BrokerText() + " not reached yet" +
                           (bridge->failure_.empty() ? "" : " (" + bridge->failure_ + ")") +
                           "; trying again in the background");
    }
    return bridge;
}

// Prepares the client without connecting; a returned string is the reason it cannot be used.
std::optional<std::string> MqttBridge::Configure() {
    const MqttOptions& options = setup_.options;
    // A broker keeps one connection per client id, so two running bridges with the same base and
    // id would keep pushing each other off.
    const std::string clientId = "qvusb-" + options.base + "-" + options.id;
    client_.reset(mosquitto_new(clientId.c_str(), /*clean_session=*/true, this));
    if (!client_) {
        return std::string("MQTT: cannot make a client: ") + std::strerror(errno);
    }
    mosquitto* m = client_.get();
    // The loop runs on a thread made here and not by the library, which therefore has to be told
    // that other threads will publish on the same client.
    mosquitto_threaded_set(m, true);
    // The refusal codes are read as those of MQTT 3.1.1, so the protocol version is fixed to
    // match.
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Small messages that should leave at once, not wait for the last ACK.
    mosquitto_int_option(m, MOSQ_OPT_TCP_NODELAY, 1);
    if (setup_.credentials) {
        if (mosquitto_username_pw_set(m, setup_.credentials->user.c_str(),
                                      setup_.credentials->password.c_str()) != MOSQ_ERR_SUCCESS) {
            return std::string("--mqtt-credentials: the library refused the user name or password");
        }
    }
    const std::string offline = "offline";
    // The will travels in the connect packet and so must be set before connecting. It is retained,
    // so a client that subscribes later still learns that the tower is gone.
    mosquitto_will_set(m, topics_.Availability().c_str(), static_cast<int>(offline.size()),
                       offline.data(), kQosRetained, true);
    if (address_.tls) {
        // The library takes null for "not given"; an empty string would be used as a path.
        const auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
        if (options.caFile.empty()) {
            mosquitto_int_option(m, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        }
        // The call needs a CA file or a CA directory, so without --mqtt-ca the system directory is
        // named.
        const int rc = mosquitto_tls_set(
            m, orNull(options.caFile), options.caFile.empty() ? "/etc/ssl/certs" : nullptr,
            orNull(options.certFile), orNull(options.keyFile), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            return std::string("MQTT TLS: ") + mosquitto_strerror(rc) +
                   " (check --mqtt-ca, --mqtt-cert and --mqtt-key)";
        }
    }
    mosquitto_connect_callback_set(
        m, [](mosquitto*, void* self, int code) { BridgeOf(self).OnConnect(code); });
    mosquitto_message_callback_set(m, [](mosquitto*, void* self, const mosquitto_message* msg) {
        if (msg != nullptr) {
            BridgeOf(self).OnMessage(*msg);
        }
    });
    mosquitto_log_callback_set(m, [](mosquitto*, void* self, int level, const char* text) {
        // The library may log while the bridge holds mutex_: a lock of its own.
        if (level == MOSQ_LOG_ERR && text != nullptr) {
            MqttBridge& bridge = BridgeOf(self);
            std::lock_guard lock(bridge.libraryErrorMutex_);
            // A later error replaces an earlier one. RunConnection clears the text before each
            // try, so it belongs to the current one.
            bridge.libraryError_ = Printable(text, 200);
        }
    });
    return std::nullopt;
}

// The order matters. stopping_ is set first so that the thread leaves instead of reconnecting, and
// "offline" is published while the connection still stands. The disconnect then ends the loop, the
// notify ends a wait between tries, and the join comes before the client is freed. When Configure
// failed there is no thread and nothing to undo here.
MqttBridge::~MqttBridge() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            // A clean leave sends no last will, so the tower says so itself.
            PublishLocked(topics_.Availability(), "offline", true);
        }
        mosquitto_disconnect(client_.get());
        wake_.notify_all();
        thread_.join();
    }
}

// An IPv6 address holds colons of its own and gets brackets to set the port apart: "::1" with port
// 1883 becomes "[::1]:1883".
std::string MqttBridge::BrokerText() const {
    const bool v6 = address_.host.find(':') != std::string::npos;
    return (v6 ? "[" + address_.host + "]" : address_.host) + ":" + std::to_string(address_.port);
}

// Each pass is one connection: clear the last outcome, connect, run the loop until it fails,
// record the reason, wait. It ends when the bridge is stopping or when the first outcome is a
// refusal that is final.
void MqttBridge::RunConnection() {
    mosquitto* m = client_.get();
    // The library sends its ping only when the loop wakes: waking every
    // quarter keep-alive sends it by 1.25 keep-alives, before the broker's
    // limit of 1.5. Otherwise the loop sleeps until the broker or a publish
    // wakes it.
    const int loopTimeout = setup_.options.keepAliveSeconds * 1000 / 4;
    bool first = true;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            // A code left from the last try would be given as the reason for the next failure.
            connackCode_ = 0;
        }
        {
            std::lock_guard lock(libraryErrorMutex_);
            libraryError_.clear();
        }
        // The client remembers the address and keep-alive from the first call, so later tries just
        // reconnect. A call that fails at once skips the loop and is reported in the same way.
        int rc = first ? mosquitto_connect_async(m, address_.host.c_str(), address_.port,
                                                 setup_.options.keepAliveSeconds)
                       : mosquitto_reconnect_async(m);
        first = false;
        while (rc == MOSQ_ERR_SUCCESS) {
            rc = mosquitto_loop(m, loopTimeout, 1);
        }
        // Saved at once, before another call can overwrite errno.
        const int lostErrno = errno;
        std::string libraryError;
        {
            std::lock_guard lock(libraryErrorMutex_);
            libraryError = libraryError_;
        }
        std::string line;
        {
            std::lock_guard lock(mutex_);
            // Read before it is cleared, as it decides below whether a lost connection gets a log
            // line. From here on PublishLocked drops what it is given.
            const bool wasConnected = connected_;
            connected_ = false;
            if (stopping_) {
                return;
            }
            failure_ = ConnectionFailure(rc, lostErrno, connackCode_, libraryError);
            // At start, a refusal that trying again cannot mend ends the bridge.
            const bool fatal = startState_ == StartState::Waiting &&
                               (rc == MOSQ_ERR_TLS || (rc == MOSQ_ERR_CONN_REFUSED &&
                                                       connackCode_ != 0 && connackCode_ != 3));
            // CONNACK 3, server unavailable, may pass, so it leads to Retrying like a network
            // error. Code 5 on the first try gives Failed, but the same code after a good
            // connection is simply retried.
            if (startState_ == StartState::Waiting) {
                startState_ = fatal ? StartState::Failed : StartState::Retrying;
                lastLogged_ = failure_;  // Start reports this one
                wake_.notify_all();
            }
            if (fatal) {
                return;
            }
            // One line when the broker is lost and one when the reason
            // changes, not one for every try.
            if (wasConnected || failure_ != lastLogged_) {
                line = "MQTT broker " + BrokerText() + ": " + failure_ + "; trying again";
                lastLogged_ = failure_;
            }
        }
        // Logged after mutex_ has been released.
        if (!line.empty()) {
            setup_.log(line);
        }
        WaitBeforeRetry();
    }
}

// The predicate is tested before sleeping, so a stop that came just earlier is not missed. The
// steps grow from call to call until OnConnect resets them.
void MqttBridge::WaitBeforeRetry() {
    std::unique_lock lock(mutex_);
    const auto wait = backoff_.Next();
    wake_.wait_for(lock, wait, [this] { return stopping_; });
}

// Runs on the connection thread for each answer to a connect, good or bad. The units are fetched
// before mutex_ is taken, so that the callback does not run under it.
void MqttBridge::OnConnect(int code) {
    // The settings file may have changed while the broker was away.
    std::vector<ColorIndex> units = code == 0 ? setup_.units() : std::vector<ColorIndex>{};
    std::lock_guard lock(mutex_);
    connackCode_ = code;
    if (code != 0) {
        return;  // the loop ends with MOSQ_ERR_CONN_REFUSED and says why
    }
    units_ = std::move(units);
    // Must come before PublishEverythingLocked, because PublishLocked drops messages while this is
    // false.
    connected_ = true;
    backoff_.Reset();
    // The session is a clean one, so the broker forgets the subscriptions and they are made again
    // on each connection.
    for (const std::string& topic : topics_.Subscriptions()) {
        mosquitto_subscribe(client_.get(), nullptr, topic.c_str(), kQosCommand);
    }
    PublishEverythingLocked();
    if (startState_ == StartState::Waiting || startState_ == StartState::Retrying) {
        startState_ = StartState::Connected;
        wake_.notify_all();
    }
    // Called with mutex_ held, as it also is in Start, so the log function must not call a bridge
    // method that takes the lock.
    setup_.log("MQTT broker " + BrokerText() + ": connected as " + topics_.Base() + "/" +
               topics_.Id());
    lastLogged_.clear();
}

// "online" goes last, so that the configs and states have been sent before the tower is shown as
// available.
void MqttBridge::PublishEverythingLocked() {
    if (setup_.options.discovery) {
        for (const RetainedMessage& config : DiscoveryConfigs(topics_, units_, setup_.version)) {
            PublishLocked(config.topic, config.payload, true);
        }
    }
    // With `all` set nothing is compared, so record_ merely fills the place of the older record.
    PublishStatesLocked(record_, true);
    PublishLocked(topics_.Availability(), "online", true);
}

// Compares record_, which must already be the new record, with `before` and sends what differs.
// Lights are compared by pattern alone, and units that are not configured are left out.
void MqttBridge::PublishStatesLocked(const control::TowerRecord& before, bool all) {
    for (const ColorIndex color : units_) {
        const LightCode light = record_.Lights()[IndexOf(color)].pattern;
        if (all || light != before.Lights()[IndexOf(color)].pattern) {
            PublishLocked(topics_.LightState(color), LightStatePayload(light), true);
        }
    }
    const auto& buzzer = record_.Buzzer().setting;
    if (all || buzzer != before.Buzzer().setting) {
        PublishLocked(topics_.BuzzerState(), BuzzerStatePayload(buzzer), true);
    }
}

// mutex_ must be held. `retain` also picks the quality of service: retained messages go at least
// once, others at most once. An empty retained payload makes the broker forget the topic's
// message.
void MqttBridge::PublishLocked(const std::string& topic, const std::string& payload, bool retain) {
    // Nothing is held back for a later connection: the next one publishes
    // every state afresh.
    if (!connected_) {
        return;
    }
    mosquitto_publish(client_.get(), nullptr, topic.c_str(), static_cast<int>(payload.size()),
                      payload.data(), retain ? kQosRetained : kQosCommand, retain);
}

// The new record is stored even while the broker is away, and the next connection then publishes
// it. The exchange puts it in place first because PublishStatesLocked reads the new values from
// record_.
void MqttBridge::RecordChanged(const control::TowerRecord& record) {
    std::lock_guard lock(mutex_);
    const control::TowerRecord before = std::exchange(record_, record);
    PublishStatesLocked(before, false);
}

// The comparison includes the order, so the same units in another order are published again. On a
// change everything is sent: a dropped unit needs its empty config, a new one its config and
// state.
void MqttBridge::UnitsChanged(std::vector<ColorIndex> units) {
    std::lock_guard lock(mutex_);
    if (units == units_) {
        return;
    }
    units_ = std::move(units);
    PublishEverythingLocked();
}

// Of eight lines in one window, five are logged and three counted. The first line at least ten
// seconds after the window began opens a new one and starts with "(3 more lines like it left out)
// ". Until such a line comes, the count is not reported.
void MqttBridge::LogLimited(const std::string& line) {
    std::string out;
    {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        if (now - logWindow_ >= kLogWindow) {
            if (logDropped_ > 0) {
                out = "(" + std::to_string(logDropped_) + " more lines like it left out) ";
            }
            logWindow_ = now;
            logLines_ = 0;
            logDropped_ = 0;
        }
        if (++logLines_ > kLogBurst) {
            ++logDropped_;
            return;
        }
    }
    setup_.log(out + line);
}

// Runs on the connection thread. The topic is checked first, then the retain flag, then the size,
// so the payload is not read until all three have passed.
void MqttBridge::OnMessage(const mosquitto_message& message) {
    if (message.topic == nullptr) {
        return;
    }
    const std::string topic = message.topic;
    const auto command = topics_.ParseCommand(topic);
    if (!command) {
        LogLimited("MQTT: ignored a message on '" + Printable(topic) + "': not a topic of " +
                   topics_.Id());
        return;
    }
    if (message.retain) {
        // A retained command would run again at every reconnect.
        LogLimited("MQTT: ignored a retained command on '" + Printable(topic) + "'");
        return;
    }
    // The library's length is a signed int; a negative one would turn into a huge size in the
    // cast.
    const auto size = static_cast<std::size_t>(std::max(message.payloadlen, 0));
    if (size > kMaxPayloadSize) {
        LogLimited("MQTT: ignored " + std::to_string(size) + " bytes on '" + Printable(topic) +
                   "': more than " + std::to_string(kMaxPayloadSize));
        return;
    }
    // The view points into the library's message, which is freed after the callback, so the
    // command has to be dealt with before this returns.
    HandleCommand(topic, *command,
                  std::string_view(static_cast<const char*>(message.payload), size));
}

void MqttBridge::HandleCommand(const std::string& topic, const CommandTopic& command,
                               std::string_view payload) {
    if (command.kind == CommandTopic::Kind::Light) {
        bool configured = false;
        {
            // The lock covers just the lookup. setup_.run is called further down without it, so a
            // RecordChanged set off by the command can take the lock.
            std::lock_guard lock(mutex_);
            configured = std::find(units_.begin(), units_.end(), command.color) != units_.end();
        }
        if (!configured) {
            LogLimited("MQTT: ignored '" + Printable(topic) + "': the " +
                       std::string(ColorWord(command.color)) + " unit is not configured");
            return;
        }
    }
    const auto parsed = ParseCommandPayload(command, payload);
    if (const auto* error = std::get_if<control::FieldError>(&parsed)) {
        LogLimited("MQTT: ignored the payload on '" + Printable(topic) +
                   "': " + Printable(error->message));
        return;
    }
    const std::vector<control::Command> commands{std::get<control::Command>(parsed)};
    const control::ChangeOrigin origin{std::chrono::system_clock::now(), "mqtt", BrokerText()};
    // A payload that cannot be parsed was only logged above; a command that was understood but
    // failed is answered on the error topic.
    if (const auto failure = setup_.run(commands, origin)) {
        PublishError(topic, failure->error, failure->message);
    }
}

// Errors are not retained, so a client that connects later does not take an old one for news.
// Bytes that are not valid UTF-8 are replaced when the JSON is written, where the default would
// throw inside the library's callback.
void MqttBridge::PublishError(const std::string& topic, std::string_view error,
                              std::string_view message) {
    const nlohmann::json payload{{"topic", topic}, {"error", error}, {"message", message}};
    std::lock_guard lock(mutex_);
    PublishLocked(topics_.Error(),
                  payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), false);
}

}  // namespace qv::serve::mqtt
