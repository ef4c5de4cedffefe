// The buzzer group of the configuration dialog: two pitch sliders with their
// labels, the buzz count and the "default" button.
#include "config/config_dialog.h"
#include "device/pitch_table.h"
#include "res/config_dialog_ids.h"

namespace qv {

namespace {

constexpr int kSliderLast = 13;  // the sliders never show "Default"
constexpr int kCountMin = 1;
constexpr int kCountMax = 15;
constexpr std::uint8_t kDefaultCount = 1;
// Where "Default" stands on each slider.
constexpr int kDefaultSliderA = 6;
constexpr int kDefaultSliderB = 0;

}  // namespace

void ConfigDialog::SetBuzzerSettings(int pitchCodeA, int pitchCodeB, std::uint8_t count) {
    pitchPosA = PitchCodeToPosition(pitchCodeA);
    pitchPosB = PitchCodeToPosition(pitchCodeB);
    buzzerCount = count;
}

void ConfigDialog::SetUpBuzzerControls() {
    ui::Window& wnd = Wnd();
    wnd.SliderSetTicFrequency(res::kPitchSliderA, 1);
    wnd.SliderSetTicFrequency(res::kPitchSliderB, 1);
    wnd.SliderSetRange(res::kPitchSliderA, 0, kSliderLast);
    wnd.SliderSetRange(res::kPitchSliderB, 0, kSliderLast);
    wnd.SpinSetRange(res::kBuzzerCountSpin, kCountMin, kCountMax);
}

// Each move of a slider redraws it, and the drawing updates its label.
void ConfigDialog::PlaceBuzzerControls() {
    ui::Window& wnd = Wnd();
    wnd.SliderSetPosition(res::kPitchSliderA,
                          pitchPosA == kDefaultPitchPosition ? kDefaultSliderA : pitchPosA);
    wnd.SliderSetPosition(res::kPitchSliderB,
                          pitchPosB == kDefaultPitchPosition ? kDefaultSliderB : pitchPosB);
    wnd.SpinSetPosition(res::kBuzzerCountSpin, buzzerCount);
}

void ConfigDialog::ShowPitchLabel(ui::ControlId label, int position) {
    // Taken as a byte, as the slider reports it; a position past the table
    // leaves the label as it was.
    const auto row = static_cast<std::uint8_t>(position);
    if (!Wnd().HasControl(label) || row >= kPitchTable.size()) {
        return;
    }
    Wnd().SetControlText(label, kPitchTable[row].label);
}

void ConfigDialog::OnPitchDefault() {
    pitchPosA = kDefaultPitchPosition;
    pitchPosB = kDefaultPitchPosition;
    buzzerCount = kDefaultCount;
    PlaceBuzzerControls();
}

// What the user sees is what is stored: a "Default" that came in leaves as the
// position its slider shows.
void ConfigDialog::ReadBuzzerSettings() {
    ui::Window& wnd = Wnd();
    pitchPosA = wnd.SliderGetPosition(res::kPitchSliderA);
    pitchPosB = wnd.SliderGetPosition(res::kPitchSliderB);
    buzzerCount = static_cast<std::uint8_t>(wnd.SpinGetPosition(res::kBuzzerCountSpin) & 0xFF);
}

}  // namespace qv
