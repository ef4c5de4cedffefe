#include "app/instance_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qv {

namespace {

// A folder only this user can enter: /tmp/qvusb-<uid>, refused when it is a
// link or belongs to someone else.
std::string PrivateFallbackDir() {
    const std::string dir = "/tmp/qvusb-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0) {
        return {};
    }
    return dir;
}

}  // namespace

InstanceGuard::InstanceGuard(const std::string& name, const std::string& runtimeDir) {
    const std::string dir =
        !runtimeDir.empty() && runtimeDir.front() == '/' ? runtimeDir : PrivateFallbackDir();
    if (dir.empty()) {
        return;
    }
    const std::string path = dir + "/" + name + ".lock";
    UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid()) {
        return;
    }
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Acquired;
        lock_ = std::move(lock);
        return;
    }
    state_ = errno == EWOULDBLOCK ? State::AlreadyRunning : State::Unavailable;
}

// Closing the last descriptor of the lock file drops the lock.
void InstanceGuard::Release() {
    lock_.reset();
}

}  // namespace qv
