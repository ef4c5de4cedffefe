/*
 * Keeps the bearer token in a private file and compares tokens. LoadOrCreateToken makes the
 * folders, checks that the token's folder is private, and then either reads the file or has Write
 * put a fresh NewToken there. Nothing is written before the folder check has passed. Failures come
 * back as a TokenError, except that a lack of randomness ends the process.
 */
#include "serve/token_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/private_file.h"
#include "common/unique_fd.h"

namespace qv::serve {

namespace {

constexpr std::size_t kTokenBytes = 32;
// Two hex digits for each byte: 32 bytes give 64 digits.
constexpr std::size_t kTokenDigits = 2 * kTokenBytes;

std::string Folder(const std::string& path) {
    // "/a/b/token" gives "/a/b", and "/a" gives an empty string, which LoadOrCreateToken tests for
    // before it makes the base folder.
    return path.substr(0, path.rfind('/'));
}

// Reads errno, so call it before anything else that may change errno.
std::string Errno(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool IsToken(std::string_view text) {
    // Accepts exactly what NewToken produces; upper-case digits are refused.
    if (text.size() != kTokenDigits) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Refuses what another user could read, change or swap.
std::optional<TokenError> CheckPrivate(const struct stat& info, const std::string& path,
                                       mode_t type) {
    if (std::string why = NotPrivateReason(info, type); !why.empty()) {
        return TokenError{path + ": " + why};
    }
    return std::nullopt;
}

std::variant<std::string, TokenError> Write(const std::string& path) {
    const std::string token = NewToken();
    // The new token is written beside the old one and renamed over it. Within one folder the
    // rename is atomic, so a reader finds either the old token or the complete new one.
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    // O_EXCL makes the open fail unless it creates the file itself, so mode 0600 holds from the
    // start; an existing file would keep its own mode and owner.
    UniqueFd fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) {
        return TokenError{Errno("cannot create", temporary)};
    }
    const std::string line = token + "\n";
    // The order matters: the data is flushed to disk before the rename, so a crash should not
    // leave the final name on an empty file. A short write counts as a failure.
    if (::write(fd.Get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
        ::fsync(fd.Get()) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // Built before the unlink, which could overwrite errno.
        const TokenError error{Errno("cannot write", path)};
        ::unlink(temporary.c_str());
        return error;
    }
    return token;
}

}  // namespace

std::string TokenPath(const char* xdgConfigHome, const char* home) {
    std::string base;
    // A relative or empty value is ignored and HOME is tried instead.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        base = xdgConfigHome;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    return base + "/qvusb-serve/token";
}

std::string NewToken() {
    std::array<unsigned char, kTokenBytes> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        // getrandom may be interrupted or return fewer bytes than asked for, so the loop continues
        // from what it already has.
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // No randomness at all: nothing safe to hand out.
            std::abort();
        }
        got += static_cast<std::size_t>(n);
    }
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        // High half first: byte 0x3f becomes "3f".
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    // The lengths need a test of their own because the shorter text is padded with zeros below:
    // "a" and "a" followed by a zero byte would otherwise be equal. The loop has no early exit, so
    // the position of a difference does not show.
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

std::variant<std::string, TokenError> LoadOrCreateToken(const std::string& path, bool replace) {
    const std::string folder = Folder(path);
    // The configuration home itself may be missing on a fresh account; it is
    // made private, as the base directory rules ask.
    const std::string base = Folder(folder);
    // mkdir makes one level only, so the base comes before the folder inside it, and whatever lies
    // above the base must exist. For "/h/.config/qvusb-serve/token" the base is "/h/.config".
    if (!base.empty() && ::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
        return TokenError{Errno("cannot create the folder", base)};
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return TokenError{Errno("cannot create the folder", folder)};
    }
    struct stat info {};
    // EEXIST above says nothing about what is there. lstat describes a link itself rather than its
    // target, so a link does not pass as a folder.
    if (::lstat(folder.c_str(), &info) != 0) {
        return TokenError{Errno("cannot look at", folder)};
    }
    if (auto error = CheckPrivate(info, folder, S_IFDIR)) {
        return *error;
    }
    if (::lstat(path.c_str(), &info) != 0) {
        // Only a file that is really absent leads to a new token; other failures, such as a denied
        // permission, are reported.
        if (errno == ENOENT) {
            return Write(path);
        }
        return TokenError{Errno("cannot look at", path)};
    }
    // The old file must be private, but its content is not read, so --new-token also replaces a
    // file that holds no token.
    if (replace) {
        if (auto error = CheckPrivate(info, path, S_IFREG)) {
            return *error;
        }
        return Write(path);
    }
    // 64 digits and a newline: the exact size of what Write stores.
    const PrivateText file = ReadPrivateFile(path, kTokenDigits + 1, false);
    if (!file.error.empty()) {
        return TokenError{path + ": " + file.error};
    }
    std::string_view text = file.text;
    // One newline is optional; a second one makes IsToken refuse the text.
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    if (!IsToken(text)) {
        return TokenError{path + " does not hold a token; make a new one with --new-token"};
    }
    return std::string(text);
}

}  // namespace qv::serve
