// The broker's user name and password, from a file only its owner may read:
// the user name on the first line, the password on the second. Neither ever
// reaches the command line or a log.
#pragma once

#include <string>
#include <variant>

namespace qv::serve::mqtt {

struct Credentials {
    std::string user;
    std::string password;
};

// The credentials, or a message that names the file and what is wrong with it
// (never its contents).
std::variant<Credentials, std::string> ReadCredentialsFile(const std::string& path);

}  // namespace qv::serve::mqtt
