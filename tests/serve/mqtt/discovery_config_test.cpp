// Home Assistant's discovery configs: documented keys only, the values Home
// Assistant needs to drive the tower, and empty configs for removed units.
#include "serve/mqtt/discovery_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "device/device_codes.h"

namespace qv::serve::mqtt {
namespace {

using Json = nlohmann::json;

const Json& DocumentedKeys() {
    static const Json kEys = Json::parse(std::ifstream(QV_HA_DISCOVERY_KEYS));
    return kEys;
}

void ExpectOnlyDocumentedKeys(const Json& object, const std::string& kind,
                              const std::string& where) {
    const Json& allowed = DocumentedKeys()[kind];
    for (const auto& [key, value] : object.items()) {
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), key), allowed.end())
            << where << ": '" << key << "' is not a documented " << kind << " key";
    }
}

TEST(DiscoveryConfig, EveryConfigUsesDocumentedKeysAndDrivesTheTower) {
    const TopicNames topics("qvusb", "b");
    const auto configs = DiscoveryConfigs(topics, {0, 2}, "1.0.0");
    ASSERT_EQ(configs.size(), kColorCount + 1);
    const std::regex topicForm("homeassistant/(light|siren)/[A-Za-z0-9_-]+/[A-Za-z0-9_-]+/config");
    std::set<std::string> uniqueIds;
    for (const RetainedMessage& message : configs) {
        EXPECT_TRUE(std::regex_match(message.topic, topicForm)) << message.topic;
        if (message.payload.empty()) {
            continue;
        }
        const Json config = Json::parse(message.payload);
        const std::string kind = config.contains("schema") ? "light" : "siren";
        ExpectOnlyDocumentedKeys(config, kind, message.topic);
        ExpectOnlyDocumentedKeys(config["device"], "device", message.topic);
        ExpectOnlyDocumentedKeys(config["origin"], "origin", message.topic);
        for (const auto& key : DocumentedKeys()["required"][kind]) {
            EXPECT_TRUE(config.contains(key)) << message.topic << " lacks " << key;
        }
        EXPECT_EQ(config["availability_topic"], "qvusb/b/availability");
        EXPECT_EQ(config["device"]["identifiers"], Json::array({"qvusb_qvusb_b"}));
        EXPECT_TRUE(uniqueIds.insert(config["unique_id"].get<std::string>()).second);
    }
    // Red and green are configured; the others are removed.
    const Json red = Json::parse(configs[0].payload);
    EXPECT_EQ(configs[0].topic, "homeassistant/light/qvusb_b/red/config");
    EXPECT_EQ(red["schema"], "json");
    EXPECT_EQ(red["command_topic"], "qvusb/b/light/red/set");
    EXPECT_EQ(red["state_topic"], "qvusb/b/light/red/state");
    EXPECT_EQ(red["effect"], true);
    EXPECT_EQ(red["brightness"], false);
    EXPECT_EQ(red["supported_color_modes"], Json::array({"onoff"}));
    EXPECT_EQ(red["effect_list"], Json::array({"steady", "pt1", "pt2", "pt3", "pt4"}));
    EXPECT_EQ(red["name"], "Red light");
    EXPECT_FALSE(configs[2].payload.empty());
    for (const std::size_t removed : {1u, 3u, 4u}) {
        EXPECT_TRUE(configs[removed].payload.empty()) << configs[removed].topic;
    }
    const Json siren = Json::parse(configs.back().payload);
    EXPECT_EQ(configs.back().topic, "homeassistant/siren/qvusb_b/buzzer/config");
    EXPECT_EQ(siren["command_topic"], "qvusb/b/buzzer/set");
    EXPECT_EQ(siren["available_tones"], Json::array({"continuous", "pt1", "pt2", "pt3", "pt4"}));
    EXPECT_EQ(siren["support_duration"], false);
    EXPECT_EQ(siren["support_volume_set"], false);
}

TEST(DiscoveryConfig, NodeIdsKeepTowersApart) {
    struct Case {
        std::string base, id, node;
    };
    const std::vector<Case> cases{
        {"qvusb", "desk-1", "qvusb_desk-1"},
        {"lab", "desk_1", "lab_desk_1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NodeId(TopicNames(c.base, c.id)), c.node);
    }
    // Ids that differ only in characters discovery cannot carry stay apart.
    const std::string dotted = NodeId(TopicNames("qvusb", "a.b"));
    const std::string underscored = NodeId(TopicNames("qvusb", "a_b"));
    EXPECT_NE(dotted, underscored);
    EXPECT_TRUE(std::regex_match(dotted, std::regex("[A-Za-z0-9_-]+"))) << dotted;
}

}  // namespace
}  // namespace qv::serve::mqtt
