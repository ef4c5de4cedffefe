/*
 * Turns plain words into light and buzzer commands, and words the complaint when one does not fit.
 * Each rule pairs a test with a description; the unit, pattern and pitch descriptions are built
 * from tables, so the choices a message names follow those tables. The two FromWords functions
 * check the given values first and stop at the first misfit; only when all pass do they look the
 * words up again to fill the command.
 */
#include "control/command_words.h"

#include <charconv>

#include "device/pattern_words.h"

namespace qv::control {

namespace {

template <typename Words>
std::string Joined(const Words& words) {
    std::string text;
    for (const auto& word : words) {
        // The separator goes in front of a word once there is text before it, so "off" and
        // "steady" give "off, steady" with no comma at either end.
        text += (text.empty() ? "" : ", ") + std::string(word);
    }
    return text;
}

template <typename Code, std::size_t N>
std::string PatternChoices(const std::array<PatternWord<Code>, N>& table) {
    std::vector<std::string_view> words;
    for (const auto& row : table) {
        words.push_back(row.word);
    }
    return Joined(words);
}

std::string UnitChoices() {
    std::vector<std::string> letters;
    for (std::size_t color = 0; color < kColorCount; ++color) {
        letters.emplace_back(1, ColorLetter(color));
    }
    return Joined(kColorWords) + " or " + Joined(letters);
}

// The frequencies as the table labels them, without "Hz".
std::vector<std::string> Frequencies() {
    std::vector<std::string> hz;
    for (const PitchRow& row : kPitchTable) {
        if (row.hz > 0.0) {
            // Cuts the last two characters, so the label "2349.3Hz" becomes "2349.3". Rows without
            // a positive frequency are skipped above.
            hz.emplace_back(row.label.substr(0, row.label.size() - 2));
        }
    }
    return hz;
}

// Writes `error` only on a refusal, so a chain of calls joined with || leaves the first wrong
// field in it.
bool Accepted(std::string_view word, const WordRule& rule, const char* field, FieldError& error) {
    if (rule.accepts(word)) {
        return true;
    }
    error = FieldError{field, Rejection(rule, word)};
    return false;
}

}  // namespace

const WordRule& UnitRule() {
    // Built on the first call and kept until the program ends, so callers may hold references or
    // pointers to a rule. The lambda must stay without captures, because `accepts` is a plain
    // function pointer.
    static const WordRule kRule{"a unit (" + UnitChoices() + ")",
                                [](std::string_view w) { return ColorForWord(w).has_value(); }};
    return kRule;
}
const WordRule& LightPatternRule() {
    static const WordRule kRule{
        "a light pattern (" + PatternChoices(kLightPatterns) + ")",
        [](std::string_view w) { return PatternForWord(kLightPatterns, w).has_value(); }};
    return kRule;
}
const WordRule& BuzzerPatternRule() {
    static const WordRule kRule{
        "a buzzer pattern (" + PatternChoices(kBuzzerPatterns) + ")",
        [](std::string_view w) { return PatternForWord(kBuzzerPatterns, w).has_value(); }};
    return kRule;
}
const WordRule& CountRule() {
    static const WordRule kRule{"a count from 0 to " + std::to_string(kMaxBuzzerCount),
                                [](std::string_view w) { return CountForText(w).has_value(); }};
    return kRule;
}
const WordRule& PitchRule() {
    static const WordRule kRule{"a pitch: off, default or a frequency of the table (" +
                                    Joined(Frequencies()) + ", with or without Hz)",
                                [](std::string_view w) { return PitchCodeForText(w).has_value(); }};
    return kRule;
}

std::string Rejection(const WordRule& rule, std::string_view word) {
    return "'" + std::string(word) + "' is not " + rule.what;
}

std::optional<std::uint8_t> CountForText(std::string_view text) {
    int count = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // The whole text must be the number: "5x" stops before the end, empty text and numbers too
    // large for int set an error, and "-1" parses but fails the range test. Checking the range
    // first keeps the cast to a byte from losing anything.
    if (error != std::errc{} || end != text.data() + text.size() || count < 0 ||
        count > kMaxBuzzerCount) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(count);
}

std::vector<std::string> PitchWords() {
    std::vector<std::string> words{"default", "off"};
    for (std::string& hz : Frequencies()) {
        words.push_back(std::move(hz));
    }
    return words;
}

Checked<LightCommand> LightFromWords(std::string_view unit, std::string_view pattern) {
    FieldError error;
    if (!Accepted(unit, UnitRule(), "unit", error) ||
        !Accepted(pattern, LightPatternRule(), "pattern", error)) {
        return error;
    }
    // Dereferencing is sound here because both rules accept a word only when these same lookups
    // find it.
    return LightCommand{*ColorForWord(unit), *PatternForWord(kLightPatterns, pattern)};
}

Checked<BuzzerCommand> BuzzerFromWords(std::string_view pattern,
                                       std::optional<std::string_view> count,
                                       std::optional<std::string_view> pitchA,
                                       std::optional<std::string_view> pitchB) {
    FieldError error;
    // Checked in this order, so with a wrong pattern and a wrong count only the pattern is
    // reported. An option left out skips its check; an empty count is not left out and is refused.
    if (!Accepted(pattern, BuzzerPatternRule(), "pattern", error) ||
        (count && !Accepted(*count, CountRule(), "count", error)) ||
        (pitchA && !Accepted(*pitchA, PitchRule(), "pitch_a", error)) ||
        (pitchB && !Accepted(*pitchB, PitchRule(), "pitch_b", error))) {
        return error;
    }
    // Options left out keep the defaults that BuzzerCommand gives its members.
    BuzzerCommand command{*PatternForWord(kBuzzerPatterns, pattern)};
    if (count) {
        command.count = *CountForText(*count);
    }
    if (pitchA) {
        command.pitchA = *PitchCodeForText(*pitchA);
    }
    if (pitchB) {
        command.pitchB = *PitchCodeForText(*pitchB);
    }
    return command;
}

}  // namespace qv::control
