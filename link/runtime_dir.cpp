/*
 * Chooses the user's runtime folder and builds the socket path in it. An absolute, private
 * XDG_RUNTIME_DIR wins; otherwise a folder named after the user id under /tmp is used. Failures
 * travel inside RuntimeDir with an empty path, and SocketPathIn hands an earlier one on unchanged,
 * so a caller can chain the calls and check once.
 */
#include "link/runtime_dir.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qv::link {

namespace {

// `<tmpRoot>/qvusb-<uid>`, made when `create` is set and checked in any case.
RuntimeDir ResolvePrivateDir(std::string_view tmpRoot, uid_t uid, bool create) {
    std::string dir(tmpRoot);
    dir += "/qvusb-";
    dir += std::to_string(uid);
    // EEXIST is fine because an earlier run may have made the folder, but it does not tell who
    // did, so the checks below still run.
    if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return {RuntimeDirError::CannotCreate, {}, {}, std::move(dir)};
    }
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) {
        return {errno == ENOENT ? RuntimeDirError::Missing : RuntimeDirError::Unsafe,
                {},
                {},
                std::move(dir)};
    }
    if (!IsPrivateDir(dir, uid)) {
        return {RuntimeDirError::Unsafe, {}, {}, std::move(dir)};
    }
    return {RuntimeDirError::None, std::move(dir), {}, {}};
}

}  // namespace

bool IsPrivateDir(const std::string& dir, uid_t uid) {
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) {
        return false;
    }
    // The mask 077 covers the group and other bits: mode 0700 passes, while 0750 leaves 050 and
    // fails.
    return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
}

RuntimeDir ResolveRuntimeDir(const char* xdgRuntimeDir, std::string_view tmpRoot, uid_t uid,
                             bool create) {
    std::string refused;
    // An unset, empty or relative value is skipped without being recorded in refused, so it is not
    // reported.
    if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/') {
        if (IsPrivateDir(xdgRuntimeDir, uid)) {
            return {RuntimeDirError::None, xdgRuntimeDir, {}, {}};
        }
        refused = xdgRuntimeDir;
    }
    RuntimeDir fallback = ResolvePrivateDir(tmpRoot, uid, create);
    fallback.refused = std::move(refused);
    return fallback;
}

RuntimeDir DefaultRuntimeDir(bool create) {
    return ResolveRuntimeDir(std::getenv("XDG_RUNTIME_DIR"), "/tmp", ::getuid(), create);
}

void ReportRefusedRuntimeDir(const RuntimeDir& dir, std::string_view program) {
    // Returning before call_once keeps the single message available for a later call that does
    // have a refusal.
    if (dir.refused.empty()) {
        return;
    }
    static std::once_flag once;
    std::call_once(once, [&] {
        std::fprintf(stderr,
                     "%.*s: XDG_RUNTIME_DIR %s is not a private folder of this user; "
                     "using %s instead\n",
                     static_cast<int>(program.size()), program.data(), dir.refused.c_str(),
                     dir.path.empty() ? "no runtime folder" : dir.path.c_str());
    });
}

RuntimeDir SocketPathIn(RuntimeDir dir) {
    if (dir.error != RuntimeDirError::None) {
        return dir;
    }
    dir.path += '/';
    dir.path += kSocketName;
    // The path needs room for its terminating null, so a length equal to the array size is already
    // too long.
    if (dir.path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        return {RuntimeDirError::TooLong, {}, std::move(dir.refused), std::move(dir.path)};
    }
    return dir;
}

}  // namespace qv::link
