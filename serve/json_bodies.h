// The JSON bodies of the change requests, turned into control/ commands with
// the same words and checks as qvusb-ctl. Nothing here touches the device, so
// a batch with one bad command sends nothing.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "control/command_words.h"

namespace qv::serve {

// The most commands one batch may hold.
inline constexpr std::size_t kMaxBatchCommands = 32;

using Commands = control::Checked<std::vector<control::Command>>;

// The text of a JSON answer. Words a client sent may be anything (a unit
// comes from the URL, which may hold any bytes): what is not UTF-8 is
// replaced, never a reason to fail.
std::string JsonText(const nlohmann::json& value);

// {"error": message, "field": field}, without "field" when it is empty.
std::string ErrorText(const std::string& message, const std::string& field);

// PUT /api/v1/lights/{unit}: {"pattern": "pt1"}
Commands ParseLightBody(std::string_view unit, std::string_view body);
// PUT /api/v1/buzzer: {"pattern": "pt2", "count": 3, "pitch_a": "2349.3", "pitch_b": "off"}
Commands ParseBuzzerBody(std::string_view body);
// POST /api/v1/reset: an empty body or {}
Commands ParseResetBody(std::string_view body);
// POST /api/v1/commands: [{"command": "light", "unit": "red", "pattern": "pt1"}, ...]
Commands ParseBatchBody(std::string_view body);

}  // namespace qv::serve
