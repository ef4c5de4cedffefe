// The panel's pattern radio buttons and the device codes they send.
#include <gtest/gtest.h>

#include "device/device_codes.h"

namespace qv {
namespace {

TEST(DeviceCodes, EachPatternButtonSendsItsCodeAndNoButtonSendsOffOrStop) {
    struct Case {
        int button;  // -1: none checked; 5: past the group
        LightCode light;
        BuzzerCode buzzer;
    };
    const Case cases[] = {
        {-1, LightCode::Off, BuzzerCode::Stop},
        {0, LightCode::Steady, BuzzerCode::Pattern1},
        {1, LightCode::Pattern1, BuzzerCode::Pattern2},
        {2, LightCode::Pattern2, BuzzerCode::Pattern3},
        {3, LightCode::Pattern3, BuzzerCode::Pattern4},
        {4, LightCode::Pattern4, BuzzerCode::Continuous},
        {5, LightCode::Off, BuzzerCode::Stop},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LightCodeOf(static_cast<LightPattern>(c.button)), c.light) << c.button;
        EXPECT_EQ(BuzzerCodeOf(static_cast<BuzzerPattern>(c.button)), c.buzzer) << c.button;
    }
    // The byte values the device and the wire rely on.
    EXPECT_EQ(static_cast<int>(LightCodeOf(LightPattern::Pattern4)), 5);
    EXPECT_EQ(static_cast<int>(BuzzerCodeOf(BuzzerPattern::Continuous)), 1);
    EXPECT_EQ(ByteOf(UnitCodeOf(kMaxColor)), 14);
}

}  // namespace
}  // namespace qv
