#include "control/run_commands.h"

namespace qv::control {

namespace {

// The one device call a command makes; status makes none.
struct Send {
    TowerDevice& device;
    int& status;

    int operator()(const StatusCommand&) const { return status; }
    int operator()(const ResetCommand&) const {
        return CallWithReconnect(device, status, [](TowerDevice& d) { return d.Reset(); });
    }
    int operator()(const LightCommand& c) const {
        const std::uint8_t unit = ByteOf(UnitCodeOf(c.color));
        const auto light = static_cast<std::uint8_t>(c.light);
        return CallWithReconnect(device, status,
                                 [unit, light](TowerDevice& d) { return d.SetLight(unit, light); });
    }
    int operator()(const BuzzerCommand& c) const {
        return CallWithReconnect(device, status, [c](TowerDevice& d) {
            return d.SetBuzEx(static_cast<std::uint8_t>(c.code), c.count, c.pitchA, c.pitchB);
        });
    }
};

}  // namespace

RunReport RunCommands(TowerDevice& device, const std::vector<Command>& commands) {
    int status = device.Open();
    const bool opened = status == device_status::kOnline;
    RunReport report{status, {}};
    report.outcomes.reserve(commands.size());
    for (const Command& command : commands) {
        // Without a connection only a status command has an answer to give;
        // any other fails with the connection's word and sends nothing.
        const bool sendable = opened || std::holds_alternative<StatusCommand>(command);
        const int result = sendable ? std::visit(Send{device, status}, command) : status;
        report.outcomes.push_back({result, status});
        if (!report.outcomes.back().Done()) {
            break;
        }
    }
    if (opened) {
        device.Close();
    }
    return report;
}

}  // namespace qv::control
