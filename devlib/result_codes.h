// The library's results. The first three are what callers test for; the
// others only say more precisely why a call failed.
#pragma once

namespace qv::devlib {

enum class Result : int {
    Ok = 0,
    Undetected = -1,  // no tower is running
    Busy = -2,        // the tower serves another client
    Failed = -3,      // unsafe path, wrong peer, broken handshake
    NotOpen = -4,
    Timeout = -5,       // the tower did not answer in time; the connection is dropped
    Rejected = -6,      // the tower refused a code as out of range
    Disconnected = -7,  // the tower went away
};

constexpr int ToInt(Result result) {
    return static_cast<int>(result);
}

}  // namespace qv::devlib
