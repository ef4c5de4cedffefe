// Which command a topic names: only this tower's own command topics.
#include "serve/mqtt/topic_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::serve::mqtt {
namespace {

using enum qv::ColorIndex;

using Kind = CommandTopic::Kind;

// Base and id form the first two levels of each name, and a light's topics carry the color as a
// word, not as a letter or number.
TEST(TopicNames, NamesUnderBaseAndId) {
    const TopicNames topics("qvusb", "b");
    EXPECT_EQ(topics.Availability(), "qvusb/b/availability");
    EXPECT_EQ(topics.Error(), "qvusb/b/error");
    EXPECT_EQ(topics.LightSet(Red), "qvusb/b/light/red/set");
    EXPECT_EQ(topics.LightState(Clear), "qvusb/b/light/clear/state");
    EXPECT_EQ(topics.BuzzerSet(), "qvusb/b/buzzer/set");
    EXPECT_EQ(topics.BuzzerState(), "qvusb/b/buzzer/state");
    EXPECT_EQ(topics.Reset(), "qvusb/b/reset");
    // In a subscription, + stands for exactly one level, so a single filter covers the lights. It
    // also lets through names such as light/purple/set, which ParseCommand then has to refuse. The
    // vectors compare in order.
    EXPECT_EQ(
        topics.Subscriptions(),
        (std::vector<std::string>{"qvusb/b/light/+/set", "qvusb/b/buzzer/set", "qvusb/b/reset"}));
}

TEST(TopicNames, ParsesOnlyItsOwnCommandTopics) {
    const TopicNames topics("qvusb", "b");
    struct Case {
        std::string topic;
        std::optional<CommandTopic> expected;
    };
    // Several rows differ from a good topic by one detail: "bb" begins with the right id,
    // "light//set" has an empty color level, and "reset/" has an extra empty level at the end. A
    // check by prefix or suffix alone would take some of them.
    const std::vector<Case> cases{
        {"qvusb/b/light/red/set", CommandTopic{Kind::Light, Red}},
        {"qvusb/b/light/clear/set", CommandTopic{Kind::Light, Clear}},
        {"qvusb/b/buzzer/set", CommandTopic{Kind::Buzzer}},
        {"qvusb/b/reset", CommandTopic{Kind::Reset}},
        // Another tower, another base, a state topic, a letter for a unit.
        {"qvusb/a/light/red/set", std::nullopt},
        {"qvusb/bb/light/red/set", std::nullopt},
        {"other/b/light/red/set", std::nullopt},
        {"qvusb/b/light/red/state", std::nullopt},
        {"qvusb/b/light/r/set", std::nullopt},
        {"qvusb/b/light/purple/set", std::nullopt},
        {"qvusb/b/light//set", std::nullopt},
        {"qvusb/b/light/set", std::nullopt},
        {"qvusb/b/light/red/set/x", std::nullopt},
        {"qvusb/b/light/red/x/set", std::nullopt},
        {"qvusb/b/reset/", std::nullopt},
        {"qvusb/b/availability", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(topics.ParseCommand(c.topic), c.expected) << c.topic;
    }
}

}  // namespace
}  // namespace qv::serve::mqtt
