// Turning words into commands: what each value must be, and which field is
// wrong when it is not. The command line and the JSON bodies of the HTTP API
// share these, so both accept exactly the same words and say the same things.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "control/commands.h"

namespace qv::control {

// A value that is not what its field needs. `field` is the API's name of the
// field ("unit", "pattern", "count", "pitch_a", "pitch_b").
struct FieldError {
    std::string field;
    std::string message;  // "'purple' is not a unit (red, ..., or r, y, ...)"
    friend bool operator==(const FieldError&, const FieldError&) = default;
};

template <typename T>
using Checked = std::variant<T, FieldError>;

// One kind of value: what it must be, in words, and whether a word is that.
struct WordRule {
    std::string what;  // "a light pattern (off, steady, ...)"
    bool (*accepts)(std::string_view word);
};

const WordRule& UnitRule();
const WordRule& LightPatternRule();
const WordRule& BuzzerPatternRule();
const WordRule& CountRule();
const WordRule& PitchRule();

// "'word' is not <what>", the line both front doors show.
std::string Rejection(const WordRule& rule, std::string_view word);

// A buzzer count written in decimal, 0..kMaxBuzzerCount.
std::optional<std::uint8_t> CountForText(std::string_view text);

// The pitch words offered to people: "default", "off", then each frequency of
// the table without its unit ("2349.3"). PitchCodeForText takes each of them.
std::vector<std::string> PitchWords();

Checked<LightCommand> LightFromWords(std::string_view unit, std::string_view pattern);
// An option left out is std::nullopt: count 0, the default pitches.
Checked<BuzzerCommand> BuzzerFromWords(std::string_view pattern,
                                       std::optional<std::string_view> count,
                                       std::optional<std::string_view> pitchA,
                                       std::optional<std::string_view> pitchB);

}  // namespace qv::control
