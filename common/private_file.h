// Files that hold a secret (a token, a password) and the folders they live in:
// readable and writable by their owner alone, and that owner us.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace qv {

// Why `info` is not a private `type` (S_IFREG, S_IFDIR) of ours: another
// kind, another owner, or open to others, with the chmod that mends it.
// Empty when it is private.
std::string NotPrivateReason(const struct stat& info, mode_t type);

struct PrivateText {
    std::string text;
    std::string error;  // empty when `text` was read
};

// Reads a private regular file of at most `maxBytes`. The checks are made on
// the open file, so it cannot be swapped in between; a symbolic link is
// refused when `followLinks` is false.
PrivateText ReadPrivateFile(const std::string& path, std::size_t maxBytes, bool followLinks);

}  // namespace qv
