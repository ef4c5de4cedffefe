/*
 * Finds the per-user settings folder and converts the settings between InitData and a fixed-size
 * byte record on disk. Reading falls back to the defaults when the file can't be opened or read or
 * holds no usable record, so callers see no error. Writing fills a temporary file beside the
 * target and renames it over, so a reader finds either the old record or the new one.
 */
#include "app/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qv {

namespace {

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now and reports whether the close succeeded.
    bool Close() {
        const int fd = fd_;
        // Cleared before the close, so that the destructor doesn't close the same number again,
        // even when this close fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void EnsureDirectory(const std::string& path) {
    if (!IsDirectory(path)) {
        ::mkdir(path.c_str(), 0700);  // the open that follows reports any failure
    }
}

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// A settings file whose owner took away every write permission is read-only,
// even for a user (such as root) whom the permissions do not stop.
bool IsReadOnlyFile(const std::string& path, mode_t& mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;  // a new file
    }
    // Set only for an existing file, whose permissions the rewrite then keeps; for a new one the
    // caller's value stands.
    mode = st.st_mode & 07777;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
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

// Gives the folder with a trailing slash, ready for a file name, or an empty string when neither
// variable holds an absolute path.
std::string SettingsFolder(const UserDirs& dirs) {
    std::string base;
    if (IsAbsolute(dirs.xdgConfigHome)) {
        base = dirs.xdgConfigHome;
    } else if (IsAbsolute(dirs.home)) {
        base = dirs.home + "/.config";
    } else {
        return {};
    }
    // "/home/u/cfg//" becomes "/home/u/cfg", while a lone "/" is kept.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    EnsureDirectory(base);  // a configuration home may not exist yet
    std::string folder = base + "/KORVANE";
    // mkdir makes one level at a time, so each parent has to come before its child.
    EnsureDirectory(folder);
    folder += "/QVUSB_DEMO";
    EnsureDirectory(folder);
    return folder + "/";
}

InitData ParseInitData(std::span<const std::uint8_t> bytes) {
    // A short record or a bad first color discards everything, whereas a bad color further on only
    // sets its own tier to kNoUnit.
    if (bytes.size() < kSettingsFileSize || bytes[0] > kMaxColor) {
        return kDefaultInitData;
    }
    InitData data{};
    data.tierColors[0] = bytes[0];
    for (std::size_t i = 1; i < kMaxTiers; ++i) {
        data.tierColors[i] = bytes[i] <= kMaxColor ? bytes[i] : kNoUnit;
    }
    data.pitchA = bytes[5];
    data.pitchB = bytes[6];
    data.buzzerCount = bytes[7];
    return data;
}

std::array<std::uint8_t, kSettingsFileSize> EncodeInitData(const InitData& data) {
    std::array<std::uint8_t, kSettingsFileSize> bytes{};
    for (std::size_t i = 0; i < kMaxTiers; ++i) {
        bytes[i] = data.tierColors[i];
    }
    bytes[5] = data.pitchA;
    bytes[6] = data.pitchB;
    bytes[7] = data.buzzerCount;
    return bytes;
}

InitData ReadInitDataFile(const std::string& path) {
    // Non-blocking, so that a FIFO in the file's place cannot hang the start.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (!file.Valid() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return kDefaultInitData;
    }
    std::array<std::uint8_t, kSettingsFileSize> bytes{};
    std::size_t got = 0;
    // One read may return less than asked, so this goes on until the record is full or the file
    // ends. A short file reaches ParseInitData with its true length and yields the defaults.
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return kDefaultInitData;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return ParseInitData(std::span(bytes.data(), got));
}

bool WriteInitDataFile(const std::string& path, const InitData& data) {
    // umask can only be read by setting it, hence the second call to put it back. With a umask of
    // 022 a new file gets 0644.
    const mode_t umaskValue = ::umask(0);
    ::umask(umaskValue);
    mode_t mode = 0666 & ~umaskValue;
    if (IsReadOnlyFile(path, mode)) {
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.Valid()) {
        return false;
    }
    const auto bytes = EncodeInitData(data);
    // The order matters: mkostemp creates the file as 0600, so its mode is set first, and the data
    // is synced before the rename, so that a crash can't leave the real name on unwritten data.
    // The first failure skips the remaining steps and the target keeps its old content.
    const bool written = WriteAll(file.Get(), bytes) && ::fchmod(file.Get(), mode) == 0 &&
                         ::fsync(file.Get()) == 0 && file.Close() &&
                         ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) {
        ::unlink(temporary.c_str());
    }
    return written;
}

}  // namespace qv
