/*
 * Keeps the record of the tower in step with what the device accepted, by replaying each
 * successful command of a run onto the stored lights and buzzer.
 */
#include "control/tower_record.h"

namespace qv::control {

void TowerRecord::Apply(const std::vector<Command>& commands, const RunReport& report,
                        const ChangeOrigin& origin) {
    // Outcome i belongs to command i. If the second of three commands fails, there are two
    // outcomes and only the first command is recorded.
    for (std::size_t i = 0; i < report.outcomes.size() && i < commands.size(); ++i) {
        if (report.outcomes[i].Done()) {
            Apply(commands[i], origin);
        }
    }
}

void TowerRecord::Apply(const Command& command, const ChangeOrigin& origin) {
    if (const auto* light = std::get_if<LightCommand>(&command)) {
        lights_[IndexOf(light->color)] = {light->light, origin};
    } else if (const auto* buzzer = std::get_if<BuzzerCommand>(&command)) {
        buzzer_ = {*buzzer, origin};
    } else if (std::holds_alternative<ResetCommand>(command)) {
        // The tower's reset puts every unit and the buzzer out.
        for (LightRecord& light : lights_) {
            light = {LightCode::Off, origin};
        }
        buzzer_ = {BuzzerCommand{BuzzerCode::Stop}, origin};
    }
}

}  // namespace qv::control
