/*
 * Judges privacy from a stat result and reads small owner-only files through one descriptor.
 * ReadPrivateFile opens first, passes the fstat result to NotPrivateReason, and reads only when no
 * reason comes back. Failures return as text in the error field, with the content left empty.
 */
#include "common/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/unique_fd.h"

namespace qv {

std::string NotPrivateReason(const struct stat& info, mode_t type) {
    if ((info.st_mode & S_IFMT) != type) {
        return type == S_IFDIR ? "not a folder" : "not a regular file";
    }
    if (info.st_uid != ::geteuid()) {
        return "owned by another user";
    }
    // Any single group or other bit is enough: 0640 leaves 040 after the mask and is reported as
    // mode 640.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        std::array<char, 8> mode{};
        std::snprintf(mode.data(), mode.size(), "%03o", info.st_mode & 0777u);
        return std::string("others may read or change it (mode ") + mode.data() +
               "); allow only its owner: chmod " + (type == S_IFDIR ? "700" : "600");
    }
    return {};
}

PrivateText ReadPrivateFile(const std::string& path, std::size_t maxBytes, bool followLinks) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, so the type
    // check below gets to refuse it.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    const UniqueFd fd(::open(path.c_str(), flags));
    if (!fd.Valid()) {
        return {{}, std::strerror(errno)};
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        return {{}, std::strerror(errno)};
    }
    if (std::string why = NotPrivateReason(info, S_IFREG); !why.empty()) {
        return {{}, std::move(why)};
    }
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    // Refuses a file already too large before the buffer is allocated.
    if (static_cast<std::size_t>(info.st_size) > maxBytes) {
        return {{}, tooLarge};
    }
    // The size may have grown since: read one byte past the limit to see.
    std::string text(maxBytes + 1, '\0');
    std::size_t got = 0;
    // A read may return fewer bytes than asked, so this continues until end of file or a full
    // buffer.
    while (got < text.size()) {
        const ssize_t n = ::read(fd.Get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {{}, std::strerror(errno)};
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) {
        return {{}, tooLarge};
    }
    text.resize(got);
    return {std::move(text), {}};
}

}  // namespace qv
