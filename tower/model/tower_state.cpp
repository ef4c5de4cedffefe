/*
 * Applies tower requests to the stored light codes and buzzer setting. Apply checks a request's
 * arguments before it stores anything, so a refused one leaves the state as it was. LogLine words
 * the same requests without checking them, so it relies on the caller to pass accepted ones.
 */
#include "tower/model/tower_state.h"

#include "tower/model/patterns.h"

namespace qv::tower {

using namespace qv::link;

Status TowerState::Apply(const Request& request) {
    const auto& a = request.args;
    switch (request.opcode) {
        case Opcode::Hello:
            return Status::Ok;
        case Opcode::Reset:
            Reset();
            return Status::Ok;
        case Opcode::SetLight: {
            // The unit byte is a device code, not an index. It must be one of the kUnitCount codes
            // from kFirstUnitCode on, which makes the subtraction below a valid index.
            if (a[0] < kFirstUnitCode || a[0] >= kFirstUnitCode + kUnitCount ||
                a[1] > kMaxLightCode) {
                return Status::BadArgs;
            }
            lights_[static_cast<std::size_t>(a[0] - kFirstUnitCode)] = a[1];
            return Status::Ok;
        }
        case Opcode::SetBuzzer: {
            // The program passes stored pitches on unchecked, so any byte is
            // taken; one outside the table sounds at the default pitch.
            if (a[0] > kMaxBuzzerCode) {
                return Status::BadArgs;
            }
            buzzer_ = BuzzerSetting{a[0], a[1], a[2], a[3]};
            return Status::Ok;
        }
    }
    // Reached only by an opcode that no case names.
    return Status::BadFrame;
}

void TowerState::Reset() {
    lights_.fill(0);
    // This also puts both pitches back to the default code.
    buzzer_ = BuzzerSetting{};
}

std::string LogLine(const Request& request) {
    const auto& a = request.args;
    const auto num = [](std::uint8_t v) { return std::to_string(static_cast<unsigned>(v)); };
    switch (request.opcode) {
        case Opcode::Hello:
            return {};
        case Opcode::Reset:
            return "reset";
        case Opcode::SetLight:
            return "light unit=" + num(a[0]) + " code=" + num(a[1]);
        case Opcode::SetBuzzer:
            return "buzzer code=" + num(a[0]) + " count=" + num(a[1]) + " pitchA=" + num(a[2]) +
                   " pitchB=" + num(a[3]);
    }
    return {};
}

}  // namespace qv::tower
