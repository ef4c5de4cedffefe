// A main window on the headless backend with a recording device and its own
// configuration folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "panel/main_panel.h"
#include "res/main_dialog_ids.h"
#include "settings/settings_file.h"
#include "support/recording_device.h"
#include "support/temp_dir.h"
#include "ui/headless/headless_backend.h"

namespace qv::test {

// Radio buttons of the two pattern groups.
inline constexpr ui::ControlId kStatic = res::kLightPatternRadios[0];
inline constexpr ui::ControlId kLedPt1 = res::kLightPatternRadios[1];
inline constexpr ui::ControlId kLedPt2 = res::kLightPatternRadios[2];
inline constexpr ui::ControlId kLedPt3 = res::kLightPatternRadios[3];
inline constexpr ui::ControlId kLedPt4 = res::kLightPatternRadios[4];
// Pattern 1 is at index 0 here, one lower than in the light group, where index 0 is the static
// choice; continuous comes after the four patterns.
inline constexpr ui::ControlId kBuzzerPt1 = res::kBuzzerPatternRadios[0];
inline constexpr ui::ControlId kBuzzerPt2 = res::kBuzzerPatternRadios[1];
inline constexpr ui::ControlId kContinuous = res::kBuzzerPatternRadios[4];

class MainWindowTest : public ::testing::Test {
  protected:
    // Writes the settings file the window will load.
    void WriteSettings(const PanelSettings& data) {
        const auto bytes = EncodePanelSettings(data);
        WriteBytes(SettingsFile(), {bytes.begin(), bytes.end()});
    }
    std::filesystem::path SettingsFile() const {
        return dir_.Path() / "KORVANE" / "QVUSB_DEMO" / "initdata.bin";
    }

    ui::HeadlessWindow& Open() {
        // Assigning dlg_ destroys an earlier panel, so close its window with CloseWindow before
        // opening again.
        dlg_ = std::make_unique<MainPanel>(device_, UserDirs{dir_.Path().string(), ""});
        window_ = &backend_.Open(*dlg_);
        return *window_;
    }
    // The result is checked after Close and before Destroy, which ends the window it is read from.
    // A failed ASSERT returns early and leaves window_ set.
    void CloseWindow() {
        window_->Close();
        ASSERT_TRUE(window_->Result().has_value());
        backend_.Destroy(*window_);
        window_ = nullptr;
    }

    // Positions and slots count from 0 and index straight into the id tables. window_ is null
    // before Open and after CloseWindow, so these helpers may be called only between the two.
    const ui::ControlState& Tower(int position) const {
        return window_->Control(res::kTowerPictureIds[static_cast<std::size_t>(position)]);
    }
    const ui::ControlState& SlotButton(int slot) const {
        return window_->Control(res::kSlotButtonIds[static_cast<std::size_t>(slot)]);
    }
    const ui::ControlState& SlotMark(int slot) const {
        return window_->Control(res::kSlotMarkIds[static_cast<std::size_t>(slot)]);
    }
    void PressSlot(int slot) {
        window_->Click(res::kSlotButtonIds[static_cast<std::size_t>(slot)]);
    }
    void CheckRadio(ui::ControlId id) { window_->Click(id); }

    // Members are destroyed from the bottom up: the panel goes before the backend and device it
    // worked with, and the folder goes last.
    TempDir dir_;
    RecordingDevice device_;
    ui::HeadlessBackend backend_;
    std::unique_ptr<MainPanel> dlg_;
    ui::HeadlessWindow* window_ = nullptr;
};

}  // namespace qv::test
