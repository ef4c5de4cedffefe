// Where the virtual tower's socket lives. The device library and the tower
// both ask here, so they always agree. No Qt: the library links this too.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qv::tower {

inline constexpr std::string_view kSocketName = "qvusb-virtual-tower.sock";

enum class PathError {
    None,
    Missing,  // the private directory does not exist, so no tower can be there
    Unsafe,   // the directory is a symlink, someone else's, or open to others
    TooLong,  // does not fit a Unix socket address
    CannotCreate,
};

enum class DirMode { Lookup, Create };

struct SocketPath {
    PathError error = PathError::None;
    std::string path;
};

// `$XDG_RUNTIME_DIR/<name>` when that is an absolute path; otherwise
// `<tmpRoot>/qvusb-<uid>/<name>`, a directory private to the user, made when
// `mode` is Create and checked in any case.
SocketPath resolveSocketPath(const char* xdgRuntimeDir, std::string_view tmpRoot, uid_t uid,
                             DirMode mode);

// The same for this process: its environment, /tmp and its user.
SocketPath defaultSocketPath(DirMode mode);

}  // namespace qv::tower
