/*
 * Turns one broker payload into one control command, or into a FieldError that says which part of
 * it was wrong, and writes the state payloads that go the other way. ParseCommandPayload is the
 * way in: it checks size and encoding, trims the text and lets the first character choose between
 * the JSON readers and FromWord. Each reader passes errors up as values, so a sender's bad input
 * comes back as an answer and not as an exception. The functions keep nothing between calls.
 */
#include "serve/mqtt/command_payload.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "device/pattern_words.h"

namespace qv::serve::mqtt {

namespace {

using control::Checked;
using control::Command;
using control::FieldError;
using Json = nlohmann::json;

constexpr std::string_view kOn = "ON";
constexpr std::string_view kOff = "OFF";

// The result is a view into the caller's text, not a copy. Text of nothing but blanks gives an
// empty view, which is how a blank reset payload comes to count as no payload. For " on\n" first
// is 1 and the last kept index is 2, so two characters remain.
std::string_view TrimmedAscii(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A member that must be a string when present.
Checked<std::optional<std::string>> StringMember(const Json& object, const char* key) {
    // An absent member is an empty optional, not an error, so that callers can pick their own
    // default. A JSON null is present but not a string, and is refused.
    const auto found = object.find(key);
    if (found == object.end()) {
        return std::optional<std::string>{};
    }
    if (!found->is_string()) {
        return FieldError{key, std::string("\"") + key + "\" must be a string"};
    }
    return std::optional<std::string>{found->get<std::string>()};
}

// "state" is "ON" or "OFF": true for on.
Checked<bool> StateMember(const Json& object) {
    auto state = StringMember(object, "state");
    if (auto* error = std::get_if<FieldError>(&state)) {
        return *error;
    }
    const auto& word = std::get<std::optional<std::string>>(state);
    if (!word) {
        return FieldError{"state", "\"state\" is missing"};
    }
    // The match is exact: "on" in lower case is refused here, although a plain word payload takes
    // another route.
    if (*word != kOn && *word != kOff) {
        return FieldError{"state", "\"state\" is \"ON\" or \"OFF\", not '" + *word + "'"};
    }
    return *word == kOn;
}

Checked<Command> LightFromJson(ColorIndex color, const Json& object) {
    const auto on = StateMember(object);
    if (const auto* error = std::get_if<FieldError>(&on)) {
        return *error;
    }
    // The effect's type is checked before the state is acted on, so {"state":"OFF","effect":5} is
    // an error. An unknown effect word beside "OFF" is not looked up and does no harm to the
    // command.
    auto effect = StringMember(object, "effect");
    if (auto* error = std::get_if<FieldError>(&effect)) {
        return *error;
    }
    const auto& word = std::get<std::optional<std::string>>(effect);
    if (!std::get<bool>(on)) {
        return control::LightCommand{color, LightCode::Off};
    }
    // Turned on without an effect: the unit shines steadily.
    const std::string_view pattern = word ? std::string_view(*word) : "steady";
    const auto code = PatternForWord(kLightPatterns, pattern);
    // A word that stands for Off is refused as well, so that "state" ON can never end up switching
    // the light off.
    if (!code || *code == LightCode::Off) {
        return FieldError{"effect", "'" + std::string(pattern) + "' is not an effect (" +
                                        "steady, pt1, pt2, pt3 or pt4)"};
    }
    return control::LightCommand{color, *code};
}

Checked<Command> BuzzerFromJson(const Json& object) {
    const auto on = StateMember(object);
    if (const auto* error = std::get_if<FieldError>(&on)) {
        return *error;
    }
    // OFF returns before the other members are read, so a wrong "tone" or "count" beside it goes
    // unreported.
    if (!std::get<bool>(on)) {
        return control::BuzzerCommand{BuzzerCode::Stop};
    }
    auto tone = StringMember(object, "tone");
    auto pitchA = StringMember(object, "pitch_a");
    auto pitchB = StringMember(object, "pitch_b");
    // The first wrong member in this order is the one reported. The std::get calls further down
    // rely on all three having passed.
    for (auto* member : {&tone, &pitchA, &pitchB}) {
        if (auto* error = std::get_if<FieldError>(member)) {
            return *error;
        }
    }
    std::optional<std::string> count;
    if (const auto found = object.find("count"); found != object.end()) {
        if (!found->is_number_integer()) {
            return FieldError{"count", "\"count\" must be a whole number"};
        }
        // BuzzerFromWords takes its count as text, so the number 3 goes on as "3". 3.0 is a
        // floating-point number in JSON and was refused above; the range is not checked here.
        count = found->dump();
    }
    const auto& toneWord = std::get<std::optional<std::string>>(tone);
    const std::string_view pattern = toneWord ? std::string_view(*toneWord) : "continuous";
    if (pattern == "off") {
        return FieldError{"tone", "'off' is not a tone (continuous, pt1, pt2, pt3 or pt4)"};
    }
    // Takes its argument by reference because the view it returns points into that string. The
    // strings live in tone, pitchA, pitchB and count, which outlast the call below.
    const auto view = [](const std::optional<std::string>& text) {
        return text ? std::optional<std::string_view>(*text) : std::nullopt;
    };
    auto buzzer = control::BuzzerFromWords(pattern, view(count),
                                           view(std::get<std::optional<std::string>>(pitchA)),
                                           view(std::get<std::optional<std::string>>(pitchB)));
    if (auto* error = std::get_if<FieldError>(&buzzer)) {
        // The word rules call this field "pattern", but the sender wrote "tone": the error has to
        // name the member found in the JSON. The message text stays as it was.
        if (error->field == "pattern") {
            error->field = "tone";
        }
        return *error;
    }
    return std::get<control::BuzzerCommand>(buzzer);
}

// Plain words go through the same control functions as other word input, so the color is turned
// back into its word first. The errors are unwrapped and returned again because each function has
// its own Checked type. Matching for reset is exact: "RESET" is refused.
Checked<Command> FromWord(const CommandTopic& topic, std::string_view word) {
    switch (topic.kind) {
        case CommandTopic::Kind::Light: {
            auto light = control::LightFromWords(ColorWord(topic.color), word);
            if (auto* error = std::get_if<FieldError>(&light)) {
                return *error;
            }
            return std::get<control::LightCommand>(light);
        }
        case CommandTopic::Kind::Buzzer: {
            auto buzzer = control::BuzzerFromWords(word, std::nullopt, std::nullopt, std::nullopt);
            if (auto* error = std::get_if<FieldError>(&buzzer)) {
                return *error;
            }
            return std::get<control::BuzzerCommand>(buzzer);
        }
        case CommandTopic::Kind::Reset:
            if (word.empty() || word == "reset" || word == "PRESS") {
                return control::ResetCommand{};
            }
            return FieldError{"payload", "reset takes no payload, 'reset' or 'PRESS'"};
    }
    return FieldError{"payload", "unknown topic"};
}

}  // namespace

// The lead byte gives the sequence length, its first bits and the smallest code point that length
// may carry; each following byte adds six bits. C3 A9 gives 3, then 3 * 64 + 41 = 233, which is at
// least 0x80 and passes. C0 80 gives 0 and fails as overlong. Empty text is valid.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned min = 0;
        unsigned code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            min = 0x80;
            code = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            min = 0x800;
            code = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            min = 0x10000;
            code = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off at the end stops here, before text[i + k] could read past it. i is
        // below the size, so the subtraction cannot wrap.
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, UTF-16 surrogates and code points past Unicode.
        if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

Checked<Command> ParseCommandPayload(const CommandTopic& topic, std::string_view payload) {
    if (payload.size() > kMaxPayloadSize) {
        return FieldError{"payload", "longer than " + std::to_string(kMaxPayloadSize) + " bytes"};
    }
    // Checked before any word is read, since the error messages further on quote the sender's
    // words.
    if (!IsValidUtf8(payload)) {
        return FieldError{"payload", "not valid UTF-8"};
    }
    const std::string_view text = TrimmedAscii(payload);
    // "[" counts as JSON too, so that an array is told it is not an object instead of being looked
    // up as a word.
    if (!text.starts_with('{') && !text.starts_with('[')) {
        return FromWord(topic, text);
    }
    // With exceptions off, a syntax error comes back as a discarded value, which has to be tested
    // before the object is used.
    const Json object = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (object.is_discarded() || !object.is_object()) {
        return FieldError{"payload", "not a JSON object"};
    }
    switch (topic.kind) {
        case CommandTopic::Kind::Light:
            return LightFromJson(topic.color, object);
        case CommandTopic::Kind::Buzzer:
            return BuzzerFromJson(object);
        case CommandTopic::Kind::Reset:
            break;
    }
    return FieldError{"payload", "reset takes no JSON"};
}

// The pattern name is put in without JSON escaping, so the words in the table must not need any.
// The same holds for the tone below.
std::string LightStatePayload(LightCode light) {
    if (light == LightCode::Off) {
        return R"({"state":"OFF"})";
    }
    return R"({"state":"ON","effect":")" + std::string(PatternName(kLightPatterns, light)) + "\"}";
}

// Count and pitches are left out, so two settings that differ only in those give the same payload.
std::string BuzzerStatePayload(const control::BuzzerCommand& buzzer) {
    if (buzzer.code == BuzzerCode::Stop) {
        return R"({"state":"OFF"})";
    }
    return R"({"state":"ON","tone":")" + std::string(PatternName(kBuzzerPatterns, buzzer.code)) +
           "\"}";
}

// The limit counts bytes of the input, not of the result: an escaped byte takes four characters,
// so 120 bytes can grow to 480 plus the dots. The backslash itself is escaped, as \x5c, so that an
// escape in the output cannot be confused with one the sender typed.
std::string Printable(std::string_view text, std::size_t limit) {
    std::string out;
    for (const char c : text.substr(0, limit)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    if (text.size() > limit) {
        out += "...";
    }
    return out;
}

}  // namespace qv::serve::mqtt
