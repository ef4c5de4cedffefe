// Home Assistant's MQTT discovery for one tower: one device, a light entity
// for each configured unit (JSON schema, the light patterns as effects, on and
// off only) and a siren for the buzzer (the buzzer patterns as tones). A unit
// no longer configured gets an empty retained config, which removes its
// entity.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "serve/mqtt/topic_names.h"

namespace qv::serve::mqtt {

inline constexpr std::string_view kDiscoveryPrefix = "homeassistant";

struct RetainedMessage {
    std::string topic;
    std::string payload;  // empty: removes the retained message
};

// Discovery's node id for a tower: the characters Home Assistant allows in
// one ([A-Za-z0-9_-]); an id with others has them replaced and a short hash
// of the whole id added, so that "a.b" and "a_b" stay two devices.
std::string NodeId(const TopicNames& topics);

// Every config for the tower, lights in color order then the buzzer.
// `units` are the configured units.
std::vector<RetainedMessage> DiscoveryConfigs(const TopicNames& topics,
                                              const std::vector<ColorIndex>& units,
                                              std::string_view version);

}  // namespace qv::serve::mqtt
