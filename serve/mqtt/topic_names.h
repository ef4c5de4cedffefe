// The topics of one tower under its base and id, and which command a topic
// that arrives names. Units go by their color word: qvusb/desk/light/red/set.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_codes.h"

namespace qv::serve::mqtt {

struct CommandTopic {
    enum class Kind { Light, Buzzer, Reset };
    Kind kind;
    ColorIndex color = ColorIndex::Red;  // for Light
    friend bool operator==(const CommandTopic&, const CommandTopic&) = default;
};

class TopicNames {
  public:
    // Both were checked with TopicLevelProblem.
    TopicNames(std::string base, std::string id);

    const std::string& Base() const { return base_; }
    const std::string& Id() const { return id_; }

    std::string Availability() const { return prefix_ + "availability"; }
    std::string Error() const { return prefix_ + "error"; }
    std::string LightSet(ColorIndex color) const;
    std::string LightState(ColorIndex color) const;
    std::string BuzzerSet() const { return prefix_ + "buzzer/set"; }
    std::string BuzzerState() const { return prefix_ + "buzzer/state"; }
    std::string Reset() const { return prefix_ + "reset"; }

    // What the bridge subscribes to: its own command topics and nothing else.
    std::vector<std::string> Subscriptions() const;

    // The command a topic stands for; nothing for any other topic, including
    // another tower's and a unit word that is not a color.
    std::optional<CommandTopic> ParseCommand(std::string_view topic) const;

  private:
    std::string base_;
    std::string id_;
    std::string prefix_;  // "<base>/<id>/"
};

}  // namespace qv::serve::mqtt
