/*
 * Reads a short private file into a user name and a password, or gives back one message that
 * begins with the option and the path. The text is cut by two calls of a small line reader that
 * share one offset, and what is left over is then checked.
 */
#include "serve/mqtt/credentials_file.h"

#include <string_view>

#include "common/private_file.h"

namespace qv::serve::mqtt {

namespace {

constexpr std::size_t kMaxFileSize = 4096;

}  // namespace

std::variant<Credentials, std::string> ReadCredentialsFile(const std::string& path) {
    const auto fail = [&path](std::string_view why) {
        return "--mqtt-credentials " + path + ": " + std::string(why);
    };
    PrivateText file = ReadPrivateFile(path, kMaxFileSize, true);
    if (!file.error.empty()) {
        return fail(file.error);
    }
    const std::string& text = file.text;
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
    // The order matters, as each call moves the offset past its line. "ann\r\npw" gives "ann" and
    // offset 5, then "pw" and the end. With no second line the password is empty, which is
    // accepted.
    credentials.user = line(at);
    credentials.password = line(at);
    if (credentials.user.empty()) {
        return fail("the first line, the user name, is empty");
    }
    // Blank lines after the password are let through; other text there is refused.
    if (at < text.size() && text.find_first_not_of("\r\n", at) != std::string::npos) {
        return fail("more than two lines: the user name, then the password");
    }
    // The client library takes both as C strings, so a NUL would silently cut them short.
    if (credentials.user.find('\0') != std::string::npos ||
        credentials.password.find('\0') != std::string::npos) {
        return fail("holds a NUL byte");
    }
    return credentials;
}

}  // namespace qv::serve::mqtt
