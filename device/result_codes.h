// The bundled library's results. The first three are the device's own and
// what callers test for; the others only say more precisely why a call
// failed, and the bundled library says more still on stderr.
#pragma once

#include <string_view>

namespace qv {

enum class LibraryResult : int {
    Ok = 0,
    Undetected = -1,  // no tower is running
    Busy = -2,        // the tower serves another client
    Failed = -3,      // unsafe path, wrong peer, broken handshake
    NotOpen = -4,
    Timeout = -5,       // the tower did not answer in time; the connection is dropped
    Rejected = -6,      // the tower refused a code as out of range
    Disconnected = -7,  // the tower went away
};

constexpr int ToInt(LibraryResult result) {
    return static_cast<int>(result);
}

// What a failed result means, in a few words; empty for one the bundled
// library does not give.
constexpr std::string_view ResultMeaning(int result) {
    switch (static_cast<LibraryResult>(result)) {
        case LibraryResult::Failed:
            return "the connection to the tower failed";
        case LibraryResult::NotOpen:
            return "the device is not open";
        case LibraryResult::Timeout:
            return "the tower did not answer in time";
        case LibraryResult::Rejected:
            return "the tower refused the code";
        case LibraryResult::Disconnected:
            return "the tower went away";
        default:
            return {};
    }
}

}  // namespace qv
