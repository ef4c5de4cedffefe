/*
 * Builds the list of retained discovery messages for one tower and leaves the sending to the
 * caller. NodeId turns the base and id into the name used in the config topics and unique ids, and
 * CommonConfig supplies the part that the light and siren configs share. Whether a color is
 * configured decides what its message holds, not whether there is one.
 */
#include "serve/mqtt/discovery_config.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "device/device_codes.h"
#include "device/pattern_words.h"

namespace qv::serve::mqtt {

namespace {

using OrderedJson = nlohmann::ordered_json;

bool NodeIdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// The 32-bit FNV-1a hash; the multiplication is meant to wrap. The cast makes bytes above 0x7F
// hash alike whether char is signed or not. Node ids contain the result, so a change here would
// rename the entities of towers whose id needs a hash.
std::uint32_t Fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

// Only a first letter from a to z is changed, by ASCII arithmetic and without the locale. Empty
// text stays empty.
std::string Capitalized(std::string_view word) {
    std::string text(word);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

// Keeps the table's order. The row left out is the off or stop word, which "state" already
// expresses and which the JSON command readers refuse as an effect or tone.
template <typename Code, std::size_t N>
OrderedJson WordsExcept(const std::array<PatternWord<Code>, N>& table, Code left) {
    OrderedJson words = OrderedJson::array();
    for (const auto& row : table) {
        if (row.code != left) {
            words.push_back(row.word);
        }
    }
    return words;
}

// What every entity of the tower shares: its availability, the device, and
// where the config comes from.
OrderedJson CommonConfig(const TopicNames& topics, std::string_view version) {
    // The identifiers must be the same in each config, since Home Assistant uses them to put the
    // entities under one device.
    return OrderedJson{
        {"availability_topic", topics.Availability()},
        {"payload_available", "online"},
        {"payload_not_available", "offline"},
        {"device",
         {{"identifiers", OrderedJson::array({"qvusb_" + NodeId(topics)})},
          {"name", "Signal tower " + topics.Id()},
          {"manufacturer", "QV-USB"},
          {"model", "USB signal tower"},
          {"sw_version", version}}},
        {"origin", {{"name", "qvusb-serve"}, {"sw_version", version}}},
    };
}

}  // namespace

// With base "qv", the id "a_b" gives "qv_a_b", while "a.b" gives "qv_a_b" followed by an
// underscore and eight hex digits. The hash covers the id alone, not the base.
std::string NodeId(const TopicNames& topics) {
    const std::string whole = topics.Base() + "_" + topics.Id();
    std::string node;
    for (const char c : whole) {
        node += NodeIdChar(c) ? c : '_';
    }
    // The base's separator is always replaced; only a changed id needs a hash.
    if (!std::all_of(topics.Id().begin(), topics.Id().end(), NodeIdChar)) {
        // The underscore, eight hex digits and the final NUL take ten bytes.
        char hash[16];
        std::snprintf(hash, sizeof hash, "_%08x", Fnv1a(topics.Id()));
        node += hash;
    }
    return node;
}

std::vector<RetainedMessage> DiscoveryConfigs(const TopicNames& topics,
                                              const std::vector<ColorIndex>& units,
                                              std::string_view version) {
    const std::string node = NodeId(topics);
    std::vector<RetainedMessage> messages;
    // Goes through the full set of colors, not just the configured ones, so that a unit dropped
    // from the settings still gets the empty payload that removes its entity.
    for (const ColorIndex color : kAllColors) {
        const std::string object = std::string(ColorWord(color));
        RetainedMessage message{
            std::string(kDiscoveryPrefix) + "/light/" + node + "/" + object + "/config", ""};
        if (std::find(units.begin(), units.end(), color) != units.end()) {
            OrderedJson config{
                {"name", Capitalized(ColorWord(color)) + " light"},
                {"unique_id", "qvusb_" + node + "_light_" + object},
                {"schema", "json"},
                {"command_topic", topics.LightSet(color)},
                {"state_topic", topics.LightState(color)},
                {"supported_color_modes", OrderedJson::array({"onoff"})},
                {"brightness", false},
                {"effect", true},
                {"effect_list", WordsExcept(kLightPatterns, LightCode::Off)},
            };
            // The two objects have no top-level key in common, so the update adds keys and
            // overwrites none.
            config.update(CommonConfig(topics, version));
            message.payload = config.dump();
        }
        messages.push_back(std::move(message));
    }
    // The siren does not depend on `units`: a tower with no configured lights still gets it.
    OrderedJson siren{
        {"name", "Buzzer"},
        {"unique_id", "qvusb_" + node + "_buzzer"},
        {"command_topic", topics.BuzzerSet()},
        {"state_topic", topics.BuzzerState()},
        {"available_tones", WordsExcept(kBuzzerPatterns, BuzzerCode::Stop)},
        {"support_duration", false},
        {"support_volume_set", false},
    };
    siren.update(CommonConfig(topics, version));
    messages.push_back(
        {std::string(kDiscoveryPrefix) + "/siren/" + node + "/buzzer/config", siren.dump()});
    return messages;
}

}  // namespace qv::serve::mqtt
