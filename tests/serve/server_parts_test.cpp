// The daemon's parts that need no network: the token file, the routes against
// the OpenAPI document, the state and words, the rate limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "serve/embedded_files.h"
#include "serve/options.h"
#include "serve/rate_limiter.h"
#include "serve/routes.h"
#include "serve/state_json.h"
#include "serve/token_file.h"

namespace qv::serve {
namespace {

using enum qv::ColorIndex;

namespace fs = std::filesystem;

// Gives each test a folder of its own, so a token written by one is not found by another.
class TokenFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's in place, so it needs a writable string;
        // afterwards pattern holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "qvusb-serve-test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The qvusb-serve folder is deliberately not created here: LoadOrCreateToken has to make
        // it, and the first test checks the mode it gives it.
        path_ = root_ + "/qvusb-serve/token";
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string root_, path_;
};

TEST_F(TokenFileTest, MadeOnceThenKeptPrivate) {
    const auto first = LoadOrCreateToken(path_, false);
    // The message is evaluated only when the assertion fails, which is why std::get<TokenError>
    // does not throw on success.
    ASSERT_TRUE(std::holds_alternative<std::string>(first)) << std::get<TokenError>(first).message;
    const std::string token = std::get<std::string>(first);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777u, 0600u);
    ASSERT_EQ(::stat(fs::path(path_).parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0700u);

    // Loading again must return the stored token; true as second argument replaces it, and the
    // last check shows that the replacement was stored too. An unexpected TokenError makes
    // std::get throw, which fails the test.
    EXPECT_EQ(std::get<std::string>(LoadOrCreateToken(path_, false)), token);
    const auto replaced = LoadOrCreateToken(path_, true);
    ASSERT_TRUE(std::holds_alternative<std::string>(replaced));
    EXPECT_NE(std::get<std::string>(replaced), token);
    EXPECT_EQ(std::get<std::string>(LoadOrCreateToken(path_, false)),
              std::get<std::string>(replaced));
}

TEST_F(TokenFileTest, RefusesWhatOthersCouldReadOrSwap) {
    // Starts from a token that loads, so that each refusal below comes from the spoiling step
    // alone.
    ASSERT_TRUE(std::holds_alternative<std::string>(LoadOrCreateToken(path_, false)));
    const std::string folder = fs::path(path_).parent_path();
    struct Case {
        std::string name;
        // Each mend must restore the accepted state for the next row. The last row has an empty
        // one, so a new row belongs before it, or it would be refused because of the short file.
        std::function<void()> spoil, mend;
    };
    const std::vector<Case> cases{
        {"file readable by the group", [&] { ::chmod(path_.c_str(), 0640); },
         [&] { ::chmod(path_.c_str(), 0600); }},
        {"file readable by all", [&] { ::chmod(path_.c_str(), 0604); },
         [&] { ::chmod(path_.c_str(), 0600); }},
        {"folder open to others", [&] { ::chmod(folder.c_str(), 0755); },
         [&] { ::chmod(folder.c_str(), 0700); }},
        {"file a link",
         [&] {
             // The link leads to the real token, whose mode is still 0600, so the refusal is due
             // to the link itself.
             fs::rename(path_, path_ + ".real");
             fs::create_symlink(path_ + ".real", path_);
         },
         [&] {
             fs::remove(path_);
             fs::rename(path_ + ".real", path_);
         }},
        {"file not a token", [&] { std::ofstream(path_) << "short\n"; }, [] {}},
    };
    for (const Case& c : cases) {
        c.spoil();
        const auto loaded = LoadOrCreateToken(path_, false);
        EXPECT_TRUE(std::holds_alternative<TokenError>(loaded)) << c.name;
        c.mend();
    }
}

// The first folder counts only when it is absolute; a relative one is passed over like a missing
// one in favour of .config in the home folder. With neither, the path is empty.
TEST(TokenPath, FollowsTheBaseFolders) {
    EXPECT_EQ(TokenPath("/x/cfg", "/home/u"), "/x/cfg/qvusb-serve/token");
    EXPECT_EQ(TokenPath(nullptr, "/home/u"), "/home/u/.config/qvusb-serve/token");
    EXPECT_EQ(TokenPath("relative", "/home/u"), "/home/u/.config/qvusb-serve/token");
    EXPECT_EQ(TokenPath(nullptr, nullptr), "");
}

// Every route and method in the table is in the document, and nothing else.
TEST(Routes, TheOpenApiDocumentDescribesExactlyTheRoutes) {
    const EmbeddedFile* file = FindEmbeddedFile("/api/v1/openapi.json");
    ASSERT_NE(file, nullptr);
    const auto document = nlohmann::json::parse(file->bytes);
    EXPECT_TRUE(document.at("openapi").get<std::string>().starts_with("3."));
    std::set<std::string> described, routed;
    for (const auto& [path, methods] : document.at("paths").items()) {
        // Each key below a path is taken for a method, so a shared "parameters" entry at that
        // level would land in the set and fail the comparison.
        for (const auto& [method, operation] : methods.items()) {
            described.insert(method + " " + path);
            // In OpenAPI an empty security list on an operation lifts the document-wide
            // requirement, while a missing one inherits it. Only the explicit empty list therefore
            // counts as open.
            const bool open = operation.contains("security") && operation["security"].empty();
            // The path goes in as the document writes it, so in a templated path the placeholder
            // itself has to match as a segment.
            const auto match = MatchRoute(path);
            ASSERT_TRUE(match) << path;
            EXPECT_EQ(open, !match->route->needsToken) << path;
        }
    }
    for (const Route& route : kRoutes) {
        std::string method(route.method);
        for (char& c : method) {
            // OpenAPI writes methods in lower case. The shift is right only for the letters A to
            // Z, as in 'G' to 'g', so the table's methods must be all capitals.
            c = static_cast<char>(c - 'A' + 'a');
        }
        routed.insert(method + " " + std::string(route.path));
    }
    EXPECT_EQ(described, routed);
}

TEST(Routes, MatchOnlyWholePaths) {
    struct Case {
        std::string path;
        std::optional<RouteId> route;
        std::string unit;
    };
    // The unit is filled only for the light route. An empty unit, a trailing slash, a further
    // segment or other letter case gives no match at all.
    const std::vector<Case> cases{
        {"/api/v1/status", RouteId::Status, ""}, {"/api/v1/lights/red", RouteId::Light, "red"},
        {"/api/v1/lights/", std::nullopt, ""},   {"/api/v1/lights/red/x", std::nullopt, ""},
        {"/api/v1/status/", std::nullopt, ""},   {"/api/v1/STATUS", std::nullopt, ""},
        {"/api/v2/status", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto match = MatchRoute(c.path);
        // Both checks allow for a missing match, so a wrong row is reported by its path and the
        // loop goes on.
        EXPECT_EQ(match ? std::optional(match->route->id) : std::nullopt, c.route) << c.path;
        EXPECT_EQ(match ? match->unit : "", c.unit) << c.path;
    }
}

TEST(StateJson, SaysWhatWasLastSetAndByWhom) {
    control::TowerRecord record;
    // The time is 20802 days and 75784.123 seconds after the epoch, which gives 2026-12-15 and
    // 21:03:04.123 UTC, the text expected below.
    const control::ChangeOrigin origin{
        std::chrono::system_clock::time_point{std::chrono::milliseconds{1797368584123}}, "http",
        "127.0.0.1"};
    // Pitches are given here as table codes and come out as words: 26 as "2349.3" and 20 as "off".
    record.Apply({control::LightCommand{Red, LightCode::Pattern1},
                  control::BuzzerCommand{BuzzerCode::Pattern2, 3, 26, 20}},
                 control::RunReport{0, {{0, 0}, {0, 0}}}, origin);
    // The units are expected in the order passed in, not sorted.
    const auto state = StateJson(device_status::kBusy, {Green, Yellow, Red}, record);
    EXPECT_EQ(state["device"], "Busy");
    EXPECT_EQ(state["tower"]["units"], nlohmann::json({"green", "yellow", "red"}));
    EXPECT_EQ(state["lights"]["red"], nlohmann::json({{"pattern", "pt1"},
                                                      {"changed_at", "2026-12-15T21:03:04.123Z"},
                                                      {"source", "http"},
                                                      {"peer", "127.0.0.1"}}));
    // A light that was not set still has its entry, with null for the time. The const operator[]
    // does not add missing keys, so the entry has to exist.
    EXPECT_EQ(state["lights"]["clear"]["changed_at"], nullptr);
    EXPECT_EQ(state["buzzer"]["count"], 3);
    EXPECT_EQ(state["buzzer"]["pitch_a"], "2349.3");
    EXPECT_EQ(state["buzzer"]["pitch_b"], "off");
    EXPECT_EQ(StateJson(std::nullopt, {}, {})["device"], "unknown");
}

TEST(StateJson, WordsCarryTheRhythms) {
    const auto words = WordsJson();
    // The two lists run in parallel: the same index gives a unit's word and its letter.
    EXPECT_EQ(words["units"], nlohmann::json({"red", "yellow", "green", "blue", "clear"}));
    EXPECT_EQ(words["unit_letters"], nlohmann::json({"r", "y", "g", "b", "c"}));
    EXPECT_EQ(words["max_count"], 15);
    EXPECT_EQ(words["pitches"][0], "default");
    // Each pair is the start and end of a lit span in milliseconds: pt3 is lit from 0 to 80 and
    // from 250 to 330, then dark until 1000. Steady has one span that fills the period.
    EXPECT_EQ(words["light_rhythms"]["pt3"],
              nlohmann::json({{"period_ms", 1000}, {"on", {{0, 80}, {250, 330}}}}));
    EXPECT_EQ(words["light_rhythms"]["steady"]["on"], nlohmann::json({{0, 1000}}));
}

// Beyond loopback only with TLS or the explicit switch; addresses numeric.
TEST(Options, ListeningRules) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
    };
    // The whole 127.x.x.x range counts as loopback. An IPv6 address needs brackets to set it apart
    // from the port, a certificate needs its key, --listen and --port exclude each other, and
    // 65536 is one above the highest port.
    const std::vector<Case> cases{
        {{}, true},
        {{"--port", "0"}, true},
        {{"--listen", "127.0.0.1:8080"}, true},
        {{"--listen", "127.9.9.9:8080"}, true},
        {{"--listen", "[::1]:8080"}, true},
        {{"--listen", "0.0.0.0:8080"}, false},
        {{"--listen", "[::]:8080"}, false},
        {{"--listen", "[::ffff:127.0.0.1]:8080"}, false},  // not taken for loopback
        {{"--listen", "192.0.2.5:8080"}, false},
        {{"--listen", "192.0.2.5:8080", "--insecure-http"}, true},
        {{"--listen", "192.0.2.5:8080", "--tls-cert", "c.pem", "--tls-key", "k.pem"}, true},
        {{"--listen", "192.0.2.5:8080", "--tls-cert", "c.pem"}, false},
        {{"--listen", "::1:8080"}, false},
        {{"--listen", "localhost:8080"}, false},
        {{"--listen", "127.0.0.1:65536"}, false},
        {{"--listen", "127.0.0.1"}, false},
        {{"--listen", "127.0.0.1:8080", "--port", "9"}, false},
        {{"--allow-host", "tower.example"}, true},
        {{"--allow-host", "a/b"}, false},
        {{"--rate-limit", "0"}, false},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = ParseOptions(c.args);
        std::string shown;
        for (const std::string& arg : c.args) {
            shown += arg + " ";
        }
        EXPECT_EQ(std::holds_alternative<Options>(parsed), c.accepted) << shown;
        // For a refused row it is not enough that no Options came back; the answer has to be a
        // UsageError.
        if (!c.accepted) {
            EXPECT_TRUE(std::holds_alternative<UsageError>(parsed)) << shown;
        }
    }
    const auto defaults = std::get<Options>(ParseOptions({}));
    EXPECT_EQ(defaults.port, kDefaultPort);
    // Without --listen the address stays unset, and the default port is held in a field of its
    // own.
    EXPECT_FALSE(defaults.listen);
    const auto v6 = std::get<Options>(ParseOptions({"--listen", "[::1]:8080"}));
    // The brackets belong to the argument's syntax and are not part of the stored address.
    EXPECT_EQ(v6.listen->address, "::1");
    EXPECT_EQ(v6.listen->port, 8080u);
}

TEST(RateLimiter, ABurstThenTheSteadyRate) {
    RateLimiter limiter(10);
    // The time is passed in, so the test moves the clock itself and needs no sleep.
    const auto start = RateLimiter::Clock::now();
    int taken = 0;
    for (int i = 0; i < 50; ++i) {
        taken += limiter.Take("192.0.2.1", 1, start) ? 1 : 0;
    }
    // Fifty requests at one instant allow no refill, so the number taken is the burst itself.
    EXPECT_EQ(taken, 32);
    EXPECT_TRUE(limiter.Take("192.0.2.2", 1, start)) << "each peer has its own bucket";
    // At ten a second, 50 ms brings back half a request, which is too little, and 150 ms brings
    // one and a half, which is enough for one.
    EXPECT_FALSE(limiter.Take("192.0.2.1", 1, start + std::chrono::milliseconds(50)));
    EXPECT_TRUE(limiter.Take("192.0.2.1", 1, start + std::chrono::milliseconds(150)));
    // This peer has made no request yet, so its full burst of 32 is available and the size of 33
    // alone causes the refusal.
    EXPECT_FALSE(limiter.Take("192.0.2.3", 33, start)) << "a batch larger than the burst";
}

}  // namespace
}  // namespace qv::serve
