// The bearer token: 256 random bits, kept in a file only its owner may read.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace qv::serve {

struct TokenError {
    std::string message;  // names the file and what is wrong with it; never the token
};

// "$XDG_CONFIG_HOME/qvusb-serve/token", or under "$HOME/.config"; empty when
// neither is an absolute path.
std::string TokenPath(const char* xdgConfigHome, const char* home);

// Reads the token at `path`, or makes one when the file is missing (or when
// `replace` is set), creating the folder with mode 0700. A file or folder that
// another user owns, that others may read or write, or that is a link is
// refused, as is a file that does not hold a token.
std::variant<std::string, TokenError> LoadOrCreateToken(const std::string& path, bool replace);

// 64 hex digits from getrandom().
std::string NewToken();

// Compares in time that depends only on the lengths, so that a guess learns
// nothing from how long the answer took.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace qv::serve
