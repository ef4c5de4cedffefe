// The waits between tries: in the upper half of a step that doubles to the cap.
#include "serve/mqtt/backoff.h"

#include <gtest/gtest.h>

#include <set>

namespace qv::serve::mqtt {
namespace {

using std::chrono::milliseconds;

TEST(Backoff, DoublesWithJitterUpToTheCapAndStartsOverOnReset) {
    for (const std::uint32_t seed : {1u, 7u, 12345u}) {
        Backoff backoff(milliseconds(1000), milliseconds(30000), seed);
        milliseconds step(1000);
        for (int i = 0; i < 12; ++i) {
            const auto wait = backoff.Next();
            EXPECT_GE(wait, step / 2) << "try " << i;
            EXPECT_LE(wait, step) << "try " << i;
            step = std::min(milliseconds(30000), step * 2);
        }
        backoff.Reset();
        EXPECT_LE(backoff.Next(), milliseconds(1000));
    }
}

TEST(Backoff, TowersThatLostOneBrokerDoNotAllComeBackAtOnce) {
    std::set<milliseconds::rep> waits;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        Backoff backoff(milliseconds(1000), milliseconds(30000), seed);
        waits.insert(backoff.Next().count());
    }
    EXPECT_GT(waits.size(), 10u);
}

}  // namespace
}  // namespace qv::serve::mqtt
