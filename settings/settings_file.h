// The settings file: 16 bytes in the user's configuration folder, holding the
// eight bytes of PanelSettings followed by eight reserved zero bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "settings/panel_settings.h"

namespace qv {

inline constexpr std::size_t kSettingsFileSize = 16;
inline constexpr char kSettingsFileName[] = "initdata.bin";

// The per-user base folders, as the environment gives them.
struct UserDirs {
    std::string xdgConfigHome;
    std::string home;
    static UserDirs FromEnvironment();
};

// "<config home>/KORVANE/QVUSB_DEMO/", creating the two folders when missing;
// empty when no absolute configuration home can be found.
std::string SettingsFolder(const UserDirs& dirs);

// Reads PanelSettings from bytes: at least 16 bytes with a first color of 0..4, else
// the defaults. A later color above 4 becomes "no unit"; the rest is taken as is.
PanelSettings ParsePanelSettings(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, kSettingsFileSize> EncodePanelSettings(const PanelSettings& data);

// The record in the file at `path`, or the defaults when it cannot be read.
// Temporary files that interrupted saves left beside it are removed first.
PanelSettings ReadSettingsFile(const std::string& path);

// Saves the record over the file at `path` as ReplaceFile (common/) does:
// the old file stays whole when the save fails, a link stays a link, and a
// file marked read-only is left alone. Returns false on any failure.
bool WriteSettingsFile(const std::string& path, const PanelSettings& data);

}  // namespace qv
