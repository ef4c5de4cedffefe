// The user's runtime folder, for sockets and locks: $XDG_RUNTIME_DIR when that
// is a folder of this user's that nobody else may use, else a folder in /tmp
// that only this user can use; and
// the virtual tower's socket in it, where the device library and the tower
// both look, so they always agree.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qv::link {

enum class RuntimeDirError {
    None,
    Missing,  // the private folder does not exist (and was not to be made)
    Unsafe,   // it is a link, someone else's, or open to others
    CannotCreate,
    TooLong,  // the socket's path does not fit a Unix socket address
};

struct RuntimeDir {
    RuntimeDirError error = RuntimeDirError::None;
    std::string path;
    // $XDG_RUNTIME_DIR when it was set but not safe to use, so the caller can
    // say why the fallback is used.
    std::string refused;
    // On an error, what was refused: the folder, or the socket's path when
    // that is too long, so a message can name it.
    std::string failedPath;
};

// `xdgRuntimeDir` when it is a private folder of `uid`'s (a shared one would
// let another user hold our lock or answer on our socket); otherwise
// `<tmpRoot>/qvusb-<uid>`, made when `create` is set and checked in any case.
RuntimeDir ResolveRuntimeDir(const char* xdgRuntimeDir, std::string_view tmpRoot, uid_t uid,
                             bool create);

// The same for this process: its environment, /tmp and its user.
RuntimeDir DefaultRuntimeDir(bool create);

// Tells on stderr, once per process, that $XDG_RUNTIME_DIR was refused and
// which folder is used instead.
void ReportRefusedRuntimeDir(const RuntimeDir& dir, std::string_view program);

// A real folder (not a link) owned by `uid` that nobody else may use.
bool IsPrivateDir(const std::string& dir, uid_t uid);

inline constexpr std::string_view kSocketName = "qvusb-virtual-tower.sock";

// The tower's socket in the runtime folder; `path` is the socket's path.
RuntimeDir SocketPathIn(RuntimeDir dir);

}  // namespace qv::link
