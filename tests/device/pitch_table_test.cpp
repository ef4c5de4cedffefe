#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "device/pitch_table.h"

namespace qv {
namespace {

TEST(Patterns, PitchesAreEqualTemperedSemitonesFromA6ToA7) {
    EXPECT_DOUBLE_EQ(*PitchHz(21), 1760.0);
    EXPECT_DOUBLE_EQ(*PitchHz(33), 3520.0);
    for (std::uint8_t code = 21; code <= 33; ++code) {
        const double exact = 1760.0 * std::pow(2.0, (code - 21) / 12.0);
        EXPECT_NEAR(*PitchHz(code), exact, 0.05) << int(code);
    }
    EXPECT_FALSE(PitchHz(20));
    EXPECT_FALSE(PitchHz(59));
    EXPECT_FALSE(PitchHz(34));
}

// Every row of the table is reachable by its label and, for the semitones, by
// the bare frequency in the forms a person types.
TEST(PitchCodeForText, EveryRowOfTheTableByItsLabelAndFrequency) {
    for (const PitchRow& row : kPitchTable) {
        EXPECT_EQ(PitchCodeForText(row.label), row.code) << row.label;
        if (row.hz > 0.0) {
            const std::string bare(row.label.substr(0, row.label.size() - 2));
            EXPECT_EQ(PitchCodeForText(bare), row.code) << bare;
            EXPECT_EQ(PitchCodeForText(bare + "0hz"), row.code) << bare;
            EXPECT_EQ(PitchHz(*PitchCodeForText(bare)), row.hz) << bare;
        }
    }
}

TEST(PitchCodeForText, WordsInAnyCase) {
    EXPECT_EQ(PitchCodeForText("off"), kPitchOffCode);
    EXPECT_EQ(PitchCodeForText("Off"), kPitchOffCode);
    EXPECT_EQ(PitchCodeForText("default"), kDefaultPitchCode);
    EXPECT_EQ(PitchCodeForText("DEFAULT"), kDefaultPitchCode);
    EXPECT_EQ(PitchCodeForText("1760"), 21);
}

// Near misses must not round to a neighbour: a wrong pitch is a mistake to
// report, not a pitch to guess.
TEST(PitchCodeForText, AnythingElseIsRefused) {
    for (const char* text :
         {"",        "Hz",      "0",       "0.0",      "2349",    "2349.2",  "2349.35",
          "2349.31", "2349.34", "2349.26", "440",      "1759.9",  "3520.1",  "20",
          "59",      "+1760",   " 1760",   "1760 ",    "1760Hz ", "1760kHz", "1.76e3",
          "nan",     "inf",     "-1760",   "1760HzHz", "of",      "defaults"}) {
        EXPECT_EQ(PitchCodeForText(text), std::nullopt) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace qv
