// The daemon's MQTT front door: one connection to the broker, kept up with
// backoff, that turns messages on this tower's command topics into control/
// commands and publishes what the tower shows, its availability and its Home
// Assistant discovery, all retained.
//
// Threads: the connection runs on a thread of its own. RecordChanged and
// UnitsChanged may be called from any thread; the bridge calls `run` on its
// thread while holding no lock of its own, so `run` may call RecordChanged.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "control/commands.h"
#include "control/run_commands.h"
#include "control/tower_record.h"
#include "serve/mqtt/backoff.h"
#include "serve/mqtt/credentials_file.h"
#include "serve/mqtt/mqtt_options.h"
#include "serve/mqtt/topic_names.h"

struct mosquitto;
struct mosquitto_message;

namespace qv::serve::mqtt {

inline constexpr auto kFirstRetry = std::chrono::milliseconds(1000);
inline constexpr auto kRetryCap = std::chrono::milliseconds(30000);

class MqttBridge {
  public:
    // Why the tower did not take a command: the HTTP API's error word
    // ("busy", "undetected", ...) and a sentence.
    struct CommandFailure {
        std::string error;
        std::string message;
    };
    // Runs the commands now through the daemon's core, recording them with
    // `origin`; nothing when all were done.
    using RunFn = std::function<std::optional<CommandFailure>(const std::vector<control::Command>&,
                                                              const control::ChangeOrigin&)>;
    // The configured units, read afresh at each connection.
    using UnitsFn = std::function<std::vector<ColorIndex>()>;
    using LogFn = std::function<void(const std::string&)>;

    struct Setup {
        MqttOptions options;  // after FinishMqttOptions
        std::optional<Credentials> credentials;
        std::string version;
        control::TowerRecord record;  // what the tower shows now
        UnitsFn units;
        RunFn run;
        LogFn log;
        // How long Start waits for the broker's first answer.
        std::chrono::milliseconds startWait{10000};
    };

    // Connects and waits for the broker's first answer. A refusal then (user
    // name or password, authorization, an untrusted certificate) is an error
    // for the caller to report and exit on; a broker that cannot be reached
    // yet is tried again in the background.
    static std::variant<std::unique_ptr<MqttBridge>, std::string> Start(Setup setup);

    // Says "offline" and leaves the broker.
    ~MqttBridge();
    MqttBridge(const MqttBridge&) = delete;
    MqttBridge& operator=(const MqttBridge&) = delete;

    // Every change of what the tower shows, from any front door.
    void RecordChanged(const control::TowerRecord& record);
    // The configured units changed: the discovery follows.
    void UnitsChanged(std::vector<ColorIndex> units);

    // Only Start() makes one.
    class Token {
        friend class MqttBridge;
        Token() = default;
    };
    MqttBridge(Token, Setup setup);

  private:
    struct Handle {
        void operator()(mosquitto* m) const;
    };
    enum class StartState { Waiting, Connected, Retrying, Failed };

    std::optional<std::string> Configure();
    void RunConnection();
    void WaitBeforeRetry();
    void OnConnect(int code);
    void OnMessage(const mosquitto_message& message);
    void HandleCommand(const std::string& topic, const CommandTopic& command,
                       std::string_view payload);
    // Each needs mutex_.
    void PublishEverythingLocked();
    void PublishStatesLocked(const control::TowerRecord& before, bool all);
    void PublishLocked(const std::string& topic, const std::string& payload, bool retain);
    void PublishError(const std::string& topic, std::string_view error, std::string_view message);
    // One line for the log, at most a few a second whatever a publisher sends.
    void LogLimited(const std::string& line);
    std::string BrokerText() const;

    const Setup setup_;
    const BrokerAddress address_;
    const TopicNames topics_;
    std::unique_ptr<mosquitto, Handle> client_;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool connected_ = false;
    StartState startState_ = StartState::Waiting;
    std::string failure_;     // why the last try failed, for the log and Start
    std::string lastLogged_;  // the failure last logged, to log a new one only
    int connackCode_ = 0;     // the broker's answer to the last CONNECT
    std::mutex libraryErrorMutex_;
    std::string libraryError_;  // the library's last error line (TLS)
    control::TowerRecord record_;
    std::vector<ColorIndex> units_;
    Backoff backoff_;
    std::chrono::steady_clock::time_point logWindow_{};
    int logLines_ = 0;
    int logDropped_ = 0;
};

}  // namespace qv::serve::mqtt
