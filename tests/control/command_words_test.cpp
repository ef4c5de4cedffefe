// Words into commands: what each front door accepts, and the field it names
// when a word is wrong.
#include "control/command_words.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qv::control {
namespace {

using enum qv::ColorIndex;

// Checked holds either the parsed command or a FieldError. The expected text is built by Rejection
// from the same rule and the same word, so a row pins which field and rule refused the word, not
// the wording. Unit letters are case-sensitive: "c" is Clear, but "R" is refused. "continuous" is
// a buzzer word and pt5 lies past the last light pattern.
TEST(CommandWords, LightTakesWordsAndLetters) {
    struct Case {
        std::string unit, pattern;
        Checked<LightCommand> expected;
    };
    const std::vector<Case> cases{
        {"red", "pt1", LightCommand{Red, LightCode::Pattern1}},
        {"c", "steady", LightCommand{Clear, LightCode::Steady}},
        {"blue", "off", LightCommand{Blue, LightCode::Off}},
        {"R", "pt1", FieldError{"unit", Rejection(UnitRule(), "R")}},
        {"purple", "pt1", FieldError{"unit", Rejection(UnitRule(), "purple")}},
        {"", "pt1", FieldError{"unit", Rejection(UnitRule(), "")}},
        {"red", "continuous", FieldError{"pattern", Rejection(LightPatternRule(), "continuous")}},
        {"red", "pt5", FieldError{"pattern", Rejection(LightPatternRule(), "pt5")}},
        // The first wrong field is the one named.
        {"x", "y", FieldError{"unit", Rejection(UnitRule(), "x")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LightFromWords(c.unit, c.pattern), c.expected) << c.unit << " " << c.pattern;
    }
}

// An absent word and an empty one differ. Without a value the count becomes 0 and each pitch 59,
// while "" is refused as a count.
TEST(CommandWords, BuzzerChecksEachField) {
    using W = std::optional<std::string_view>;
    struct Case {
        std::string pattern;
        W count, pitchA, pitchB;
        Checked<BuzzerCommand> expected;
    };
    // Count takes 15 and refuses 16, -1 and trailing letters. Pitches may be a frequency, with or
    // without Hz, or a word in either case: 2349.3 gives 26, 1760.0Hz gives 21, off gives 20,
    // DEFAULT gives 59.
    const std::vector<Case> cases{
        {"pt2", {}, {}, {}, BuzzerCommand{BuzzerCode::Pattern2, 0, 59, 59}},
        {"continuous", "15", "2349.3", "off", BuzzerCommand{BuzzerCode::Continuous, 15, 26, 20}},
        {"off", "0", "1760.0Hz", "DEFAULT", BuzzerCommand{BuzzerCode::Stop, 0, 21, 59}},
        {"steady", {}, {}, {}, FieldError{"pattern", Rejection(BuzzerPatternRule(), "steady")}},
        {"pt1", "16", {}, {}, FieldError{"count", Rejection(CountRule(), "16")}},
        {"pt1", "-1", {}, {}, FieldError{"count", Rejection(CountRule(), "-1")}},
        {"pt1", "3x", {}, {}, FieldError{"count", Rejection(CountRule(), "3x")}},
        {"pt1", "", {}, {}, FieldError{"count", Rejection(CountRule(), "")}},
        {"pt1", {}, "2000", {}, FieldError{"pitch_a", Rejection(PitchRule(), "2000")}},
        {"pt1", {}, {}, "nan", FieldError{"pitch_b", Rejection(PitchRule(), "nan")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuzzerFromWords(c.pattern, c.count, c.pitchA, c.pitchB), c.expected) << c.pattern;
    }
}

// Ties the list shown to users to the rule that checks them: a word added to PitchWords but
// unknown to PitchRule fails here. "default" must stay first.
TEST(CommandWords, EveryOfferedPitchIsAccepted) {
    const std::vector<std::string> words = PitchWords();
    ASSERT_EQ(words.front(), "default");
    for (const std::string& word : words) {
        EXPECT_TRUE(PitchRule().accepts(word)) << word;
    }
}

}  // namespace
}  // namespace qv::control
