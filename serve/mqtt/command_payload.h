// The payloads a command topic takes, turned into control/ commands, and the
// state payloads the bridge publishes. Lights take Home Assistant's JSON
// light form ({"state":"ON","effect":"pt1"}) or a plain light pattern word
// ("pt1", "off"); the buzzer takes the JSON siren form
// ({"state":"ON","tone":"pt2"}, with "count", "pitch_a" and "pitch_b" as
// extras) or a plain buzzer pattern word; reset takes nothing, "reset" or
// "PRESS".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "control/command_words.h"
#include "control/commands.h"
#include "serve/mqtt/topic_names.h"

namespace qv::serve::mqtt {

// Payloads longer than this are refused before any parsing.
inline constexpr std::size_t kMaxPayloadSize = 4096;

bool IsValidUtf8(std::string_view text);

// The command a payload on `topic` asks for, or which part of it is wrong.
control::Checked<control::Command> ParseCommandPayload(const CommandTopic& topic,
                                                       std::string_view payload);

// The retained state payloads, as Home Assistant reads them back.
std::string LightStatePayload(LightCode light);
std::string BuzzerStatePayload(const control::BuzzerCommand& buzzer);

// `text` safe for one log line: control characters and bytes above ASCII
// escaped, cut at `limit` characters.
std::string Printable(std::string_view text, std::size_t limit = 120);

}  // namespace qv::serve::mqtt
