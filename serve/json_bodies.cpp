/*
 * Turns request bodies into lists of control commands, or into one FieldError that names the
 * offending field. Each parser first reads the text as JSON, then refuses unknown keys, then takes
 * the fields out and hands their words to the checks in control/. The first error ends the work
 * and is returned as a value, so malformed input does not raise an exception. The single-command
 * parsers and the batch share Light and Buzzer, which keeps their rules and messages the same.
 */
#include "serve/json_bodies.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace qv::serve {

namespace {

using control::Checked;
using control::Command;
using control::FieldError;
using nlohmann::json;

// A short, printable form of a value for a message; a long one is cut.
std::string Shown(const json& value) {
    // A string is shown without its JSON quotes. Any other value is dumped as plain ASCII, with
    // invalid UTF-8 replaced, since the dump would throw on it otherwise.
    std::string text = value.is_string()
                           ? value.get<std::string>()
                           : value.dump(-1, ' ', true, json::error_handler_t::replace);
    constexpr std::size_t kMax = 40;
    if (text.size() > kMax) {
        // Steps back while the first byte to be dropped is a UTF-8 continuation byte. If a
        // two-byte character sits at bytes 39 and 40, the cut moves from 40 to 39 and the whole
        // character goes.
        std::size_t cut = kMax;
        // Not in the middle of a character.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) {
            --cut;
        }
        text = text.substr(0, cut) + "...";
    }
    return text;
}

