/*
 * Builds the JSON answers from the tower's record and the device's word tables. StateJson joins
 * three sources: the last device status, the configured units and the record of lights and buzzer.
 * ConfiguredUnits supplies the units by reading the settings file afresh, with default settings
 * when it cannot be opened. WordsJson depends on the tables alone, so its answer does not change
 * while the program runs.
 */
#include "serve/state_json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ctime>

#include "common/unique_fd.h"
#include "control/command_words.h"
#include "device/light_rhythms.h"
#include "device/pattern_words.h"
#include "settings/settings_file.h"

namespace qv::serve {

namespace {

using nlohmann::json;

// "2026-12-14T21:03:04.123Z"
std::string Iso8601(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    // One count of milliseconds gives both parts, so the seconds and the fraction cannot disagree:
    // 1700000000123 splits into 1700000000 and 123.
    const auto ms = duration_cast<milliseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    std::array<char, 64> text{};  // room for any year an int holds
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                  utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                  utc.tm_sec, static_cast<int>(ms % 1000));
    return text.data();
}

json Changed(const std::optional<control::ChangeOrigin>& changed) {
    // The three keys are present even without a change, as nulls, so a reader need not test
    // whether they exist.
    if (!changed) {
        return {{"changed_at", nullptr}, {"source", nullptr}, {"peer", nullptr}};
    }
    return {
        {"changed_at", Iso8601(changed->at)}, {"source", changed->source}, {"peer", changed->peer}};
}

std::string PitchWord(std::uint8_t code) {
    if (code == kPitchOffCode) {
        return "off";
    }
    // The word is the table's label without its last two characters. A code that is neither off
    // nor has a frequency falls through to "default".
    if (const auto hz = PitchHz(code)) {
        const std::string_view label =
            kPitchTable[static_cast<std::size_t>(PitchCodeToPosition(code))].label;
        return std::string(label.substr(0, label.size() - 2));
    }
    return "default";
}

// The settings record as the demo wrote it; no stale-file clean-up here, the
// panel may be saving at this very moment.
PanelSettings ReadSettings() {
    const std::string folder = SettingsFolder(UserDirs::FromEnvironment());
    if (folder.empty()) {
        return kDefaultPanelSettings;
    }
    const std::string path = folder + kSettingsFileName;
    // O_NONBLOCK keeps the open from hanging if the path is a FIFO with no writer. The type is
    // then checked on the open descriptor, so the file checked is the file read.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return kDefaultPanelSettings;
    }
    std::array<std::uint8_t, kSettingsFileSize> bytes{};
    // A failed read gives -1 and is passed on as an empty span; a short file is passed on with its
    // real length. ParsePanelSettings has to cope with both.
    const ssize_t n = ::read(fd.Get(), bytes.data(), bytes.size());
    return ParsePanelSettings(
        std::span<const std::uint8_t>(bytes.data(), n > 0 ? static_cast<std::size_t>(n) : 0));
}

}  // namespace

std::vector<std::size_t> ConfiguredUnits() {
    const PanelSettings data = ReadSettings();
    // Signed, so that the loop can end by counting below zero; an unsigned index would always
    // satisfy i >= 0. A count of 3 visits 2, 1, 0, and a count of 0 gives an empty list.
    const int count = TierCount(data.tierColors);
    std::vector<std::size_t> units;
    // The record lists the top unit first.
    for (int i = count - 1; i >= 0; --i) {
        units.push_back(data.tierColors[static_cast<std::size_t>(i)]);
    }
    return units;
}

json StateJson(std::optional<int> deviceStatus, const std::vector<std::size_t>& units,
               const control::TowerRecord& record) {
    json unitWords = json::array();
    // Each value indexes kColorWords without a check, so callers must pass valid colour indices.
    // The order of `units` is kept.
    for (std::size_t color : units) {
        unitWords.push_back(kColorWords[color]);
    }
    json lights = json::object();
    // Every colour gets an entry, whether or not the tower is configured with it; "units" tells
    // which ones are.
    for (std::size_t color = 0; color < kColorCount; ++color) {
        const control::LightRecord& light = record.Lights()[color];
        json entry = Changed(light.changed);
        entry["pattern"] = PatternName(kLightPatterns, light.pattern);
        lights[std::string(kColorWords[color])] = entry;
    }
    const control::BuzzerRecord& buzzer = record.Buzzer();
    json buzzerJson = Changed(buzzer.changed);
    buzzerJson["pattern"] = PatternName(kBuzzerPatterns, buzzer.setting.code);
    buzzerJson["count"] = buzzer.setting.count;
    buzzerJson["pitch_a"] = PitchWord(buzzer.setting.pitchA);
    buzzerJson["pitch_b"] = PitchWord(buzzer.setting.pitchB);
    // No status yet is "unknown". A status of 0 is still a status and goes through StatusWord.
    return {{"device", deviceStatus ? std::string(StatusWord(*deviceStatus)) : "unknown"},
            {"tower", {{"units", unitWords}}},
            {"lights", lights},
            {"buzzer", buzzerJson}};
}

json WordsJson() {
    json units = json::array();
    json letters = json::array();
    for (std::size_t color = 0; color < kColorCount; ++color) {
        units.push_back(kColorWords[color]);
        // Wrapped in a string because the JSON library would store a bare char as a number.
        letters.push_back(std::string(1, ColorLetter(color)));
    }
    json lightPatterns = json::array();
    for (const auto& row : kLightPatterns) {
        lightPatterns.push_back(row.word);
    }
    json buzzerPatterns = json::array();
    for (const auto& row : kBuzzerPatterns) {
        buzzerPatterns.push_back(row.word);
    }
    json rhythms = json::object();
    for (const LightRhythm& rhythm : kLightRhythms) {
        json on = json::array();
        for (std::size_t i = 0; i < rhythm.onCount; ++i) {
            // Two numbers in braces become a nested array, so "on" is a list of [from, to] pairs
            // in milliseconds. Only the first onCount slots of rhythm.on are used.
            on.push_back({rhythm.on[i].fromMs, rhythm.on[i].toMs});
        }
        rhythms[std::string(PatternName(kLightPatterns, rhythm.code))] = {
            {"period_ms", rhythm.periodMs}, {"on", on}};
    }
    return {{"units", units},
            {"unit_letters", letters},
            {"light_patterns", lightPatterns},
            {"buzzer_patterns", buzzerPatterns},
            {"pitches", control::PitchWords()},
            {"max_count", kMaxBuzzerCount},
            {"light_rhythms", rhythms}};
}

}  // namespace qv::serve
