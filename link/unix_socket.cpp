/*
 * Opens client connections to Unix socket paths, asks the kernel who is on the other end, and
 * clears a dead socket file before a bind. ClaimSocketPath uses ConnectUnix as its probe and
 * relies on the exact errno kept in Connection.
 */
#include "link/unix_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv::link {

Connection ConnectUnix(const std::string& path) {
    Connection out;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An empty path gets the same error, and outcome keeps its default of Failed.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        out.error = ENAMETOOLONG;
        return out;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.Valid()) {
        out.error = errno;
        return out;
    }
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        out.error = errno;
        // ENOENT means no file and ECONNREFUSED a file without a listener; both are NoListener,
        // and error still tells them apart.
        out.outcome = (errno == ENOENT || errno == ECONNREFUSED) ? ConnectOutcome::NoListener
                                                                 : ConnectOutcome::Failed;
        return out;
    }
    out.outcome = ConnectOutcome::Connected;
    out.fd = std::move(fd);
    return out;
}

namespace {

std::optional<ucred> PeerCredentials(int fd) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof(credentials)) {
        return std::nullopt;
    }
    return credentials;
}

}  // namespace

std::optional<uid_t> PeerUid(int fd) {
    const std::optional<ucred> credentials = PeerCredentials(fd);
    return credentials ? std::optional<uid_t>(credentials->uid) : std::nullopt;
}

std::optional<pid_t> PeerPid(int fd) {
    const std::optional<ucred> credentials = PeerCredentials(fd);
    // 0: the peer is in a pid namespace this process cannot see into.
    if (!credentials || credentials->pid <= 0) {
        return std::nullopt;
    }
    return credentials->pid;
}

bool PeerIsUser(int fd, uid_t uid) {
    const std::optional<uid_t> peer = PeerUid(fd);
    // A peer whose credentials cannot be read counts as a different user.
    return peer && *peer == uid;
}

ClaimOutcome ClaimSocketPath(const std::string& path) {
    struct stat info {};
    // lstat looks at a link itself, so a link at the path ends as NotASocket and is left alone.
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? ClaimOutcome::Free : ClaimOutcome::Failed;
    }
    if (!S_ISSOCK(info.st_mode)) {
        return ClaimOutcome::NotASocket;
    }
    const Connection probe = ConnectUnix(path);
    if (probe.outcome == ConnectOutcome::Connected) {
        return ClaimOutcome::Live;
    }
    // Only a refused connection shows that nobody listens. A full queue gives EAGAIN, which ends
    // as Failed and keeps the file, since a tower may still own it.
    if (probe.outcome == ConnectOutcome::NoListener && probe.error == ECONNREFUSED) {
        return ::unlink(path.c_str()) == 0 ? ClaimOutcome::StaleRemoved : ClaimOutcome::Failed;
    }
    return ClaimOutcome::Failed;
}

}  // namespace qv::link