std::optional<json> Parsed(std::string_view body) {
    // The last argument turns exceptions off, so bad text comes back as a discarded value and
    // becomes nullopt.
    json value = json::parse(body, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

FieldError NotJson() {
    return FieldError{"", "the body is not valid JSON"};
}

// An object whose keys are all among `known`; names the first other key.
std::optional<FieldError> CheckObject(const json& value, std::initializer_list<const char*> known) {
    if (!value.is_object()) {
        return FieldError{"", "expected a JSON object"};
    }
    // The object keeps its keys sorted, so the key reported is the first unknown one by name and
    // not by position in the body. With two unknown keys "z" and "b", in that order, the message
    // names "b".
    for (const auto& [key, item] : value.items()) {
        bool found = false;
        for (const char* name : known) {
            found = found || key == name;
        }
        if (!found) {
            return FieldError{Shown(key), "unknown field"};
        }
    }
    return std::nullopt;
}

// A field that must hold a string; `required` or absent.
Checked<std::optional<std::string>> StringField(const json& object, const char* name,
                                                bool required) {
    // There are three results: an error, an empty optional for an absent optional field, or the
    // string. A JSON null counts as present and is refused as not a string.
    const auto it = object.find(name);
    if (it == object.end()) {
        if (required) {
            return FieldError{name, "missing"};
        }
        return std::optional<std::string>{};
    }
    if (!it->is_string()) {
        return FieldError{name, "'" + Shown(*it) + "' is not a string"};
    }
    return std::optional<std::string>{it->get<std::string>()};
}

// The count as JSON writes it: a whole number, given as its decimal text to the
// same check the command line uses.
Checked<std::optional<std::string>> CountField(const json& object) {
    const auto it = object.find("count");
    if (it == object.end()) {
        return std::optional<std::string>{};
    }
    // The test is on the JSON type: 3 becomes "3", while 3.0 and "3" are refused here. A negative
    // number passes as its text, and its range is left to BuzzerFromWords.
    if (it->is_number_integer()) {
        return std::optional<std::string>{it->dump()};
    }
    return FieldError{"count", control::Rejection(control::CountRule(), Shown(*it))};
}

// "[2].unit" for the unit of the third command; "[2]" for the command itself.
FieldError Prefixed(FieldError error, const std::string& prefix) {
    // An empty field means the error concerns the command as a whole, so the prefix stands alone
    // without a dot.
    error.field = error.field.empty() ? prefix : prefix + "." + error.field;
    return error;
}

template <typename T>
const FieldError* ErrorOf(const Checked<T>& checked) {
    return std::get_if<FieldError>(&checked);
}

Checked<Command> Light(const json& object, std::string_view unit) {
    const auto pattern = StringField(object, "pattern", true);
    if (const auto* error = ErrorOf(pattern)) {
        return *error;
    }
    // The first dereference opens the variant's string field and the second the optional. Both
    // hold a value, because the field was required and its error has already been returned.
    auto light = control::LightFromWords(unit, **std::get_if<std::optional<std::string>>(&pattern));
    if (const auto* error = ErrorOf(light)) {
        return *error;
    }
    return std::get<control::LightCommand>(light);
}

Checked<Command> Buzzer(const json& object) {
    const auto pattern = StringField(object, "pattern", true);
    const auto count = CountField(object);
    const auto pitchA = StringField(object, "pitch_a", false);
    const auto pitchB = StringField(object, "pitch_b", false);
    // All four fields are read before this loop, and its order decides which error is reported
    // when several are wrong: pattern, count, pitch_a, pitch_b.
    for (const auto* error : {ErrorOf(pattern), ErrorOf(count), ErrorOf(pitchA), ErrorOf(pitchB)}) {
        if (error != nullptr) {
            return *error;
        }
    }
    // Gives views into the locals above, which have to live until BuzzerFromWords returns. An
    // absent field stays nullopt, so the callee can tell it from an empty string.
    const auto view = [](const auto& field) -> std::optional<std::string_view> {
        const auto& value = std::get<std::optional<std::string>>(field);
        return value ? std::optional<std::string_view>(*value) : std::nullopt;
    };
    auto buzzer = control::BuzzerFromWords(*view(pattern), view(count), view(pitchA), view(pitchB));
    if (const auto* error = ErrorOf(buzzer)) {
        return *error;
    }
    return std::get<control::BuzzerCommand>(buzzer);
}

Commands One(Checked<Command> command) {
    if (const auto* error = ErrorOf(command)) {
        return *error;
    }
    return std::vector<Command>{std::get<Command>(command)};
}

Checked<Command> BatchItem(const json& item) {
    if (!item.is_object()) {
        return FieldError{"", "expected a JSON object"};
    }
    // The command word is read before the keys are checked, because it decides which keys are
    // allowed. {"command": "reset", "count": 1} therefore fails on "count".
    const auto word = StringField(item, "command", true);
    if (const auto* error = ErrorOf(word)) {
        return *error;
    }
    const std::string& command = **std::get_if<std::optional<std::string>>(&word);
    if (command == "light") {
        if (auto error = CheckObject(item, {"command", "unit", "pattern"})) {
            return *error;
        }
        const auto unit = StringField(item, "unit", true);
        if (const auto* error = ErrorOf(unit)) {
            return *error;
        }
        return Light(item, **std::get_if<std::optional<std::string>>(&unit));
    }
    if (command == "buzzer") {
        if (auto error = CheckObject(item, {"command", "pattern", "count", "pitch_a", "pitch_b"})) {
            return *error;
        }
        return Buzzer(item);
    }
    if (command == "reset" || command == "status") {
        if (auto error = CheckObject(item, {"command"})) {
            return *error;
        }
        return command == "reset" ? Command{control::ResetCommand{}}
                                  : Command{control::StatusCommand{}};
    }
    return FieldError{"command",
                      "'" + Shown(command) + "' is not a command (light, buzzer, reset or status)"};
}

}  // namespace

std::string JsonText(const json& value) {
    // Keeps UTF-8 as it is instead of escaping it, and writes everything on one line.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string ErrorText(const std::string& message, const std::string& field) {
    json body{{"error", message}};
    if (!field.empty()) {
        body["field"] = field;
    }
    return JsonText(body);
}

Commands ParseLightBody(std::string_view unit, std::string_view body) {
    const auto value = Parsed(body);
    if (!value) {
        return NotJson();
    }
    // The unit comes from the URL, so a body that repeats it as "unit" is refused as an unknown
    // field.
    if (auto error = CheckObject(*value, {"pattern"})) {
        return *error;
    }
    return One(Light(*value, unit));
}

Commands ParseBuzzerBody(std::string_view body) {
    const auto value = Parsed(body);
    if (!value) {
        return NotJson();
    }
    if (auto error = CheckObject(*value, {"pattern", "count", "pitch_a", "pitch_b"})) {
        return *error;
    }
    return One(Buzzer(*value));
}

Commands ParseResetBody(std::string_view body) {
    // Must come before the parse, because an empty text is not valid JSON. A body of only spaces
    // or line breaks counts as empty.
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return std::vector<Command>{control::ResetCommand{}};
    }
    const auto value = Parsed(body);
    if (!value) {
        return NotJson();
    }
    if (auto error = CheckObject(*value, {})) {
        return *error;
    }
    return std::vector<Command>{control::ResetCommand{}};
}

Commands ParseBatchBody(std::string_view body) {
    const auto value = Parsed(body);
    if (!value) {
        return NotJson();
    }
    // An empty array is refused rather than answered as a success that did nothing.
    if (!value->is_array() || value->empty()) {
        return FieldError{"", "expected a JSON array of one or more commands"};
    }
    if (value->size() > kMaxBatchCommands) {
        return FieldError{
            "", "a batch holds at most " + std::to_string(kMaxBatchCommands) + " commands"};
    }
    std::vector<Command> commands;
    for (std::size_t i = 0; i < value->size(); ++i) {
        // One bad item returns at once and drops the commands already parsed, so the caller never
        // gets a partial batch. The index in the error counts from zero.
        auto command = BatchItem((*value)[i]);
        if (const auto* error = ErrorOf(command)) {
            return Prefixed(*error, "[" + std::to_string(i) + "]");
        }
        commands.push_back(std::get<Command>(command));
    }
    return commands;
}

}  // namespace qv::serve
