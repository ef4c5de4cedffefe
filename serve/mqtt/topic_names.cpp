/*
 * Builds one tower's topics from a shared prefix and maps arriving topics back to commands.
 * Subscriptions and ParseCommand must agree on the command topics, or a message would arrive and
 * be ignored.
 */
#include "serve/mqtt/topic_names.h"

#include "device/device_codes.h"

namespace qv::serve::mqtt {

// prefix_ reads the members, as the parameters are already moved from; this relies on base_ and
// id_ being declared before it.
TopicNames::TopicNames(std::string base, std::string id)
    : base_(std::move(base)), id_(std::move(id)), prefix_(base_ + "/" + id_ + "/") {}

std::string TopicNames::LightSet(ColorIndex color) const {
    return prefix_ + "light/" + std::string(ColorWord(color)) + "/set";
}

std::string TopicNames::LightState(ColorIndex color) const {
    return prefix_ + "light/" + std::string(ColorWord(color)) + "/state";
}

std::vector<std::string> TopicNames::Subscriptions() const {
    return {prefix_ + "light/+/set", BuzzerSet(), Reset()};
}

std::optional<CommandTopic> TopicNames::ParseCommand(std::string_view topic) const {
    if (!topic.starts_with(prefix_)) {
        return std::nullopt;
    }
    const std::string_view rest = topic.substr(prefix_.size());
    if (rest == "buzzer/set") {
        return CommandTopic{CommandTopic::Kind::Buzzer};
    }
    if (rest == "reset") {
        return CommandTopic{CommandTopic::Kind::Reset};
    }
    constexpr std::string_view kLight = "light/";
    constexpr std::string_view kSet = "/set";
    // "light/set" passes both tests by sharing its slash, but has 9 characters against 10; without
    // the size test the subtraction below would wrap around.
    if (rest.starts_with(kLight) && rest.ends_with(kSet) &&
        rest.size() > kLight.size() + kSet.size()) {
        const auto word = rest.substr(kLight.size(), rest.size() - kLight.size() - kSet.size());
        for (const ColorIndex color : kAllColors) {
            if (word == ColorWord(color)) {
                return CommandTopic{CommandTopic::Kind::Light, color};
            }
        }
    }
    return std::nullopt;
}

}  // namespace qv::serve::mqtt
