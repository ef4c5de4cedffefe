#include "tower/buzzer_sound.h"

#include <cstdio>
#include <cstdlib>

#include "tower/tower_server.h"

namespace qv::tower {

namespace {

// A client that reconnects (the library opening again, a retry after an
// error) is back well within this; one that stays away has left for good.
constexpr int kClientGoneMs = 2000;

}  // namespace

BuzzerSound::BuzzerSound(TowerServer& server, std::unique_ptr<SoundOutput> output)
    : server_(server), output_(std::move(output)) {
    clock_.start();
    commandAtMs_ = clock_.elapsed() - server_.buzzerElapsedMs();
    playing_ = server_.state().buzzer();
    output_->play(playing_);
    clientGone_.setSingleShot(true);
    clientGone_.setInterval(kClientGoneMs);
    connect(&clientGone_, &QTimer::timeout, this, [this] {
        if (!server_.hasClient()) {
            server_.silenceBuzzer();
        }
    });
    connect(&server_, &TowerServer::stateChanged, this, &BuzzerSound::onStateChanged);
    connect(&server_, &TowerServer::clientChanged, this, &BuzzerSound::onClientChanged);
    connect(output_.get(), &SoundOutput::unavailable, this, &BuzzerSound::onUnavailable);
}

void BuzzerSound::setMuted(bool muted) {
    output_->setMuted(muted);
}

// The server says what the buzzer shows and for how long; a buzzer command
// (or a reset) restarts that time even when the setting stays the same. Two
// millisecond clocks read at nearly the same instant differ by at most one,
// so a larger jump means a new command.
void BuzzerSound::onStateChanged() {
    const BuzzerSetting& now = server_.state().buzzer();
    const qint64 commandAt = clock_.elapsed() - server_.buzzerElapsedMs();
    const bool newCommand = std::llabs(commandAt - commandAtMs_) > 1;
    if (!newCommand && now == playing_) {
        return;
    }
    if (!newCommand && now.code == 0) {
        // A counted pattern ran out on the server's clock; the output ends
        // it on its own, exactly after its last cycle.
        playing_ = now;
        return;
    }
    playing_ = now;
    commandAtMs_ = commandAt;
    output_->play(now);
}

void BuzzerSound::onClientChanged(bool connected) {
    if (connected) {
        clientGone_.stop();
    } else {
        clientGone_.start();
    }
}

void BuzzerSound::onUnavailable(const QString& why) {
    if (!problem_.isEmpty()) {
        return;
    }
    problem_ = why;
    std::fprintf(stderr, "qvusb-virtual-tower: %s; the buzzer is shown but not heard\n",
                 qPrintable(why));
    emit problemChanged(problem_);
}

}  // namespace qv::tower
