// JSON bodies into commands: qvusb-ctl's words, the field that is wrong, and
// a bounded fuzz run of the parser under the sanitizers.
#include "serve/json_bodies.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qv::serve {
namespace {

using enum qv::ColorIndex;

using control::BuzzerCommand;
using control::Command;
using control::FieldError;
using control::LightCommand;
using control::ResetCommand;
using control::StatusCommand;

// The field named, or "ok" when the body was taken.
std::string FieldOf(const Commands& parsed) {
    const auto* error = std::get_if<FieldError>(&parsed);
    return error ? "field:" + error->field : "ok";
}

TEST(JsonBodies, LightBodies) {
    struct Case {
        std::string unit, body, outcome;
    };
    const std::vector<Case> cases{
        {"red", R"({"pattern":"pt1"})", "ok"},
        {"g", R"({"pattern":"steady"})", "ok"},
        {"purple", R"({"pattern":"pt1"})", "field:unit"},
        {"red", R"({"pattern":"pt9"})", "field:pattern"},
        {"red", R"({"pattern":1})", "field:pattern"},
        {"red", R"({})", "field:pattern"},
        {"red", R"({"pattern":"pt1","extra":1})", "field:extra"},
        {"red", R"(["pt1"])", "field:"},
        {"red",
         R"({"pattern":"pt1"})"
         " trailing",
         "field:"},
        {"red", "", "field:"},
        {"red", R"({"pattern":"pt1","pattern":"pt2"})", "ok"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldOf(ParseLightBody(c.unit, c.body)), c.outcome) << c.unit << " " << c.body;
    }
    EXPECT_EQ(std::get<std::vector<Command>>(ParseLightBody("b", R"({"pattern":"pt4"})")),
              std::vector<Command>{(LightCommand{Blue, LightCode::Pattern4})});
}

// A unit comes from the URL and may hold any bytes; a value may be long and
// cut for the message. The answer is JSON all the same.
TEST(JsonBodies, AnswersStayJsonWhateverTheClientSent) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"\xff\xfe", R"({"pattern":"pt1"})"},
        {"red", R"({"pattern":")" + std::string(39, 'a') + "\u00e9\u00e9\"}"},
        {"red", R"({"pattern":")" + std::string(38, 'a') + "\u20ac\u20ac\"}"},
    };
    for (const auto& [unit, body] : cases) {
        const auto error = std::get<FieldError>(ParseLightBody(unit, body));
        const auto answer = nlohmann::json::parse(ErrorText(error.message, error.field));
        EXPECT_EQ(answer["field"], unit == "red" ? "pattern" : "unit") << body;
    }
}

TEST(JsonBodies, BuzzerBodies) {
    struct Case {
        std::string body, outcome;
    };
    const std::vector<Case> cases{
        {R"({"pattern":"pt2","count":3,"pitch_a":"2349.3","pitch_b":"off"})", "ok"},
        {R"({"pattern":"continuous"})", "ok"},
        {R"({"pattern":"pt2","count":16})", "field:count"},
        {R"({"pattern":"pt2","count":-1})", "field:count"},
        {R"({"pattern":"pt2","count":3.5})", "field:count"},
        {R"({"pattern":"pt2","count":"3"})", "field:count"},
        {R"({"pattern":"pt2","count":1e400})", "field:"},
        {R"({"pattern":"pt2","count":18446744073709551617})", "field:count"},
        {R"({"pattern":"pt2","pitch_a":"2000"})", "field:pitch_a"},
        {R"({"pattern":"pt2","pitch_b":2349.3})", "field:pitch_b"},
        {R"({"pattern":"steady"})", "field:pattern"},
        {R"({"count":3})", "field:pattern"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldOf(ParseBuzzerBody(c.body)), c.outcome) << c.body;
    }
    EXPECT_EQ(std::get<std::vector<Command>>(ParseBuzzerBody(
                  R"({"pattern":"pt2","count":3,"pitch_a":"2349.3Hz","pitch_b":"off"})")),
              std::vector<Command>{(BuzzerCommand{BuzzerCode::Pattern2, 3, 26, 20})});
}

