// Becoming another, ordinary user in a forked child, so that peer checks meet
// a real stranger: as root by switching to "nobody"; as an ordinary user
// through a user namespace whose second id is one of this user's subordinate
// ids (/etc/subuid and /etc/subgid, mapped by newuidmap and newgidmap), which
// the kernel, and so every peer check outside, sees as a user of its own.
#pragma once

#include <string>

namespace qv::tests {

// For a freshly forked child, before it starts any thread. Empty when the
// child now runs as another user; otherwise why it cannot.
std::string BecomeOtherUser();

// What a test that needs this says when it cannot run.
inline constexpr const char* kNoOtherUser =
    "needs root, or subordinate ids for this user in /etc/subuid and /etc/subgid "
    "with newuidmap and newgidmap (Debian's uidmap), to act as a second user";

}  // namespace qv::tests
