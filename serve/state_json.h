// The JSON the API and the event stream answer with: the tower's state as
// this server knows it, and the device's words for the page's controls.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "control/tower_record.h"

namespace qv::serve {

// {"device": ..., "tower": {"units": [...]}, "lights": {...}, "buzzer": {...}}.
// `deviceStatus` is the last open's answer, none before the first;
// `units` bottom unit first.
nlohmann::json StateJson(std::optional<int> deviceStatus, const std::vector<ColorIndex>& units,
                         const control::TowerRecord& record);

// Units, letters, patterns, pitches, the largest count and the light rhythms.
nlohmann::json WordsJson();

// The configured units, bottom first, from the demo's settings file (the
// defaults when it is missing or unreadable). Read on every call, so a change
// made in the panel shows without a restart.
std::vector<ColorIndex> ConfiguredUnits();

}  // namespace qv::serve