TEST(JsonBodies, ResetAndBatches) {
    struct Case {
        std::string body;
        bool batch;
        std::string outcome;
    };
    const std::vector<Case> cases{
        {"", false, "ok"},
        {" {} ", false, "ok"},
        {R"({"all":true})", false, "field:all"},
        {"[]", false, "field:"},
        {R"([{"command":"light","unit":"red","pattern":"pt1"},{"command":"reset"}])", true, "ok"},
        {R"([{"command":"light","unit":"red","pattern":"pt1"},{"command":"light","unit":"x","pattern":"pt1"}])",
         true, "field:[1].unit"},
        {R"([{"command":"buzzer","pattern":"pt2","count":99}])", true, "field:[0].count"},
        {R"([{"command":"dance"}])", true, "field:[0].command"},
        {R"([{"unit":"red"}])", true, "field:[0].command"},
        {R"([{"command":"reset","unit":"red"}])", true, "field:[0].unit"},
        {R"([3])", true, "field:[0]"},
        {"[]", true, "field:"},
        {"{}", true, "field:"},
    };
    for (const Case& c : cases) {
        const Commands parsed = c.batch ? ParseBatchBody(c.body) : ParseResetBody(c.body);
        EXPECT_EQ(FieldOf(parsed), c.outcome) << c.body;
    }
    std::string big = "[";
    for (std::size_t i = 0; i <= kMaxBatchCommands; ++i) {
        big += std::string(i ? "," : "") + R"({"command":"reset"})";
    }
    EXPECT_EQ(FieldOf(ParseBatchBody(big + "]")), "field:");
    EXPECT_EQ(std::get<std::vector<Command>>(
                  ParseBatchBody(R"([{"command":"status"},{"command":"reset"}])")),
              (std::vector<Command>{StatusCommand{}, ResetCommand{}}));
}

// Mutated valid bodies and random bytes, up to the server's 8 KiB: every one
// must come back as commands or a field error, without a sanitizer report.
TEST(JsonBodies, FuzzRunStaysWithinBounds) {
    const std::vector<std::string> seeds{
        R"({"pattern":"pt1"})",
        R"({"pattern":"pt2","count":3,"pitch_a":"2349.3","pitch_b":"off"})",
        R"([{"command":"light","unit":"red","pattern":"pt1"},{"command":"buzzer","pattern":"pt2","count":3},{"command":"reset"}])",
        std::string(2000, '[') + std::string(2000, ']'),
        R"({"a":{"b":{"c":[1,2,{"d":"\ud800"}]}}})",
    };
    std::mt19937 random(20261214);
    const std::string alphabet = "{}[]\",:0123456789.eE+-truefalsnul\\ \x00\xff\xc3\xa9";
    for (int round = 0; round < 4000; ++round) {
        std::string body = seeds[static_cast<std::size_t>(round) % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits && !body.empty(); ++e) {
            const std::size_t at = random() % body.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0:
                    body[at] = c;
                    break;
                case 1:
                    body.insert(at, 1, c);
                    break;
                default:
                    body.erase(at, 1 + random() % 4);
                    break;
            }
        }
        body.resize(std::min<std::size_t>(body.size(), 8192));
        for (const Commands& parsed : {ParseLightBody("red", body), ParseBuzzerBody(body),
                                       ParseResetBody(body), ParseBatchBody(body)}) {
            if (const auto* commands = std::get_if<std::vector<Command>>(&parsed)) {
                ASSERT_FALSE(commands->empty()) << body;
                ASSERT_LE(commands->size(), kMaxBatchCommands) << body;
            } else {
                // The answer the server would send must be valid JSON.
                const auto& error = std::get<FieldError>(parsed);
                ASSERT_FALSE(
                    nlohmann::json::parse(ErrorText(error.message, error.field), nullptr, false)
                        .is_discarded())
                    << body;
            }
        }
    }
}

}  // namespace
}  // namespace qv::serve
