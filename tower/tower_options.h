// The tower's command line, read before any GUI starts so that --help,
// --version and mistakes need no display. Qt's own options (-platform,
// -style, ...) are left for QApplication.
#pragma once

#include <string>
#include <vector>

namespace qv::tower {

struct TowerOptions {
    enum class Action { Run, Help, Version, PrintSocket, Error };
    Action action = Action::Run;
    std::string error;  // for Action::Error: one line, no program name
    bool log = false;
    bool mute = false;
    std::string socketPath;        // empty: the runtime folder's
    std::string audioOut;          // empty: the sound card
    std::string platform;          // the Qt platform asked for with -platform, if any
    bool headless = false;         // no window, no sound: Qt Core and Network only
    std::string events;            // the event record's file, "-" for stdout; empty: none
    int readyFd = -1;              // told the socket's path once it accepts; -1: none
    int exitAfterIdleSeconds = 0;  // 0: never
};

TowerOptions ParseTowerOptions(const std::vector<std::string>& args);

std::string TowerHelpText();
std::string TowerVersionText();

}  // namespace qv::tower
