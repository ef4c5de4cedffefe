/*
 * Turns an exclusive flock on a per-name file into one of three states; the early returns before
 * the lock attempt leave the initial Unavailable in place.
 */
#include "app/instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "link/runtime_dir.h"

namespace qv {

InstanceGuard::InstanceGuard(const std::string& name, const std::string& runtimeDir) {
    const link::RuntimeDir dir =
        link::ResolveRuntimeDir(runtimeDir.c_str(), "/tmp", ::getuid(), true);
    link::ReportRefusedRuntimeDir(dir, "qvusb-demo");
    if (dir.error != link::RuntimeDirError::None) {
        return;
    }
    const std::string path = dir.path + "/" + name + ".lock";
    UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.Valid()) {
        return;
    }
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Acquired;
        // The lock lasts only while its descriptor is open, so the descriptor moves into the
        // member.
        lock_ = std::move(lock);
        return;
    }
    // EWOULDBLOCK means that another open of the file holds the lock.
    state_ = errno == EWOULDBLOCK ? State::AlreadyRunning : State::Unavailable;
}

// Closing the last descriptor of the lock file drops the lock.
void InstanceGuard::Release() {
    lock_.Reset();
}

}  // namespace qv
