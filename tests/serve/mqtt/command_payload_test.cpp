// Payloads into commands: Home Assistant's JSON forms, the plain words, and
// every wrong kind of input, each named by its field.
#include "serve/mqtt/command_payload.h"

#include "device/pattern_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::serve::mqtt {
namespace {

using enum qv::ColorIndex;

using control::BuzzerCommand;
using control::Checked;
using control::Command;
using control::FieldError;
using control::LightCommand;
using control::ResetCommand;
using Kind = CommandTopic::Kind;

const CommandTopic kRed{Kind::Light, Red};
const CommandTopic kBlue{Kind::Light, Blue};
const CommandTopic kBuzzer{Kind::Buzzer};
const CommandTopic kReset{Kind::Reset};

TEST(CommandPayload, AcceptedForms) {
    struct Case {
        CommandTopic topic;
        std::string payload;
        Command expected;
    };
    const std::vector<Case> cases{
        {kRed, R"({"state":"ON","effect":"pt1"})", LightCommand{Red, LightCode::Pattern1}},
        {kBlue, R"({"state":"ON","effect":"steady"})", LightCommand{Blue, LightCode::Steady}},
        {kRed, R"({"state":"ON"})", LightCommand{Red, LightCode::Steady}},
        {kRed, R"({"state":"OFF"})", LightCommand{Red, LightCode::Off}},
        // Off is off whatever effect came along; unknown members are left.
        {kRed, R"({"state":"OFF","effect":"pt2"})", LightCommand{Red, LightCode::Off}},
        {kRed, R"( {"effect":"pt4","state":"ON","transition":2} )",
         LightCommand{Red, LightCode::Pattern4}},
        {kRed, "pt3", LightCommand{Red, LightCode::Pattern3}},
        {kRed, "off\n", LightCommand{Red, LightCode::Off}},
        {kRed, "steady", LightCommand{Red, LightCode::Steady}},
        {kBuzzer, R"({"state":"ON","tone":"pt2"})", BuzzerCommand{BuzzerCode::Pattern2}},
        {kBuzzer, R"({"state":"ON"})", BuzzerCommand{BuzzerCode::Continuous}},
        {kBuzzer, R"({"state":"OFF"})", BuzzerCommand{BuzzerCode::Stop}},
        {kBuzzer, R"({"state":"ON","tone":"pt1","count":3,"pitch_a":"2349.3","pitch_b":"off"})",
         BuzzerCommand{BuzzerCode::Pattern1, 3, 26, 20}},
        {kBuzzer, "continuous", BuzzerCommand{BuzzerCode::Continuous}},
        {kBuzzer, "off", BuzzerCommand{BuzzerCode::Stop}},
        {kReset, "", ResetCommand{}},
        {kReset, "PRESS", ResetCommand{}},
        {kReset, "reset", ResetCommand{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCommandPayload(c.topic, c.payload), Checked<Command>(c.expected))
            << c.payload;
    }
}

TEST(CommandPayload, RefusedNamingTheField) {
    struct Case {
        CommandTopic topic;
        std::string payload;
        std::string field;
    };
    const std::vector<Case> cases{
        {kRed, "pt9", "pattern"},
        {kRed, "ON", "pattern"},
        {kRed, "", "pattern"},
        {kRed, "continuous", "pattern"},
        {kRed, R"({"state":"ON","effect":"pt7"})", "effect"},
        {kRed, R"({"state":"ON","effect":"off"})", "effect"},
        {kRed, R"({"state":"ON","effect":1})", "effect"},
        {kRed, R"({"state":true})", "state"},
        {kRed, R"({"state":"on"})", "state"},
        {kRed, R"({"state":null})", "state"},
        {kRed, R"({"effect":"pt1"})", "state"},
        {kRed, R"({"state":"ON")", "payload"},
        {kRed, R"(["ON"])", "payload"},
        {kRed, "{}}", "payload"},
        {kRed, R"({"state":"O\u0000N"})", "state"},
        {kRed, "pt1\xff", "payload"},
        {kRed,
         R"({"state":"ON","effect":"pt1)"
         "\xc0\xaf"
         R"("})",
         "payload"},
        {kRed, std::string(kMaxPayloadSize + 1, ' '), "payload"},
        {kBuzzer, R"({"state":"ON","tone":"off"})", "tone"},
        {kBuzzer, R"({"state":"ON","tone":"siren"})", "tone"},
        {kBuzzer, R"({"state":"ON","tone":2})", "tone"},
        {kBuzzer, R"({"state":"ON","count":16})", "count"},
        {kBuzzer, R"({"state":"ON","count":-1})", "count"},
        {kBuzzer, R"({"state":"ON","count":"3"})", "count"},
        {kBuzzer, R"({"state":"ON","count":2.5})", "count"},
        {kBuzzer, R"({"state":"ON","pitch_a":"1234"})", "pitch_a"},
        {kBuzzer, R"({"state":"ON","pitch_b":5})", "pitch_b"},
        {kBuzzer, "pt5", "pattern"},
        {kReset, "now", "payload"},
        {kReset, "{}", "payload"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseCommandPayload(c.topic, c.payload);
        ASSERT_TRUE(std::holds_alternative<FieldError>(parsed)) << Printable(c.payload);
        EXPECT_EQ(std::get<FieldError>(parsed).field, c.field)
            << Printable(c.payload) << ": " << std::get<FieldError>(parsed).message;
    }
}

TEST(CommandPayload, Utf8Checks) {
    struct Case {
        std::string text;
        bool valid;
    };
    const std::vector<Case> cases{
        {"", true},
        {"plain", true},
        {"\xc3\xa9t\xc3\xa9", true},  // été
        {"\xe2\x82\xac", true},       // €
        {"\xf0\x9f\x94\x94", true},   // a bell
        {"\xc3", false},              // cut short
        {"\x80", false},              // a lone continuation
        {"\xc0\xaf", false},          // overlong '/'
        {"\xe0\x80\xaf", false},      // overlong '/'
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
        {"\xfe", false},
        {"ok\xe2\x82", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << Printable(c.text);
    }
}

TEST(CommandPayload, StatePayloadsAsHomeAssistantReadsThem) {
    EXPECT_EQ(LightStatePayload(LightCode::Off), R"({"state":"OFF"})");
    EXPECT_EQ(LightStatePayload(LightCode::Pattern1), R"({"state":"ON","effect":"pt1"})");
    EXPECT_EQ(LightStatePayload(LightCode::Steady), R"({"state":"ON","effect":"steady"})");
    EXPECT_EQ(BuzzerStatePayload({BuzzerCode::Stop}), R"({"state":"OFF"})");
    EXPECT_EQ(BuzzerStatePayload({BuzzerCode::Pattern2, 3}), R"({"state":"ON","tone":"pt2"})");
    // What is published reads back as the same command.
    for (const auto& row : kLightPatterns) {
        EXPECT_EQ(ParseCommandPayload(kRed, LightStatePayload(row.code)),
                  Checked<Command>(LightCommand{Red, row.code}));
    }
}

TEST(CommandPayload, LogLinesShowNoControlCharacters) {
    EXPECT_EQ(Printable("a\x1b[2Jb\n\\"), "a\\x1b[2Jb\\x0a\\x5c");
    EXPECT_EQ(Printable(std::string(200, 'x'), 10), "xxxxxxxxxx...");
}

}  // namespace
}  // namespace qv::serve::mqtt
