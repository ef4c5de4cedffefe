/*
 * Finds the per-user settings folder and moves PanelSettings between memory and a 16-byte file.
 * The environment gives base folders, SettingsFolder turns them into a path, and the read and
 * write functions work on a path the caller hands them. Reading falls back to the default settings
 * on a failure or a record it can't accept, so a caller always gets a usable value.
 * ParsePanelSettings and EncodePanelSettings share one byte layout, colors in 0 to 4, pitches in 5
 * and 6, count in 7, and must change together.
 */
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/file_replace.h"
#include "common/unique_fd.h"

namespace qv {

namespace {

// stat follows links, so a link that leads to a folder counts as one.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes `path` and any missing folder above it, as XDG asks of a program
// that writes into a configuration home that is not there yet. A folder that
// appears meanwhile is fine; the open that follows reports any real failure.
void EnsureDirectory(const std::string& path) {
    if (IsDirectory(path)) {
        return;
    }
    // The search starts at 1 to skip the root slash: "/a/b/c" makes "/a" and "/a/b" here, and the
    // last mkdir makes "/a/b/c".
    for (auto slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
    ::mkdir(path.c_str(), 0700);
}

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

}  // namespace

UserDirs UserDirs::FromEnvironment() {
    UserDirs dirs;
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) {
        dirs.xdgConfigHome = v;
    }
    if (const char* v = std::getenv("HOME")) {
        dirs.home = v;
    }
    return dirs;
}

std::string SettingsFolder(const UserDirs& dirs) {
    std::string base;
    // A relative XDG_CONFIG_HOME is treated as if it were unset, and HOME is tried next.
    if (IsAbsolute(dirs.xdgConfigHome)) {
        base = dirs.xdgConfigHome;
    } else if (IsAbsolute(dirs.home)) {
        base = dirs.home + "/.config";
    } else {
        return {};
    }
    // "/cfg//" becomes "/cfg"; the size check keeps a lone "/" from turning into an empty path.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    EnsureDirectory(base);  // a configuration home may not exist yet
    std::string folder = base + "/KORVANE";
    EnsureDirectory(folder);
    folder += "/QVUSB_DEMO";
    EnsureDirectory(folder);
    return folder + "/";
}

PanelSettings ParsePanelSettings(std::span<const std::uint8_t> bytes) {
    // Only a short record or a bad first color discards everything; a bad later color costs just
    // that tier.
    if (bytes.size() < kSettingsFileSize || bytes[0] > kMaxColor) {
        return kDefaultPanelSettings;
    }
    PanelSettings data{};
    data.tierColors[0] = bytes[0];
    for (std::size_t i = 1; i < kMaxTiers; ++i) {
        data.tierColors[i] = bytes[i] <= kMaxColor ? bytes[i] : kNoUnit;
    }
    data.pitchA = bytes[5];
    data.pitchB = bytes[6];
    data.buzzerCount = bytes[7];
    return data;
}

std::array<std::uint8_t, kSettingsFileSize> EncodePanelSettings(const PanelSettings& data) {
    std::array<std::uint8_t, kSettingsFileSize> bytes{};
    for (std::size_t i = 0; i < kMaxTiers; ++i) {
        bytes[i] = data.tierColors[i];
    }
    bytes[5] = data.pitchA;
    bytes[6] = data.pitchB;
    bytes[7] = data.buzzerCount;
    return bytes;
}

PanelSettings ReadSettingsFile(const std::string& path) {
    RemoveStaleTemporaries(path);
    // Non-blocking, so that a FIFO in the file's place cannot hang the start.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (!file.Valid() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return kDefaultPanelSettings;
    }
    std::array<std::uint8_t, kSettingsFileSize> bytes{};
    std::size_t got = 0;
    // One read may bring fewer bytes than asked for, so it goes on until 16 are in or the file
    // ends. A file of 10 bytes ends with got at 10, which the parser answers with the defaults;
    // bytes past 16 are not looked at.
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return kDefaultPanelSettings;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return ParsePanelSettings(std::span(bytes.data(), got));
}

bool WriteSettingsFile(const std::string& path, const PanelSettings& data) {
    return ReplaceFile(path, EncodePanelSettings(data));
}

}  // namespace qv
