#include "tower/runtime_path.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qv::tower {

namespace {

SocketPath finish(std::string dir) {
    SocketPath out;
    out.path = std::move(dir);
    out.path += '/';
    out.path += kSocketName;
    if (out.path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        out.error = PathError::TooLong;
    }
    return out;
}

SocketPath failure(PathError error) {
    SocketPath out;
    out.error = error;
    return out;
}

}  // namespace

bool isPrivateDir(const std::string& dir, uid_t uid) {
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
}

SocketPath resolveSocketPath(const char* xdgRuntimeDir, std::string_view tmpRoot, uid_t uid,
                             DirMode mode) {
    if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/') {
        return finish(xdgRuntimeDir);
    }
    std::string dir(tmpRoot);
    dir += "/qvusb-";
    dir += std::to_string(uid);
    if (mode == DirMode::Create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return failure(PathError::CannotCreate);
    }
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) {
        return failure(errno == ENOENT ? PathError::Missing : PathError::Unsafe);
    }
    if (!isPrivateDir(dir, uid)) {
        return failure(PathError::Unsafe);
    }
    return finish(std::move(dir));
}

SocketPath defaultSocketPath(DirMode mode) {
    return resolveSocketPath(std::getenv("XDG_RUNTIME_DIR"), "/tmp", ::getuid(), mode);
}

}  // namespace qv::tower
