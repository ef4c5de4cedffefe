// The broker's address, topic levels and the options taken together.
#include "serve/mqtt/mqtt_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::serve::mqtt {
namespace {

TEST(BrokerUrl, HostPortAndScheme) {
    struct Case {
        std::string url;
        BrokerAddress expected;
    };
    const std::vector<Case> cases{
        {"mqtt://127.0.0.1", {"127.0.0.1", 1883, false}},
        {"mqtts://broker.example:8884", {"broker.example", 8884, true}},
        {"mqtts://broker.example", {"broker.example", 8883, true}},
        {"mqtt://localhost:1/", {"localhost", 1, false}},
        {"mqtt://[::1]:1884", {"::1", 1884, false}},
        {"mqtt://[::1]", {"::1", 1883, false}},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseBrokerUrl(c.url);
        ASSERT_TRUE(std::holds_alternative<BrokerAddress>(parsed)) << c.url;
        EXPECT_EQ(std::get<BrokerAddress>(parsed), c.expected) << c.url;
    }
}

TEST(BrokerUrl, RefusedWithTheReason) {
    struct Case {
        std::string url, reason;
    };
    const std::vector<Case> cases{
        {"tcp://host", "starts with mqtt:// or mqtts://"},
        {"host:1883", "starts with mqtt:// or mqtts://"},
        {"mqtt://user:secret@host", "--mqtt-credentials"},
        {"mqtt://", "host is missing"},
        {"mqtt://:1883", "host is missing"},
        {"mqtt://host:", "port is missing"},
        {"mqtt://host:0", "1 to 65535"},
        {"mqtt://host:65536", "1 to 65535"},
        {"mqtt://host:12ab", "1 to 65535"},
        {"mqtt://host/topic", "without a path"},
        {"mqtt://[::1", "closing ']'"},
        {"mqtt://[::1]x", "only a port"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseBrokerUrl(c.url);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.url;
        EXPECT_NE(std::get<std::string>(parsed).find(c.reason), std::string::npos)
            << c.url << ": " << std::get<std::string>(parsed);
    }
    // A password in the address is not repeated where a log could keep it.
    const auto secret = ParseBrokerUrl("mqtt://user:hunter2@host");
    EXPECT_EQ(std::get<std::string>(secret).find("hunter2"), std::string::npos);
}

TEST(TopicLevel, OnlyOneLevelOfPrintableAscii) {
    const std::vector<std::string> good{"desk-1", "a", "build.farm_7", std::string(64, 'x')};
    for (const auto& level : good) {
        EXPECT_EQ(TopicLevelProblem("--mqtt-id", level), std::nullopt) << level;
    }
    const std::vector<std::string> bad{"",      "a/b",      "+",          "#",
                                       "a+b",   "x#",       "with space", std::string("a\0b", 3),
                                       "tab\t", "\xc3\xa9", "$SYS",       std::string(65, 'x')};
    for (const auto& level : bad) {
        const auto problem = TopicLevelProblem("--mqtt-id", level);
        ASSERT_TRUE(problem.has_value()) << level;
        EXPECT_TRUE(problem->starts_with("--mqtt-id")) << *problem;
    }
}

TEST(MqttOptions, CheckedTogether) {
    struct Case {
        MqttOptions options;
        std::optional<std::string> problemPart;
    };
    const auto with = [](auto change) {
        MqttOptions o;
        o.url = "mqtts://broker:8883";
        o.id = "desk";
        change(o);
        return o;
    };
    const std::vector<Case> cases{
        {with([](MqttOptions&) {}), std::nullopt},
        {with([](MqttOptions& o) { o.url = "mqtt://127.0.0.1"; }), std::nullopt},
        {with([](MqttOptions& o) {
             o.url = "mqtt://127.0.0.1";
             o.caFile = "ca.pem";
         }),
         "need an mqtts://"},
        {with([](MqttOptions& o) { o.certFile = "c.pem"; }), "go together"},
        {with([](MqttOptions& o) { o.id = "a/b"; }), "--mqtt-id 'a/b'"},
        {with([](MqttOptions& o) { o.base = "#"; }), "--mqtt-base '#'"},
        {with([](MqttOptions& o) { o.url = "http://x"; }), "mqtt://"},
    };
    for (Case c : cases) {
        const auto problem = FinishMqttOptions(c.options);
        if (!c.problemPart) {
            EXPECT_EQ(problem, std::nullopt) << *problem;
        } else {
            ASSERT_TRUE(problem.has_value()) << *c.problemPart;
            EXPECT_NE(problem->find(*c.problemPart), std::string::npos) << *problem;
        }
    }
    // Without --mqtt-id the host name is the id, checked like any other.
    MqttOptions defaulted = with([](MqttOptions& o) { o.id.clear(); });
    EXPECT_EQ(FinishMqttOptions(defaulted), std::nullopt);
    EXPECT_FALSE(defaulted.id.empty());
}

}  // namespace
}  // namespace qv::serve::mqtt
