// The guard's answers to the headers an attacker controls.
#include "serve/request_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "serve/token_file.h"

namespace qv::serve {
namespace {

// Reduces a guard's answer to its status, with nullopt for a request that may pass. The tables
// below therefore fix the status codes but not the text of a refusal.
std::optional<unsigned> Status(const std::optional<Refusal>& refusal) {
    return refusal ? std::optional<unsigned>(refusal->status) : std::nullopt;
}

TEST(RequestGuard, HostMustBeOnTheAllowList) {
    const HostAllowList loopback(29432, true, "", {"tower.example"});
    const HostAllowList wide(8443, false, "192.0.2.5", {});
    struct Case {
        const HostAllowList* list;
        const char* host;
        bool allowed;
    };
    // Letter case does not count, but the whole value does: a trailing space is refused, and so is
    // a longer name that merely begins with localhost. A null host stands for a missing header and
    // is refused like an empty one.
    const std::vector<Case> cases{
        {&loopback, "127.0.0.1:29432", true},
        {&loopback, "localhost:29432", true},
        {&loopback, "LOCALHOST:29432", true},
        {&loopback, "[::1]:29432", true},
        {&loopback, "tower.example:29432", true},
        {&loopback, "127.0.0.1", false},               // the port belongs to it
        {&loopback, "127.0.0.1:80", false},            // another port: another server
        {&loopback, "attacker.example:29432", false},  // a rebinding name
        {&loopback, "localhost.attacker.example:29432", false},
        {&loopback, "127.0.0.1:29432 ", false},
        {&loopback, "", false},
        {&loopback, nullptr, false},
        {&wide, "192.0.2.5:8443", true},
        {&wide, "127.0.0.1:8443", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Status(CheckHost(*c.list, c.host)),
                  c.allowed ? std::nullopt : std::optional(403u))
            << (c.host ? c.host : "(none)");
    }
}

TEST(RequestGuard, OriginMustBeOurOwn) {
    // The origin is judged against the request's own Host value and the scheme that tls implies,
    // not against a fixed list.
    struct Case {
        const char* origin;
        const char* host;
        bool tls;
        bool allowed;
    };
    const std::vector<Case> cases{
        {nullptr, "127.0.0.1:29432", false, true},  // curl and scripts send none
        {"http://127.0.0.1:29432", "127.0.0.1:29432", false, true},
        {"HTTP://LOCALHOST:29432", "localhost:29432", false, true},
        {"https://192.0.2.5:8443", "192.0.2.5:8443", true, true},
        {"http://192.0.2.5:8443", "192.0.2.5:8443", true, false},  // a downgrade
        {"null", "127.0.0.1:29432", false, false},
        {"http://evil.example", "127.0.0.1:29432", false, false},
        {"http://127.0.0.1:29433", "127.0.0.1:29432", false, false},
        {"http://localhost:29432", "127.0.0.1:29432", false, false},
        {"", "127.0.0.1:29432", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Status(CheckOrigin(c.origin, c.host, c.tls)),
                  c.allowed ? std::nullopt : std::optional(403u))
            << (c.origin ? c.origin : "(none)");
    }
}

TEST(RequestGuard, BearerTokenMustMatchExactly) {
    const std::string token = NewToken();
    std::string lastByte = token;
    // Changes the last character to one that surely differs ('0' becomes '1', anything else
    // becomes '0') and keeps the length, so a comparison that stopped one byte early would be
    // caught.
    lastByte.back() = lastByte.back() == '0' ? '1' : '0';
    struct Case {
        std::optional<std::string> header;
        bool allowed;
    };
    // The scheme word may be in either case and extra spaces around the token are tolerated, but
    // the token itself must have neither a character less nor one more.
    const std::vector<Case> cases{
        {"Bearer " + token, true},
        {"bearer " + token, true},
        {"Bearer  " + token + " ", true},
        {std::nullopt, false},
        {"", false},
        {"Bearer", false},
        {"Bearer ", false},
        {"Bearer " + lastByte, false},
        {"Bearer " + token.substr(0, token.size() - 1), false},
        {"Bearer " + token + "0", false},
        {"Basic " + token, false},
        {token, false},
    };
    for (const Case& c : cases) {
        // The rows own their strings, so c_str() stays valid during the call. A missing or wrong
        // token gives 401, unlike the 403 of the host and origin checks.
        EXPECT_EQ(Status(CheckBearer(c.header ? c.header->c_str() : nullptr, token)),
                  c.allowed ? std::nullopt : std::optional(401u))
            << c.header.value_or("(none)");
    }
}

TEST(RequestGuard, ChangesTakeJsonOnly) {
    struct Case {
        const char* type;
        bool allowed;
    };
    // Parameters after the semicolon and letter case are ignored, but the type must match whole:
    // json-seq and jsonx both begin with application/json. The three types before them are those
    // an HTML form can send to another site without a preflight request.
    const std::vector<Case> cases{
        {"application/json", true},
        {"application/json; charset=utf-8", true},
        {"Application/JSON", true},
        {nullptr, false},
        {"text/plain", false},
        {"application/x-www-form-urlencoded", false},
        {"multipart/form-data; boundary=x", false},
        {"application/json-seq", false},
        {"application/jsonx", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Status(CheckJsonType(c.type)), c.allowed ? std::nullopt : std::optional(415u))
            << (c.type ? c.type : "(none)");
    }
}

TEST(RequestGuard, ComparisonLooksAtEveryByte) {
    // The pairs cover a difference in the last byte, a difference in length, and an empty string
    // on one side or both.
    EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
    EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
    EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
    EXPECT_FALSE(ConstantTimeEquals("", "a"));
    EXPECT_TRUE(ConstantTimeEquals("", ""));
}

}  // namespace
}  // namespace qv::serve
