#include "serve/mqtt/credentials_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/unique_fd.h"

namespace qv::serve::mqtt {

namespace {

constexpr std::size_t kMaxFileSize = 4096;

}  // namespace

std::variant<Credentials, std::string> ReadCredentialsFile(const std::string& path) {
    const auto fail = [&path](std::string_view why) {
        return "--mqtt-credentials " + path + ": " + std::string(why);
    };
    // The checks go on the open file, so the file cannot be swapped in between.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        return fail(std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return fail(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return fail("not a regular file");
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return fail("others may read or change it; allow only its owner (chmod 600)");
    }
    if (info.st_uid != ::geteuid()) {
        return fail("owned by another user");
    }
    if (static_cast<std::size_t>(info.st_size) > kMaxFileSize) {
        return fail("larger than " + std::to_string(kMaxFileSize) + " bytes");
    }
    std::string text;
    std::array<char, 1024> buffer{};
    while (text.size() <= kMaxFileSize) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return fail(std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    if (text.size() > kMaxFileSize) {
        return fail("larger than " + std::to_string(kMaxFileSize) + " bytes");
    }
    // Line one the user, line two the password; a final newline and a CR
    // before each newline are not part of them.
    const auto line = [&text](std::size_t& from) {
        const auto end = text.find('\n', from);
        std::string value = text.substr(from, end == std::string::npos ? end : end - from);
        from = end == std::string::npos ? text.size() : end + 1;
        if (!value.empty() && value.back() == '\r') {
            value.pop_back();
        }
        return value;
    };
    std::size_t at = 0;
    Credentials credentials;
    credentials.user = line(at);
    credentials.password = line(at);
    if (credentials.user.empty()) {
        return fail("the first line, the user name, is empty");
    }
    if (at < text.size() && text.find_first_not_of("\r\n", at) != std::string::npos) {
        return fail("more than two lines: the user name, then the password");
    }
    if (credentials.user.find('\0') != std::string::npos ||
        credentials.password.find('\0') != std::string::npos) {
        return fail("holds a NUL byte");
    }
    return credentials;
}

}  // namespace qv::serve::mqtt
