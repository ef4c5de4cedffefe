// The user's runtime folder, for sockets and locks: $XDG_RUNTIME_DIR when that
// is an absolute path, else a folder in /tmp that only this user can use.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qv {

enum class RuntimeDirError {
    None,
    Missing,  // the private folder does not exist (and was not to be made)
    Unsafe,   // it is a link, someone else's, or open to others
    CannotCreate,
};

struct RuntimeDir {
    RuntimeDirError error = RuntimeDirError::None;
    std::string path;
};

// `xdgRuntimeDir` when absolute; otherwise `<tmpRoot>/qvusb-<uid>`, made when
// `create` is set and checked in any case.
RuntimeDir ResolveRuntimeDir(const char* xdgRuntimeDir, std::string_view tmpRoot, uid_t uid,
                             bool create);

// A real folder (not a link) owned by `uid` that nobody else may use.
bool IsPrivateDir(const std::string& dir, uid_t uid);

}  // namespace qv
