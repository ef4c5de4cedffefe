// The five calls of the device library, as the panel makes them. The bound
// library implements this in the program; a recording fake in the tests.
#pragma once

#include <cstdint>

namespace qv {

class TowerDevice {
  public:
    virtual ~TowerDevice() = default;
    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual int Reset() = 0;
    virtual int SetLight(std::uint8_t unit, std::uint8_t light) = 0;
    virtual int SetBuzEx(std::uint8_t code, std::uint8_t count, std::uint8_t pitchA,
                         std::uint8_t pitchB) = 0;
};

// A command that fails is tried once more after reopening the device; the
// reopen's result becomes the connection status. Returns the result of the
// last call made, so a caller that must know may look; the panel does not.
// Only the light and buzzer commands and the layout's reset do this.
template <typename Call>
int CallWithReconnect(TowerDevice& device, int& deviceStatus, Call&& call) {
    const int first = call(device);
    if (first >= 0) {
        return first;
    }
    deviceStatus = device.Open();
    return call(device);
}

}  // namespace qv
