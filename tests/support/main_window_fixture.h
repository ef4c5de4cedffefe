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

class MainWindowTest : public ::testing::Test {
  protected:
    // Writes the settings file the window will load.
    void WriteSettings(const PanelSettings& data) {
        const auto bytes = EncodePanelSettings(data);
        WriteBytes(SettingsFile(), {bytes.begin(), bytes.end()});
    }
    std::filesystem::path SettingsFile() const {
        return dir.Path() / "KORVANE" / "QVUSB_DEMO" / "initdata.bin";
    }

    ui::HeadlessWindow& Open() {
        dlg = std::make_unique<MainPanel>(device, UserDirs{dir.Path().string(), ""});
        window = &backend.Open(*dlg);
        return *window;
    }
    void CloseWindow() {
        window->Close();
        ASSERT_TRUE(window->Result().has_value());
        backend.Destroy(*window);
        window = nullptr;
    }

    const ui::ControlState& Tower(int position) const {
        return window->Control(res::kTowerPictureIds[static_cast<std::size_t>(position)]);
    }
    const ui::ControlState& SlotButton(int slot) const {
        return window->Control(res::kSlotButtonIds[static_cast<std::size_t>(slot)]);
    }
    const ui::ControlState& SlotMark(int slot) const {
        return window->Control(res::kSlotMarkIds[static_cast<std::size_t>(slot)]);
    }
    void PressSlot(int slot) { window->Click(res::kSlotButtonIds[static_cast<std::size_t>(slot)]); }
    void CheckRadio(ui::ControlId id) { window->Click(id); }

    TempDir dir;
    RecordingDevice device;
    ui::HeadlessBackend backend;
    std::unique_ptr<MainPanel> dlg;
    ui::HeadlessWindow* window = nullptr;
};

}  // namespace qv::test
