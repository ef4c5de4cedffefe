#include "link/runtime_dir.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qv::link {

bool IsPrivateDir(const std::string& dir, uid_t uid) {
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
}

RuntimeDir ResolveRuntimeDir(const char* xdgRuntimeDir, std::string_view tmpRoot, uid_t uid,
                             bool create) {
    if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/') {
        return {RuntimeDirError::None, xdgRuntimeDir};
    }
    std::string dir(tmpRoot);
    dir += "/qvusb-";
    dir += std::to_string(uid);
    if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return {RuntimeDirError::CannotCreate, {}};
    }
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) {
        return {errno == ENOENT ? RuntimeDirError::Missing : RuntimeDirError::Unsafe, {}};
    }
    if (!IsPrivateDir(dir, uid)) {
        return {RuntimeDirError::Unsafe, {}};
    }
    return {RuntimeDirError::None, std::move(dir)};
}

RuntimeDir DefaultRuntimeDir(bool create) {
    return ResolveRuntimeDir(std::getenv("XDG_RUNTIME_DIR"), "/tmp", ::getuid(), create);
}

RuntimeDir SocketPathIn(RuntimeDir dir) {
    if (dir.error != RuntimeDirError::None) {
        return dir;
    }
    dir.path += '/';
    dir.path += kSocketName;
    if (dir.path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        return {RuntimeDirError::TooLong, {}};
    }
    return dir;
}

}  // namespace qv::link
