// Every light and buzzer rhythm against edges written down here in
// milliseconds, not taken from the tables they check: what the tower shows,
// what its buzzer sounds (and at which pitch), and what the demo's panel
// blinks on its virtual clock; and the tower and the panel in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "device/device_codes.h"
#include "res/main_dialog_ids.h"
#include "res/resource_ids.h"
#include "sound_probe.h"
#include "support/main_window_fixture.h"
#include "tower/model/buzzer_synth.h"
#include "tower/model/patterns.h"

namespace qv {
namespace {

constexpr int kSpanMs = 2000;

struct Interval {
    int beginMs;
    int endMs;
};

struct LightRhythm {
    LightCode code;
    int periodMs;
    std::vector<Interval> lit;
};

const std::vector<LightRhythm> kLightRhythms{
    {LightCode::Steady, 1000, {{0, 1000}}},  {LightCode::Pattern1, 500, {{0, 250}}},
    {LightCode::Pattern2, 1000, {{0, 500}}}, {LightCode::Pattern3, 1000, {{0, 80}, {250, 330}}},
    {LightCode::Pattern4, 500, {{0, 100}}},
};

enum class Pitch { A, B };

struct Tone {
    int beginMs;
    int endMs;
    Pitch pitch;
};

struct BuzzerRhythm {
    BuzzerCode code;
    int periodMs;
    std::vector<Tone> tones;
};

const std::vector<BuzzerRhythm> kBuzzerRhythms{
    {BuzzerCode::Continuous, 1000, {{0, 1000, Pitch::A}}},
    {BuzzerCode::Pattern1, 1000, {{0, 500, Pitch::A}}},
    {BuzzerCode::Pattern2, 1000, {{0, 100, Pitch::A}, {200, 300, Pitch::B}}},
    {BuzzerCode::Pattern3, 1500, {{0, 100, Pitch::A}, {200, 300, Pitch::B}, {400, 500, Pitch::A}}},
    {BuzzerCode::Pattern4,
     1000,
     {{0, 250, Pitch::A}, {250, 500, Pitch::B}, {500, 750, Pitch::A}, {750, 1000, Pitch::B}}},
};

std::uint8_t Byte(auto code) {
    return static_cast<std::uint8_t>(code);
}

bool LitAt(const LightRhythm& r, int ms) {
    const int phase = ms % r.periodMs;
    for (const Interval& i : r.lit) {
        if (phase >= i.beginMs && phase < i.endMs) {
            return true;
        }
    }
    return false;
}

// The tone sounding `ms` into a rhythm, if any.
const Tone* ToneAt(const BuzzerRhythm& r, int ms) {
    const int phase = ms % r.periodMs;
    for (const Tone& t : r.tones) {
        if (phase >= t.beginMs && phase < t.endMs) {
            return &t;
        }
    }
    return nullptr;
}

std::string Name(auto code) {
    return "code " + std::to_string(Byte(code));
}

TEST(Rhythm, TheTowerShowsEachPatternAtItsEdges) {
    for (const LightRhythm& r : kLightRhythms) {
        SCOPED_TRACE("light " + Name(r.code));
        for (int ms = 0; ms < kSpanMs; ++ms) {
            ASSERT_EQ(tower::LightIsOn(Byte(r.code), ms), LitAt(r, ms)) << "at " << ms << " ms";
        }
    }
    // The buzzer's grille shows a tone, and which one, as it sounds.
    for (const BuzzerRhythm& r : kBuzzerRhythms) {
        SCOPED_TRACE("buzzer " + Name(r.code));
        for (int ms = 0; ms < kSpanMs; ++ms) {
            const tower::Pulse* shown =
                tower::ActivePulse(tower::kBuzzerPatterns[Byte(r.code) - 1u], ms);
            const Tone* tone = ToneAt(r, ms);
            ASSERT_EQ(shown != nullptr, tone != nullptr) << "at " << ms << " ms";
            if (tone != nullptr) {
                ASSERT_EQ(shown->toneB, tone->pitch == Pitch::B) << "at " << ms << " ms";
            }
        }
    }
}

TEST(Rhythm, TheBuzzerSoundsEachPatternAtItsEdgesAndPitches) {
    constexpr int kRate = tower::BuzzerSynth::kSampleRate;
    constexpr int kSamplesPerMs = kRate / 1000;
    constexpr double kHzA = 1760.0;
    constexpr double kHzB = 3520.0;
    // A tone ends with a fade this long; the milliseconds in it may sound.
    constexpr int kFadeMs = 3;
    for (const BuzzerRhythm& r : kBuzzerRhythms) {
        SCOPED_TRACE("buzzer " + Name(r.code));
        tower::BuzzerSynth synth;
        synth.Play({Byte(r.code), 0, kFirstSemitoneCode, kLastSemitoneCode});
        std::vector<std::int16_t> samples(static_cast<std::size_t>(kSpanMs * kSamplesPerMs));
        synth.Render(samples);
        for (int ms = 0; ms < kSpanMs; ++ms) {
            bool sounds = false;
            for (int i = 0; i < kSamplesPerMs; ++i) {
                sounds = sounds || samples[static_cast<std::size_t>(ms * kSamplesPerMs + i)] != 0;
            }
            const bool fading =
                ToneAt(r, ms) == nullptr && ms >= kFadeMs && ToneAt(r, ms - kFadeMs) != nullptr;
            if (!fading) {
                ASSERT_EQ(sounds, ToneAt(r, ms) != nullptr) << "at " << ms << " ms";
            }
        }
        // The pitch of every tone of the first cycle, searched over both.
        for (const Tone& t : r.tones) {
            const double want = t.pitch == Pitch::A ? kHzA : kHzB;
            const auto inside =
                tests::Slice(samples, kRate, t.beginMs + 5, std::min(t.endMs - 5, t.beginMs + 100));
            EXPECT_NEAR(tests::PitchNear(inside, kRate, (kHzA + kHzB) / 2, (kHzB - kHzA) / 2 + 20),
                        want, 1.0)
                << "tone at " << t.beginMs << " ms";
        }
    }
}

// The panel with one unit in each light pattern, on the headless backend's
// virtual clock: red to blue blink pt1 to pt4, clear is steady.
class PanelRhythm : public test::MainWindowTest {
  protected:
    void SetUp() override {
        WriteSettings(PanelSettings{{0, 1, 2, 3, 4}, 59, 59, 1});
        Open();
        for (int slot = 0; slot < 5; ++slot) {
            CheckRadio(res::kLightPatternRadios[static_cast<std::size_t>(slot < 4 ? slot + 1 : 0)]);
            PressSlot(slot);
        }
    }
    static LightCode CodeOf(int slot) {
        return slot < 4 ? static_cast<LightCode>(Byte(LightCode::Pattern1) + slot)
                        : LightCode::Steady;
    }
    static const LightRhythm& RhythmOf(int slot) {
        return *std::find_if(kLightRhythms.begin(), kLightRhythms.end(),
                             [slot](const LightRhythm& r) { return r.code == CodeOf(slot); });
    }
    bool Lit(int slot) const {
        return Tower(slot + 1).image.resource == kTierBitmaps[static_cast<std::size_t>(slot)].lit;
    }
};

TEST_F(PanelRhythm, ThePanelBlinksEachPatternAtItsEdges) {
    for (int ms = 0; ms < kSpanMs; ++ms) {
        for (int slot = 0; slot < 5; ++slot) {
            ASSERT_EQ(Lit(slot), LitAt(RhythmOf(slot), ms))
                << "light " << Name(CodeOf(slot)) << " at " << ms << " ms";
        }
        backend_.Advance(1);
    }
}

TEST_F(PanelRhythm, TheTowerAndThePanelBlinkInStep) {
    for (int ms = 0; ms < kSpanMs; ++ms) {
        for (int slot = 0; slot < 5; ++slot) {
            ASSERT_EQ(Lit(slot), tower::LightIsOn(Byte(CodeOf(slot)), ms))
                << "light " << Name(CodeOf(slot)) << " at " << ms << " ms";
        }
        backend_.Advance(1);
    }
}

}  // namespace
}  // namespace qv
