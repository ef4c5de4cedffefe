// Every program that writes files calls this first: a write past the file
// size limit then fails with EFBIG, which the writer reports, instead of
// SIGXFSZ killing the process halfway through a save.
#pragma once

#include <csignal>

namespace qv {

inline void IgnoreFileSizeLimitSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace qv
