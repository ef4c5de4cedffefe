/*
 * Builds the tower's socket path from the directory that ResolveRuntimeDir picks, and turns that
 * function's errors into PathError. The outcome travels in the returned SocketPath, so callers
 * check its error before using the path.
 */
#include "tower/runtime_path.h"

#include "common/runtime_dir.h"

#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

namespace qv::tower {

namespace {

SocketPath finish(std::string dir) {
    SocketPath out;
    out.path = std::move(dir);
    out.path += '/';
    out.path += kSocketName;
    // The address keeps room for the ending null byte: with Linux's 108-byte sun_path, 107
    // characters fit and 108 do not. The path stays filled in beside the error.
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

SocketPath resolveSocketPath(const char* xdgRuntimeDir, std::string_view tmpRoot, uid_t uid,
                             DirMode mode) {
    // Only Create asks for the directory to be made.
    RuntimeDir dir = ResolveRuntimeDir(xdgRuntimeDir, tmpRoot, uid, mode == DirMode::Create);
    switch (dir.error) {
        case RuntimeDirError::None:
            return finish(std::move(dir.path));
        case RuntimeDirError::Missing:
            return failure(PathError::Missing);
        case RuntimeDirError::Unsafe:
            return failure(PathError::Unsafe);
        case RuntimeDirError::CannotCreate:
            break;
    }
    return failure(PathError::CannotCreate);
}

SocketPath defaultSocketPath(DirMode mode) {
    return resolveSocketPath(std::getenv("XDG_RUNTIME_DIR"), "/tmp", ::getuid(), mode);
}

}  // namespace qv::tower
