// The payload parser on random bytes and on mutations of good payloads, in
// memory: every answer is either a command within the device's ranges for the
// topic's kind, or a refusal. Run under the sanitizers of the build, so a
// read out of bounds or undefined behaviour ends the run with a report.
//
//   mqtt_payload_fuzz ITERATIONS [SEED]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "device/pattern_words.h"
#include "device/pitch_table.h"
#include "serve/mqtt/command_payload.h"

namespace {

using enum qv::ColorIndex;

using namespace qv;
using namespace qv::serve::mqtt;

// The seeds serve twice: main picks one as the text to mutate, and Mutated splices whole ones into
// a text. The deeply nested array gives the parser's depth handling something to work on, and the
// escapes in the row before it include a surrogate pair.
const std::vector<std::string> kSeeds{
    R"({"state":"ON","effect":"pt1"})",
    R"({"state":"OFF"})",
    R"({"state":"ON","tone":"pt2","count":3,"pitch_a":"2349.3","pitch_b":"off"})",
    "pt1",
    "continuous",
    "PRESS",
    R"({"state":"ON","effect":"steady","x":[1,2,{"y":null}],"z":"\u00e9\ud83d\udd14"})",
    R"([[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])",
};

// Looks for the code among the table's rows instead of comparing it with a maximum, so a code that
// falls between two rows counts as unsound too.
bool InPitchTable(std::uint8_t code) {
    return std::any_of(kPitchTable.begin(), kPitchTable.end(),
                       [code](const PitchRow& row) { return row.code == code; });
}

// Whether a command is one the tower could be sent for this kind of topic.
bool Sound(const CommandTopic& topic, const control::Command& command) {
    if (const auto* light = std::get_if<control::LightCommand>(&command)) {
        // The color has to match as well as the kind: a red command parsed from the clear topic
        // would be within range and still wrong.
        return topic.kind == CommandTopic::Kind::Light && light->color == topic.color &&
               static_cast<int>(light->light) <= kMaxLightCode;
    }
    if (const auto* buzzer = std::get_if<control::BuzzerCommand>(&command)) {
        // The count has an upper bound only, so a command with count 0 passes as sound.
        return topic.kind == CommandTopic::Kind::Buzzer &&
               static_cast<int>(buzzer->code) <= kMaxBuzzerCode &&
               buzzer->count <= kMaxBuzzerCount && InPitchTable(buzzer->pitchA) &&
               InPitchTable(buzzer->pitchB);
    }
    return topic.kind == CommandTopic::Kind::Reset &&
           std::holds_alternative<control::ResetCommand>(command);
}

// The text comes by value, so the seed it was copied from stays intact, while the generator comes
// by reference and moves on with each draw.
std::string Mutated(std::mt19937& random, std::string text) {
    std::uniform_int_distribution<int> byte(0, 255);
    const int edits = std::uniform_int_distribution<int>(1, 8)(random);
    for (int i = 0; i < edits; ++i) {
        // The range includes text.size(), so an insertion can also append: for "pt1" the position
        // is 0 to 3, and 3 is the end. Erasing and overwriting have no byte there and leave the
        // text as it is, though the edit still counts.
        const std::size_t at =
            text.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, text.size())(random);
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
            case 0:
                text.insert(at, 1, static_cast<char>(byte(random)));
                break;
            case 1:
                if (at < text.size()) {
                    text.erase(at, 1);
                }
                break;
            case 2:
                if (at < text.size()) {
                    text[at] = static_cast<char>(byte(random));
                }
                break;
            default:
                text.insert(at, kSeeds[random() % kSeeds.size()]);
                break;
        }
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // A count of 0, or an argument that atol reads as 0, runs no payload and therefore ends with
    // exit code 1.
    const long iterations = argc > 1 ? std::atol(argv[1]) : 100000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 20261214u;
    // One generator feeds the whole run, so a reported iteration is reached again by repeating the
    // same seed with a count above it. The standard leaves the distributions' algorithm open, so
    // another standard library may yield other payloads.
    std::mt19937 random(seed);
    const std::vector<CommandTopic> topics{{CommandTopic::Kind::Light, Red},
                                           {CommandTopic::Kind::Light, Clear},
                                           {CommandTopic::Kind::Buzzer},
                                           {CommandTopic::Kind::Reset}};
    long accepted = 0;
    for (long i = 0; i < iterations; ++i) {
        std::string payload;
        if (i % 4 == 0) {
            payload.resize(std::uniform_int_distribution<std::size_t>(0, 64)(random));
            for (char& c : payload) {
                c = static_cast<char>(random());
            }
        } else {
            payload = Mutated(random, kSeeds[random() % kSeeds.size()]);
        }
        const CommandTopic& topic = topics[static_cast<std::size_t>(i) % topics.size()];
        const auto parsed = ParseCommandPayload(topic, payload);
        // A refusal needs no further check; it is a valid answer to any payload.
        if (const auto* command = std::get_if<control::Command>(&parsed)) {
            ++accepted;
            if (!Sound(topic, *command)) {
                std::fprintf(stderr, "seed %u, iteration %ld: unsound command from '%s'\n", seed, i,
                             Printable(payload, 400).c_str());
                return 1;
            }
        }
    }
    std::printf("%ld payloads (seed %u), %ld taken as commands, none unsound\n", iterations, seed,
                accepted);
    // With no command accepted, Sound was never called and the run has shown nothing about
    // commands, so that counts as a failure.
    return accepted > 0 ? 0 : 1;
}
