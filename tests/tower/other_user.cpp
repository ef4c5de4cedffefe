/*
 * Turns the calling process into a different user and reports failure as text, with an empty
 * string for success. Root drops straight to a fixed uid; anyone else looks up a subordinate uid
 * and gid, enters a user namespace and takes id 1 there. A forked helper writes the id maps, and a
 * one-byte pipe orders the two: the helper waits until the namespace exists, and the caller waits
 * for the helper's exit before it changes ids. Steps already taken are not undone on failure.
 */
#include "other_user.h"

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <vector>

#include "common/unique_fd.h"

namespace qv::tests {

namespace {

constexpr uid_t kNobody = 65534;

// The first subordinate id that `file` grants to this user (by name or id).
std::optional<unsigned long> FirstSubordinateId(const char* file) {
    const passwd* user = ::getpwuid(::getuid());
    const std::string name = user != nullptr ? user->pw_name : "";
    const std::string id = std::to_string(::getuid());
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        // Lines read owner:first:count, so "user:100000:65536" gives 100000. When no colon is
        // found, first + 1 wraps to 0 and the second search fails too, so the check below catches
        // both.
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string owner = line.substr(0, first);
        // A count of 0 grants no ids, so such a line is passed over.
        if ((owner == name || owner == id) && line.substr(second + 1) != "0") {
            try {
                return std::stoul(line.substr(first + 1, second - first - 1));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// Takes its arguments by value because execvp wants writable char pointers, which here point into
// these strings. True only for a normal exit with status 0; a program that cannot be started ends
// as 127.
bool Runs(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

}  // namespace

std::string BecomeOtherUser() {
    if (::geteuid() == 0) {
        // The uid goes last: once root is given up, the groups can no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            return "cannot switch to uid 65534";
        }
        return {};
    }
    const std::optional<unsigned long> subUid = FirstSubordinateId("/etc/subuid");
    const std::optional<unsigned long> subGid = FirstSubordinateId("/etc/subgid");
    if (!subUid || !subGid) {
        return "no subordinate ids for this user in /etc/subuid and /etc/subgid";
    }
    // The maps are written from outside the new namespace: by a helper forked
    // before, once this process has entered it. Inside, 0 is this user and 1
    // the subordinate one.
    const std::string self = std::to_string(::getpid());
    int go[2] = {-1, -1};
    if (::pipe(go) != 0) {
        return "no pipe";
    }
    UniqueFd goRead(go[0]);
    UniqueFd goWrite(go[1]);
    const pid_t mapper = ::fork();
    if (mapper == 0) {
        // The helper must drop its own copy of the write end, or its read would never see end of
        // stream when the caller closes without writing.
        goWrite.Reset();
        char byte = 0;
        // With uid 1000 and subordinate uid 100000 the arguments after the pid are 0 1000 1 1
        // 100000 1: two ranges of one id each, inside id first.
        const bool mapped = ::read(goRead.Get(), &byte, 1) == 1 &&
                            Runs({"newuidmap", self, "0", std::to_string(::getuid()), "1", "1",
                                  std::to_string(*subUid), "1"}) &&
                            Runs({"newgidmap", self, "0", std::to_string(::getgid()), "1", "1",
                                  std::to_string(*subGid), "1"});
        ::_exit(mapped ? 0 : 1);
    }
    goRead.Reset();
    const bool entered = ::unshare(CLONE_NEWUSER) == 0;
    const char byte = 'g';
    if (entered) {
        [[maybe_unused]] const auto told = ::write(goWrite.Get(), &byte, 1);
    }
    // Closing releases a helper that was sent no byte because unshare failed; it must come before
    // waitpid, or both would wait for each other.
    goWrite.Reset();
    int status = 0;
    const bool mapped = mapper > 0 && ::waitpid(mapper, &status, 0) == mapper &&
                        WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!entered) {
        return "cannot make a user namespace (unshare)";
    }
    if (!mapped) {
        return "newuidmap or newgidmap failed (is uidmap installed?)";
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(1) != 0 || ::setuid(1) != 0) {
        return "cannot become the subordinate user in the namespace";
    }
    return {};
}

}  // namespace qv::tests
